/*
 * Checks the helpers that work on the records in memory: the theme setting, the id counter, the
 * names of save kinds and the lookups by id.
 */
#include "library/records.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

TEST(Records, SetThemeStoresTheWordAndDropsTheLegacyFlag) {
  Settings s;
  s.dark_mode = true;
  set_theme(s, false);
  EXPECT_EQ(s.darstellung, "hell");
  EXPECT_FALSE(s.dark_mode);
  s.dark_mode = true;
  set_theme(s, true);
  EXPECT_EQ(s.darstellung, "dunkel");
  EXPECT_FALSE(s.dark_mode);
}

TEST(Records, IdsAreDrawnFromOneCounter) {
  Database db;
  EXPECT_EQ(draw_id(db), 1u);  // a new ROM in an empty library
  EXPECT_EQ(draw_id(db), 2u);  // and its first hack set
  // The counter holds the last id given out, not the next free one: it starts at 0 and is raised
  // before use.
  EXPECT_EQ(db.next_id, 2u);
}

TEST(Records, VariantNamesRoundTrip) {
  for (SaveKind k : ALL_SAVE_KINDS) EXPECT_EQ(save_kind_from_name(save_kind_name(k)), k);
  EXPECT_FALSE(save_kind_from_name("sram"));
  EXPECT_EQ(save_kind_name(SaveKind::MemoryCard), "MemoryCard");
}

TEST(Records, LookupsById) {
  Database db;
  db.roms.resize(2);
  db.roms[0].id = 4;
  db.roms[1].id = 9;
  db.roms[1].hack_sets = {HackSet{.id = 10}, HackSet{.id = 11}};
  db.emulators.resize(1);
  db.emulators[0].id = 3;
  // Lookups return pointers into the library's own vectors, hence the comparison of addresses;
  // growing the vector can make such a pointer invalid.
  EXPECT_EQ(find_rom(db, 9), &db.roms[1]);
  EXPECT_EQ(find_rom(db, 5), nullptr);
  EXPECT_EQ(find_hack_set(db.roms[1], 11), &db.roms[1].hack_sets[1]);
  EXPECT_EQ(find_hack_set(db.roms[0], 11), nullptr);
  EXPECT_EQ(find_emulator(db, 3), &db.emulators[0]);
  EXPECT_EQ(find_emulator(std::as_const(db), 4), nullptr);
}

}  // namespace
}  // namespace orvel
