// The window in which the user picks a ROM's cover from the cover names of its system: the
// image kind, a search over the names, the name rows, a preview and the apply and cancel
// buttons. Its widgets change the picker state in place or push actions.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/actions.h"
#include "app/cover_state.h"

namespace orvel {

// At most this many names are shown.
inline constexpr size_t MAX_SHOWN_COVER_NAMES = 200;

// One scored name: its index in the list and its score.
struct NameHit {
  uint32_t index = 0;
  int32_t score = 0;
};
// Puts the best `keep` hits first, highest score first, hits of equal score in list order.
void sort_name_hits(std::vector<NameHit>& hits, size_t keep);

// The indices of the names shown for a search text: the first 200 in list order while the
// search is blank, else the 200 best fuzzy hits (equal scores in list order).
std::vector<uint32_t> filter_cover_names(std::span<const std::string> names,
                                         std::string_view search);

// The shown names for the picker, made anew only when the list or the search text changed
// since the picker's last frame. `names` is App.cover_names, `version` App.cover_names_version.
std::vector<std::string_view> shown_cover_names(
    const std::optional<std::vector<std::string>>& names, uint64_t version, CoverBrowser& picker);

// The preview's size in points: the image fitted into 210 x 260 with its aspect ratio (small
// images are enlarged).
ImVec2 cover_preview_size(uint32_t width, uint32_t height);

// The window body.
void cover_db_window(CoverBrowser& picker, std::span<const std::string_view> shown,
                     bool list_present, bool loading, ActionList& actions);

}  // namespace orvel
