/*
 * Derives the grouping key of a ROM entry from its group or its name, and edits and lists tags.
 * Order comes from the full Unicode lower-case form, while two tags count as the same when they
 * match ignoring ASCII case. Both edits end in save_database even when the id is unknown or the
 * tag list stays as it was; adding a blank tag returns before that.
 */
#include "library/tags.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "core/unicode.h"
#include "library/opsupport.h"
#include "library/store.h"

namespace orvel {

namespace {

std::string join_words(std::string_view text) {
  std::string out;
  for (std::string_view w : split_white_space(text)) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

}  // namespace

// One depth counts both bracket kinds, so "Foo (EU) [b] 2" is first kept as "Foo", three blanks
// and "2", then joined to "Foo 2". A bracket left open drops the rest of the name; a stray closing
// one is just left out.
std::string clean_title(std::string_view name) {
  // The brackets are ASCII, so walking bytes never splits a multi-byte character.
  std::string kept;
  kept.reserve(name.size());
  int depth = 0;
  for (char c : name) {
    if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      if (depth > 0) --depth;
    } else if (depth == 0) {
      kept += c;
    }
  }
  std::string out = join_words(kept);
  if (out.empty()) return std::string(trim_white_space(name));
  return out;
}

std::string group_key(const Rom& rom) {
  std::string_view g = trim_white_space(rom.group);
  if (!g.empty()) return std::string(g);
  return clean_title(rom.name);
}

void sort_by_lowercase(std::vector<std::string>& texts) {
  // One lower-case key per text; a stable sort of the indices keeps equal keys in order.
  std::vector<std::string> keys;
  keys.reserve(texts.size());
  for (const std::string& t : texts) keys.push_back(to_lower_full(t));
  std::vector<size_t> order(texts.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Sorting indices leaves keys and texts aligned, and each key is computed once instead of at
  // every comparison.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<std::string> sorted;
  sorted.reserve(texts.size());
  for (size_t i : order) sorted.push_back(std::move(texts[i]));
  texts = std::move(sorted);
}

// The strict comparison keeps equal keys in their old order. With "a", "C", "b" and k = 2, "b"
// passes "C" and stops behind "a".
void insert_by_lowercase(std::vector<std::string>& texts, size_t k) {
  if (k == 0 || k >= texts.size()) return;
  std::string key = to_lower_full(texts[k]);
  size_t j = k;
  while (j > 0 && to_lower_full(texts[j - 1]) > key) {
    std::swap(texts[j - 1], texts[j]);
    --j;
  }
}

Result<void> add_tag(Database& db, const std::filesystem::path& db_json, uint64_t rom_id,
                     std::string_view tag) {
  std::string t = join_words(tag);
  if (t.empty()) return {};
  if (Rom* rom = find_rom(db, rom_id)) {
    bool present = std::any_of(rom->tags.begin(), rom->tags.end(), [&](const std::string& s) {
      return equals_ignore_ascii_case(s, t);
    });
    if (!present) {
      rom->tags.push_back(std::move(t));
      sort_by_lowercase(rom->tags);
    }
  }
  return save_database(db_json, db);
}

Result<void> remove_tag(Database& db, const std::filesystem::path& db_json, uint64_t rom_id,
                        std::string_view tag) {
  if (Rom* rom = find_rom(db, rom_id)) {
    std::erase_if(rom->tags,
                  [&](const std::string& s) { return equals_ignore_ascii_case(s, tag); });
  }
  return save_database(db_json, db);
}

std::vector<std::string> tags_of_system(const std::vector<Rom>& roms, System system) {
  // The views ask for this while drawing, so duplicates are found by hashing the ASCII fold.
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const Rom& r : roms) {
    if (r.system != system) continue;
    // insert tells whether the folded form is new, so "RPG" met before "rpg" is the form listed.
    for (const std::string& t : r.tags)
      if (seen.insert(ascii_lower(t)).second) out.push_back(t);
  }
  sort_by_lowercase(out);
  return out;
}

}  // namespace orvel
