// Categories and tags: the grouping key of an entry, the cleaned name it falls back to, adding
// and removing tags, the tags of one system, and the stable lower-case order of texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/system.h"
#include "library/records.h"

namespace orvel {

// The trimmed `group`, or the cleaned name when the group is blank.
std::string group_key(const Rom& rom);
// The name without bracketed parts, words joined by single blanks; the trimmed name when
// nothing stands outside brackets.
std::string clean_title(std::string_view name);

// Adds a tag (white space folded to single blanks) unless it is there ignoring ASCII case,
// keeping `tags` in lower-case order; saves.
Result<void> add_tag(Database& db, const std::filesystem::path& db_json, uint64_t rom_id,
                     std::string_view tag);
// Removes every tag equal to `tag` ignoring ASCII case; saves.
Result<void> remove_tag(Database& db, const std::filesystem::path& db_json, uint64_t rom_id,
                        std::string_view tag);

// Every tag of the entries of `system`, the first form met of each, in lower-case order.
std::vector<std::string> tags_of_system(const std::vector<Rom>& roms, System system);

// Stable sort by the full Unicode lower-case form compared as UTF-8 bytes.
void sort_by_lowercase(std::vector<std::string>& texts);
// With texts[0..k) in order, moves texts[k] left past every strictly greater element.
void insert_by_lowercase(std::vector<std::string>& texts, size_t k);

}  // namespace orvel
