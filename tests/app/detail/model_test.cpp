/*
 * Checks the functions that decide what the hack and category parts of the panel show, with plain
 * records and without drawing a frame. The shown set is picked first, hack_views then sorts its
 * hacks into applied, visible and hidden, and a hack's position among the visible ones decides
 * which row buttons work. Tab labels, the category list and the emulators of a system are derived
 * separately. The views hold pointers to hacks, so the set they came from must outlive them.
 */
#include "app/detail/model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvel {
namespace {

// Ticked and hidden are separate flags without defaults, so each table row has to state both,
// including the pair "ticked but hidden".
Hack hack(uint64_t id, std::string name, bool enabled, bool hidden, uint8_t level = 0) {
  Hack h;
  h.id = id;
  h.name = std::move(name);
  h.format = "IPS";
  h.enabled = enabled;
  h.hidden = hidden;
  h.level = level;
  return h;
}

// Copies the names out through the pointers, so that the lists can be compared by value and a
// failure prints readable text. The hacks must still be alive here.
std::vector<std::string> names(const std::vector<const Hack*>& hacks) {
  std::vector<std::string> out;
  for (const Hack* h : hacks) out.push_back(h->name);
  return out;
}

TEST(ShownHackSet, ActiveElseFirstElseNone) {
  Rom rom;
  EXPECT_EQ(shown_hack_set(rom), nullptr);
  // With no set to show, the id is 0 instead of an error.
  EXPECT_EQ(shown_set_id(rom), 0u);
  rom.hack_sets = {HackSet{.id = 5}, HackSet{.id = 9}};
  rom.active_set = 9;
  EXPECT_EQ(shown_set_id(rom), 9u);
  rom.active_set = 77;  // names no set: the first is shown, the stored value stays
  EXPECT_EQ(shown_set_id(rom), 5u);
  EXPECT_EQ(rom.active_set, 77u);
  rom.active_set = 0;
  EXPECT_EQ(shown_set_id(rom), 5u);
}

TEST(HackViews, OrderVisibleAndHiddenCountTable) {
  struct Case {
    const char* what;
    std::vector<Hack> hacks;
    std::vector<std::string> applied, visible;
    size_t hidden;
  };
  const Case cases[] = {
      {"empty set", {}, {}, {}, 0},
      {"stored order, whatever the levels",
       {hack(1, "A", true, false, 3), hack(2, "B", true, false, 0), hack(3, "C", true, false, 8)},
       {"A", "B", "C"},
       {"A", "B", "C"},
       0},
      {"unticked hacks are listed but not applied",
       {hack(1, "A", false, false), hack(2, "B", true, false)},
       {"B"},
       {"A", "B"},
       0},
      {"a ticked but hidden hack is neither applied nor listed",
       {hack(1, "A", true, false), hack(2, "B", true, true), hack(3, "C", true, false)},
       {"A", "C"},
       {"A", "C"},
       1},
      {"all hidden", {hack(1, "A", true, true), hack(2, "B", false, true)}, {}, {}, 2},
  };
  for (const Case& c : cases) {
    // The set is a named local because v points into it; a temporary would be gone before names()
    // reads the hacks.
    HackSet set{.id = 1, .hacks = c.hacks};
    const HackViews v = hack_views(&set);
    EXPECT_EQ(names(v.applied), c.applied) << c.what;
    EXPECT_EQ(names(v.visible), c.visible) << c.what;
    EXPECT_EQ(v.hidden, c.hidden) << c.what;
    // In the row with A, B and C where B is hidden, total is 3 while visible holds 2.
    EXPECT_EQ(v.total, c.hacks.size()) << c.what << ": the heading counts hidden hacks too";
  }
  // A null set is valid input and gives empty views, so a ROM without sets needs no special case.
  const HackViews none = hack_views(nullptr);
  EXPECT_TRUE(none.visible.empty());
  EXPECT_EQ(none.total, 0u);
}

TEST(HackRowButtons, MoveAndIndentTable) {
  struct Case {
    uint8_t level;
    size_t position, count;
    HackRowButtons can;
  };
  // Up needs a position above 0, down a position below count - 1, outdent a level above 0 and
  // indent a level below 8. At position 1 of 3 and level 8, all but indent work.
  const Case cases[] = {
      {0, 0, 1, {.up = false, .down = false, .outdent = false, .indent = true}},
      {0, 0, 2, {.up = false, .down = true, .outdent = false, .indent = true}},
      {3, 1, 2, {.up = true, .down = false, .outdent = true, .indent = true}},
      {1, 1, 3, {.up = true, .down = true, .outdent = true, .indent = true}},
      {7, 2, 3, {.up = true, .down = false, .outdent = true, .indent = true}},
      {8, 1, 3, {.up = true, .down = true, .outdent = true, .indent = false}},
  };
  for (const Case& c : cases) {
    Hack h = hack(1, "A", true, false, c.level);
    // The level is a uint8_t, which a stream would print as a character; the cast makes it a
    // number.
    EXPECT_EQ(hack_row_buttons(h, c.position, c.count), c.can)
        << "level " << int(c.level) << " at " << c.position << " of " << c.count;
  }

  // A visible, B hidden, C visible: the positions count visible hacks only.
  HackSet set{
      .id = 1,
      .hacks = {hack(1, "A", true, false), hack(2, "B", true, true), hack(3, "C", true, false)}};
  // C is stored third but is position 1 of 2 here. Counting stored hacks instead would still offer
  // C's row a move down, as 1 is below 3 - 1.
  const HackViews v = hack_views(&set);
  const HackRowButtons a = hack_row_buttons(*v.visible[0], 0, v.visible.size());
  const HackRowButtons c = hack_row_buttons(*v.visible[1], 1, v.visible.size());
  EXPECT_FALSE(a.up);
  EXPECT_TRUE(a.down);
  EXPECT_TRUE(c.up);
  EXPECT_FALSE(c.down);
}

TEST(HackIndent, TwentyTwoPointsPerLevel) {
  EXPECT_EQ(hack_indent(0), 0.0f);
  EXPECT_EQ(hack_indent(3), 66.0f);
  // Level 8 is the deepest one the indent button allows: 8 × 22 = 176.
  EXPECT_EQ(hack_indent(8), 176.0f);
}

// The second argument is the tab's position counted from 1, and it is used just when the trimmed
// name is empty. Two blanks separate the name from the count, which includes the hacks of that
// set.
TEST(HackSetTabLabel, NameOrPositionAndCount) {
  HackSet named{.id = 4, .name = "  Abenteuer ", .hacks = {hack(1, "A", true, false)}};
  EXPECT_EQ(hack_set_tab_label(named, 1), "Abenteuer  (1)");
  HackSet blank{.id = 5, .name = "   "};
  EXPECT_EQ(hack_set_tab_label(blank, 2), "Hacks 2  (0)");
  HackSet empty{.id = 6};
  EXPECT_EQ(hack_set_tab_label(empty, 10), "Hacks 10  (0)");
}

TEST(CollectCategories, TrimmedGroupsOrCleanTitlesOnceEachSorted) {
  Database db;
  auto add = [&](std::string name, std::string group, System sys = System::Snes) {
    Rom r;
    r.id = db.roms.size() + 1;
    r.name = std::move(name);
    r.group = std::move(group);
    r.system = sys;
    db.roms.push_back(std::move(r));
  };
  add("Zelda (USA)", "");                    // cleaned title
  add("Mario", "  Jump ’n’ Run  ");          // trimmed group
  add("Mario 2", "jump ’n’ run");            // same ignoring ASCII case: the first form stays
  add("Metroid (Europe)", "", System::Gba);  // every system contributes
  add("Ärger", "");                          // lower-cased sort key, not ASCII order
  add("zelda [!]", "");                      // "zelda" equals "Zelda" ignoring case
  add("Äpfel", "Äpfel");
  add("äpfel", "äpfel");  // differs beyond ASCII case: kept; equal sort keys keep library order
  // Eight ROMs give six categories, as "jump ’n’ run" and "zelda [!]" merge into earlier entries.
  // The lower-cased keys put "äpfel" before "ärger" and both after "zelda"; "Äpfel" and "äpfel"
  // share a key and stay in library order.
  EXPECT_EQ(collect_categories(db), (std::vector<std::string>{"Jump ’n’ Run", "Metroid", "Zelda",
                                                              "Äpfel", "äpfel", "Ärger"}));
  EXPECT_TRUE(collect_categories(Database{}).empty());
}

TEST(EmulatorIds, OfTheRomsSystemInLibraryOrder) {
  Database db;
  db.emulators = {Emulator{.id = 3, .system = System::Gba},
                  Emulator{.id = 1, .system = System::Snes},
                  Emulator{.id = 2, .system = System::Gba}};
  // Id 3 comes before id 2 because the list order counts, not the id.
  EXPECT_EQ(emulator_ids_of(db, System::Gba), (std::vector<uint64_t>{3, 2}));
  EXPECT_TRUE(emulator_ids_of(db, System::Nes).empty());
}

}  // namespace
}  // namespace orvel
