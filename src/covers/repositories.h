// Where covers come from: the thumbnail repositories of each system, the image folders of
// each cover kind, and the web page a user can browse them on.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/system.h"

namespace orvel {

enum class CoverKind : uint8_t { Boxart = 0, TitleScreen = 1, Screenshot = 2 };

// The three hosts of the thumbnail service: listings, image files, web pages.
inline constexpr std::string_view COVER_API_HOST = "api.github.com";
inline constexpr std::string_view COVER_RAW_HOST = "raw.githubusercontent.com";
inline constexpr std::string_view COVER_WEB_HOST = "github.com";

// The repositories of a system, in the order they are tried; never empty.
std::span<const std::string_view> thumbnail_repositories(System system);

// "Named_Boxarts", "Named_Titles" or "Named_Snaps".
std::string_view cover_kind_folder(CoverKind kind);
// The word the picker shows for the kind, in the interface language.
std::string cover_kind_label(CoverKind kind);

// The web page of the system's first repository.
std::string cover_site_url(System system);

}  // namespace orvel
