/*
 * Looks records up by id with a linear scan over their vector, so a returned pointer lasts only
 * until that vector reallocates or its elements move.
 */
#include "library/records.h"

namespace orvel {

namespace {
template <class List>
auto* find_by_id(List& list, uint64_t id) {
  for (auto& r : list)
    if (r.id == id) return &r;
  // The cast gives both returns one pointer type; decltype does not evaluate list[0], so an empty
  // list is fine.
  return static_cast<decltype(&list[0])>(nullptr);
}
}  // namespace

Rom* find_rom(Database& db, uint64_t id) { return find_by_id(db.roms, id); }
const Rom* find_rom(const Database& db, uint64_t id) { return find_by_id(db.roms, id); }
HackSet* find_hack_set(Rom& rom, uint64_t set_id) { return find_by_id(rom.hack_sets, set_id); }
const HackSet* find_hack_set(const Rom& rom, uint64_t set_id) {
  return find_by_id(rom.hack_sets, set_id);
}
Emulator* find_emulator(Database& db, uint64_t id) { return find_by_id(db.emulators, id); }
const Emulator* find_emulator(const Database& db, uint64_t id) {
  return find_by_id(db.emulators, id);
}

}  // namespace orvel
