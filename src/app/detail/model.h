// What the detail panel works out from the library once per frame before it draws: the shown
// hack set and the three views of its hacks, which row buttons of a hack can act, the labels of
// the set tabs, the category list of the editor and the emulators of the ROM's system. Plain
// functions of their arguments; nothing here draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/system.h"
#include "library/records.h"

namespace orvel {

// The set the panel shows: the one `active_set` names, else the first; nullptr when the ROM has
// no set. A stale `active_set` is left as stored.
const HackSet* shown_hack_set(const Rom& rom);
// Its id, 0 when the ROM has no set.
uint64_t shown_set_id(const Rom& rom);

// The shown set's hacks seen three ways, each in stored order.
struct HackViews {
  std::vector<const Hack*> applied;  // ticked and not hidden: what an export applies
  std::vector<const Hack*> visible;  // not hidden: the rows of the list
  size_t hidden = 0;                 // hidden hacks
  size_t total = 0;                  // every hack of the set, hidden ones included
};
HackViews hack_views(const HackSet* set);

// Which of a hack row's move and indent buttons can act. `position` is the hack's place among
// the visible hacks, `count` their number.
struct HackRowButtons {
  bool up = false;
  bool down = false;
  bool outdent = false;
  bool indent = false;
  bool operator==(const HackRowButtons&) const = default;
};
HackRowButtons hack_row_buttons(const Hack& hack, size_t position, size_t count);

// The deepest indentation level of a hack.
inline constexpr uint8_t MAX_HACK_LEVEL = 8;
// Points a hack row is indented by at `level`: 22 per level, on a 1/32-point grid.
float hack_indent(uint8_t level);

// "{name}  ({hacks})" for the set at 1-based `position`; a blank name shows as "Hacks {position}".
std::string hack_set_tab_label(const HackSet& set, size_t position);

// Every category of the library for the editor's drop-down: each ROM's trimmed `group`, or its
// cleaned title when that is blank; a text equal to an earlier one ignoring ASCII case is
// dropped (the first form met stays); sorted stably by lower-cased text.
std::vector<std::string> collect_categories(const Database& db);

// Ids of the emulators of `system`, in library order.
std::vector<uint64_t> emulator_ids_of(const Database& db, System system);

// The text a single-line editor commits: `buffer` without surrounding white space.
std::string committed_text(const std::string& buffer);

}  // namespace orvel
