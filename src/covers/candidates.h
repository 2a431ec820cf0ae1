// The file names the automatic cover search tries for a ROM: cleaned forms of its name, each
// with the region tags its region text suggests.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// Appends `text` trimmed of white space unless that is empty or already in the list.
void push_unique_candidate(std::vector<std::string>& list, std::string_view text);

// The region tags tried for a region text (German words, as the header analysis stores
// them): the first list whose word the lower-cased text contains.
std::span<const std::string_view> region_tags(std::string_view region);

// At most 20 names to try, in order, for a search name and a region text.
std::vector<std::string> cover_candidates(std::string_view name, std::string_view region);

}  // namespace orvel
