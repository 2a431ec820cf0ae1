/*
 * Checks how titles are cleaned, how group keys are chosen, how names sort regardless of case, and
 * how tags are added, removed and collected. The first tests work on plain values. The tag tests
 * change the fixture's database through the real functions, so they can look at the entry in
 * memory and at whether the JSON file was written.
 */
#include "library/tags.h"

#include <gtest/gtest.h>

#include "library/libops_fixture.h"

namespace fs = std::filesystem;

namespace orvel {
namespace {

using testing::LibraryTest;

// Both bracket kinds share one nesting: in "A (b [c) d] e" everything up to the second closer
// goes, which leaves "A e". A stray closer is dropped, an unclosed opener takes the rest with it,
// and a name that would end up empty keeps its trimmed text, as "(USA)" does.
TEST(CleanTitle, DropsBracketedPartsAndFoldsBlanks) {
  struct Case {
    const char* name;
    const char* key;
  } cases[] = {
      {"Super Mario World (USA) [!]", "Super Mario World"},
      {"Zelda (USA) (Rev 1) [T+Ger]", "Zelda"},
      {"  (USA)  ", "(USA)"},
      {"A (b [c) d] e", "A e"},
      {"Game ) Title", "Game Title"},
      {"Name (unclosed", "Name"},
      {"Pokémon\u3000 Rot\t(DE)", "Pokémon Rot"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_title(c.name), c.key) << c.name;
}

TEST(GroupKey, TrimmedGroupOrCleanedName) {
  Rom r;
  r.name = "Metroid (Japan)";
  r.group = " \t ";
  EXPECT_EQ(group_key(r), "Metroid");
  r.group = "  Action RPG ";
  EXPECT_EQ(group_key(r), "Action RPG");
}

TEST(LowercaseOrder, StableAndByteWiseOnLowerCase) {
  // "Alpha" and "alpha" have equal keys and keep their input order. "Ä" starts with a UTF-8 byte
  // above the ASCII range, so it comes last.
  std::vector<std::string> v = {"beta", "Alpha", "alpha", "Äpfel"};
  sort_by_lowercase(v);
  EXPECT_EQ(v, (std::vector<std::string>{"Alpha", "alpha", "beta", "Äpfel"}));

  // Insertion one position at a time gives the same order, equal keys kept in place.
  std::vector<std::vector<std::string>> lists = {
      {"beta", "Alpha", "alpha", "Äpfel"},
      {"b", "B", "a", "ab", "A", "äb", "Zz", "zZ"},
      {"x"},
  };
  for (auto list : lists) {
    auto sorted = list;
    sort_by_lowercase(sorted);
    // Before each call the first k elements are already in order, and a single element always is,
    // hence the start at 1.
    for (size_t k = 1; k < list.size(); ++k) insert_by_lowercase(list, k);
    EXPECT_EQ(list, sorted);
  }
}

using TagOps = LibraryTest;

TEST_F(TagOps, AddFoldsBlanksIgnoresAsciiCaseAndSorts) {
  Rom& r = add_entry();
  r.tags = {"RPG"};
  uint64_t id = r.id;
  // Adding a tag that differs only in case succeeds but keeps the spelling already stored.
  ASSERT_TRUE(add_tag(db_, paths_.db_json, id, "rpg"));
  EXPECT_EQ(db_.roms[0].tags, std::vector<std::string>{"RPG"});
  ASSERT_TRUE(add_tag(db_, paths_.db_json, id, "  two   words\t"));
  ASSERT_TRUE(add_tag(db_, paths_.db_json, id, "action"));
  EXPECT_EQ(db_.roms[0].tags, (std::vector<std::string>{"action", "RPG", "two words"}));
  EXPECT_TRUE(fs::exists(paths_.db_json));
  // Non-ASCII letters are not folded: Ärger and ärger are two tags.
  ASSERT_TRUE(add_tag(db_, paths_.db_json, id, "Ärger"));
  ASSERT_TRUE(add_tag(db_, paths_.db_json, id, "ärger"));
  EXPECT_EQ(db_.roms[0].tags.size(), 5u);
}

TEST_F(TagOps, BlankTagSavesNothingAndUnknownIdOnlySaves) {
  add_entry();
  // The missing file is the proof that a blank tag returns before saving.
  ASSERT_TRUE(add_tag(db_, paths_.db_json, 1, " \n "));
  EXPECT_FALSE(fs::exists(paths_.db_json));
  Database before = db_;
  ASSERT_TRUE(add_tag(db_, paths_.db_json, 99, "x"));
  EXPECT_EQ(db_, before);
  EXPECT_TRUE(fs::exists(paths_.db_json));
}

TEST_F(TagOps, RemoveEveryAsciiCaseFormKeepingOrder) {
  Rom& r = add_entry();
  // Stored tags are compared untrimmed, so "Rpg " with its trailing blank does not match "rPg" and
  // stays.
  r.tags = {"b", "RPG", "a", "rpg", "Rpg "};
  ASSERT_TRUE(remove_tag(db_, paths_.db_json, r.id, "rPg"));
  EXPECT_EQ(db_.roms[0].tags, (std::vector<std::string>{"b", "a", "Rpg "}));
}

TEST_F(TagOps, SaveFailureIsReportedAndTheChangeStays) {
  add_entry();
  break_saving();
  auto r = add_tag(db_, paths_.db_json, 1, "kept");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Saving failed: ")) << r.error();
  EXPECT_EQ(db_.roms[0].tags, std::vector<std::string>{"kept"});
  EXPECT_FALSE(remove_tag(db_, paths_.db_json, 1, "kept"));
  EXPECT_TRUE(db_.roms[0].tags.empty());
}

// "rpg" of the first entry is met before "RPG" of the third, so its spelling represents both.
TEST_F(TagOps, TagsOfSystemFirstFormWinsSorted) {
  add_entry("A").tags = {"rpg", "Zelda-like"};
  add_entry("B", System::Nes).tags = {"nes-only"};
  add_entry("C").tags = {"RPG", "action"};
  EXPECT_EQ(tags_of_system(db_.roms, System::Snes),
            (std::vector<std::string>{"action", "rpg", "Zelda-like"}));
  EXPECT_TRUE(tags_of_system(db_.roms, System::Gba).empty());
}

}  // namespace
}  // namespace orvel
