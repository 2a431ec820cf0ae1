// Where covers come from: the thumbnail repositories of each system, the image folders of
// each cover kind, the web page a user can browse them on, and the two requests that fetch
// from them (a folder listing, one image).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/system.h"
#include "covers/git_tree.h"
#include "covers/http.h"

namespace orvel {

enum class CoverKind : uint8_t { Boxart = 0, TitleScreen = 1, Screenshot = 2 };

// The three hosts of the thumbnail service, each as scheme and host (and port): listings,
// image files, web pages.
struct CoverHosts {
  std::string api = "https://api.github.com";
  std::string raw = "https://raw.githubusercontent.com";
  std::string web = "https://github.com";
};
// The hosts in use (a copy; callable from any thread).
CoverHosts cover_hosts();
void set_cover_hosts(CoverHosts hosts);
// The defaults, each replaced by ORVEL_COVER_API, ORVEL_COVER_RAW or ORVEL_COVER_WEB when that
// is set ("https://" is put before a value without a scheme).
CoverHosts cover_hosts_from_environment();

// Body limits: a listing of a large folder fits easily; an image is never that large.
inline constexpr size_t MAX_LISTING_BYTES = 32u << 20;
inline constexpr size_t MAX_COVER_IMAGE_BYTES = 16u << 20;

// The repositories of a system, in the order they are tried; never empty.
std::span<const std::string_view> thumbnail_repositories(System system);

// "Named_Boxarts", "Named_Titles" or "Named_Snaps".
std::string_view cover_kind_folder(CoverKind kind);
// The word the picker shows for the kind, in the interface language.
std::string cover_kind_label(CoverKind kind);

// The web page of the system's first repository.
std::string cover_site_url(System system);

// The listing of a repository's folder: `tree` is "master" for its top folder, else the sha
// of a folder entry (percent-encoded).
std::string git_tree_url(std::string_view repository, std::string_view tree);
// One image of a repository's folder for a cover name (percent-encoded).
std::string cover_image_url(std::string_view repository, CoverKind kind, std::string_view name);

// The name's UTF-8 bytes for a URL path: A-Z, a-z, 0-9 and ( ) - . _ ~ stay, every other byte
// becomes %XX (upper-case hexadecimal).
std::string encode_cover_name(std::string_view name);

// One listing from the API host; a finished text on failure (network, request limit, other
// status, unreadable reply).
Result<GitTree> fetch_git_tree(HttpAgent& agent, const std::string& url);

// Why download_cover found no image: no repository had one, or the last request that failed
// did so with this text (a client error or "HTTP {status}").
struct CoverFetchError {
  enum class Kind : uint8_t { NotFound, Failed };
  Kind kind = Kind::NotFound;
  std::string text;
  HttpFailure::JobEnd job_end = HttpFailure::JobEnd::No;  // Failed: why the job cannot go on
};

// The image of `name` in the kind's folder, from the first of the system's repositories that
// has it (a reply over 100 bytes that looks like an image).
std::expected<std::vector<uint8_t>, CoverFetchError> download_cover(HttpAgent& agent, System system,
                                                                    CoverKind kind,
                                                                    std::string_view name);

}  // namespace orvel
