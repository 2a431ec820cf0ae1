/*
 * Works out what the detail panel shows without drawing anything: which hack set is on screen, how
 * its hacks split into views, which row buttons apply, and the labels and lists. The functions
 * only read the records, and the views point into them, so they must be rebuilt after a change to
 * the hacks.
 */
#include "app/detail/model.h"

#include <cmath>

#include "core/text.h"
#include "core/unicode.h"
#include "library/tags.h"

namespace orvel {

const HackSet* shown_hack_set(const Rom& rom) {
  // An `active_set` that names no existing set falls back to the first one; null means that the
  // ROM has no sets.
  if (const HackSet* active = find_hack_set(rom, rom.active_set)) return active;
  return rom.hack_sets.empty() ? nullptr : &rom.hack_sets.front();
}

uint64_t shown_set_id(const Rom& rom) {
  const HackSet* set = shown_hack_set(rom);
  return set ? set->id : 0;
}

HackViews hack_views(const HackSet* set) {
  HackViews v;
  if (!set) return v;
  v.total = set->hacks.size();
  for (const Hack& h : set->hacks) {
    if (h.hidden) {
      ++v.hidden;
      // Skips the enabled test too, so a hidden hack is never applied.
      continue;
    }
    v.visible.push_back(&h);
    if (h.enabled) v.applied.push_back(&h);
  }
  return v;
}

HackRowButtons hack_row_buttons(const Hack& hack, size_t position, size_t count) {
  return HackRowButtons{
      .up = position > 0,
      .down = position + 1 < count,
      .outdent = hack.level != 0,
      .indent = hack.level < MAX_HACK_LEVEL,
  };
}

float hack_indent(uint8_t level) {
  return std::round(static_cast<float>(level) * 22.0f * 32.0f) / 32.0f;
}

std::string hack_set_tab_label(const HackSet& set, size_t position) {
  const std::string_view trimmed = trim_white_space(set.name);
  const std::string base = trimmed.empty() ? fmt("Hacks {}", position) : std::string(trimmed);
  return fmt("{}  ({})", base, set.hacks.size());
}

std::vector<std::string> collect_categories(const Database& db) {
  std::vector<std::string> list;
  for (const Rom& rom : db.roms) {
    const std::string_view group = trim_white_space(rom.group);
    // A ROM without a group counts under its cleaned title. Of spellings differing only in ASCII
    // case, the first one met is kept.
    std::string text = group.empty() ? clean_title(rom.name) : std::string(group);
    bool known = false;
    for (const std::string& t : list)
      if (t.size() == text.size() && equals_ignore_ascii_case(t, text)) {
        known = true;
        break;
      }
    if (!known) list.push_back(std::move(text));
  }
  sort_by_lowercase(list);
  return list;
}

std::vector<uint64_t> emulator_ids_of(const Database& db, System system) {
  std::vector<uint64_t> ids;
  for (const Emulator& e : db.emulators)
    if (e.system == system) ids.push_back(e.id);
  return ids;
}

std::string committed_text(const std::string& buffer) {
  return std::string(trim_white_space(buffer));
}

}  // namespace orvel
