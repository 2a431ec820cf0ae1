/*
 * Checks how save files are classified, matched to a ROM by name, imported, replaced, edited and
 * deleted. Apart from the first two tests, they share a fixture with the library db_, its data
 * folders paths_ and a source folder src_, where put places the files to hand in. Each import
 * draws an id that becomes part of the stored file name, so the tests compare db_ with the files
 * on disk, also after a forced failure.
 */
#include "library/saves.h"

#include <gtest/gtest.h>

#include "core/utf8path.h"
#include "library/libops_fixture.h"

namespace fs = std::filesystem;

namespace orvel {
namespace {

using testing::LibraryTest;
using Saves = LibraryTest;

// Case and leading dots do not count, even two of them as in "..sav". Numbered states need an
// exact shape: "st0" and "000" pass, while "st", "stx" and "0000" end as Other. The last row
// follows "st" with a two-byte letter, which is no digit.
TEST(SaveKindFromExt, Table) {
  struct Case {
    const char* ext;
    SaveKind kind;
  } cases[] = {
      {"SRM", SaveKind::Sram},         {".srm", SaveKind::Sram},
      {"..sav", SaveKind::Sram},       {"flash", SaveKind::Sram},
      {"EEPROM", SaveKind::Sram},      {"gbsav", SaveKind::Sram},
      {"st0", SaveKind::State},        {"ss9", SaveKind::State},
      {"zs3", SaveKind::State},        {"gs1", SaveKind::State},
      {"sn2", SaveKind::State},        {"000", SaveKind::State},
      {"state", SaveKind::State},      {"state1", SaveKind::State},
      {"state10", SaveKind::State},    {"states", SaveKind::State},
      {"Freeze", SaveKind::State},     {"bin_mcd", SaveKind::MemoryCard},
      {"mc", SaveKind::MemoryCard},    {"MCR", SaveKind::MemoryCard},
      {"st", SaveKind::Other},         {"sta", SaveKind::Other},
      {"txt", SaveKind::Other},        {"sav1", SaveKind::Other},
      {"", SaveKind::Other},           {"s", SaveKind::Other},
      {"0000", SaveKind::Other},       {"stx", SaveKind::Other},
      {"st\xc3\xa9", SaveKind::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(save_kind_from_ext(c.ext), c.kind) << c.ext;
}

// Bracketed parts leave the key, so a name made of brackets alone gives an empty one. Containment
// counts in both directions. "ab" fails even against itself because it is too short, and length is
// measured in characters, not bytes.
TEST(SaveMatching, KeysAndContainment) {
  EXPECT_EQ(save_match_key("Super Mario World (USA) [!]"), "super mario world");
  EXPECT_EQ(save_match_key("Mario[x](y)"), "mario");
  EXPECT_EQ(save_match_key("(all brackets)"), "");
  EXPECT_TRUE(save_names_match("super mario world", "super mario world"));
  EXPECT_TRUE(save_names_match("mario", "super mario world"));
  EXPECT_TRUE(save_names_match("super mario world", "mario"));
  EXPECT_FALSE(save_names_match("smw", "super mario world"));
  EXPECT_FALSE(save_names_match("ab", "ab"));
  EXPECT_FALSE(save_names_match("äö", "äö"));  // two characters, four bytes
}

TEST_F(Saves, ImportNamesTheCopyAndTakesTheKind) {
  add_entry();
  // The counter holds the last id given, so the import gets 11. Parentheses become underscores in
  // the stored name; the shown name keeps them.
  db_.next_id = 10;
  auto id = import_save_file(db_, paths_, 1, put("Game (E).srm", "sram"));
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(*id, 11u);
  const SaveGame& s = db_.roms[0].saves[0];
  EXPECT_EQ(s, (SaveGame{.id = 11,
                         .name = "Game (E).srm",
                         .notes = "",
                         .file = "11__Game _E_.srm",
                         .kind = SaveKind::Sram}));
  EXPECT_EQ(read_text(paths_.saves_dir / path_from_utf8(s.file)), "sram");
  // A name that is not valid UTF-8 is listed under the stored name.
  if constexpr (testing::BYTE_NAMES) {
    auto bad = import_save_file(db_, paths_, 1, put("x\xff.sav", "s"));
    ASSERT_TRUE(bad);
    EXPECT_EQ(db_.roms[0].saves[1].name, "12__ROM.sav");
    EXPECT_EQ(db_.roms[0].saves[1].file, "12__ROM.sav");
  }
}

TEST_F(Saves, RefusedInputChangesNothingButTheCounter) {
  add_entry();
  Database before = db_;
  for (const auto& bad : bad_sources("srm")) {
    auto e = import_save_file(db_, paths_, 1, bad.path);
    ASSERT_FALSE(e) << bad.what;
    EXPECT_EQ(e.error(), "File not readable: " + bad.reason) << bad.what;
    EXPECT_EQ(db_, before) << bad.what;
  }
  // The copy is made even though ROM 7 does not exist: id 3 is used up and its file stays. The
  // refused sources above drew no id, hence a counter just one higher.
  auto m = import_save_file(db_, paths_, 7, put("a.srm", "x"));
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error(), "ROM not found.");
  EXPECT_EQ(db_.next_id, before.next_id + 1);
  EXPECT_TRUE(fs::exists(paths_.saves_dir / "3__a.srm"));
}

TEST_F(Saves, FolderImportMatchesNamesDownTwoLevels) {
  add_entry("Super Mario World (USA)").file = "1__Hack.sfc";
  put("Super Mario World (USA) [!].srm", "1");
  put("sub/Mario.srm", "2");
  put("sub/deeper/hack.state1", "3");  // matches the stored file's stem
  put("SMW.srm", "4");
  put("ab.srm", "5");
  put("notes.txt", "6");
  put("a/b/c/Super Mario World.srm", "7");  // three levels down
  // Examined are the five files with a save extension at most two folders down; notes.txt and the
  // file under a/b/c drop out. "smw" and "ab" then match neither the ROM's name nor its stored
  // file, leaving three.
  auto r = import_saves_from_folder(db_, paths_, 1, src_);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->imported, 3u);
  EXPECT_EQ(r->examined, 5u);
  std::vector<std::string> names;
  for (const SaveGame& s : db_.roms[0].saves) names.push_back(s.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Mario.srm", "Super Mario World (USA) [!].srm",
                                             "hack.state1"}));
  auto none = import_saves_from_folder(db_, paths_, 5, src_);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "ROM not found.");
  // A folder that cannot be listed finds nothing.
  auto empty = import_saves_from_folder(db_, paths_, 1, src_ / "nowhere");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->examined, 0u);
}

TEST_F(Saves, ReplaceKeepsKindAndFailsSafely) {
  add_entry();
  auto id = import_save_file(db_, paths_, 1, put("Game.srm", "old"));
  ASSERT_TRUE(id);
  // The id stays and the stored name follows the new source. Kind and shown name can be edited by
  // hand, so they are not derived again from the state extension.
  ASSERT_TRUE(replace_save_file(db_, paths_, 1, *id, put("new/Game.state1", "new")));
  SaveGame& s = db_.roms[0].saves[0];
  EXPECT_EQ(s.file, "3__Game.state1");
  EXPECT_EQ(s.kind, SaveKind::Sram);
  EXPECT_EQ(s.name, "Game.srm");
  EXPECT_FALSE(fs::exists(paths_.saves_dir / "3__Game.srm"));
  // Same stored name, failed write: the old file stays whole.
  fs::create_directory(paths_.saves_dir / "3__Game.state1.tmp");
  Database before = db_;
  // Another folder but the same file name, so old and new copy would share 3__Game.state1. The
  // folder at the .tmp name makes the write fail.
  auto r = replace_save_file(db_, paths_, 1, *id, put("other/Game.state1", "newer"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Copying failed: "));
  EXPECT_EQ(read_text(paths_.saves_dir / "3__Game.state1"), "new");
  EXPECT_EQ(db_, before);
  auto e = replace_save_file(db_, paths_, 1, *id, src_ / "missing.srm");
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error(), "File not readable: No such file or directory");
}

TEST_F(Saves, FailedSaveOfAReplacementKeepsTheOldFileNamed) {
  add_entry();
  auto id = import_save_file(db_, paths_, 1, put("Game.srm", "old"));
  ASSERT_TRUE(id);
  const Database before = db_;
  fs::path block = block_saving();
  fs::path next = put("new/Game.state1", "new");
  // The old file may go only after db.json names the new one; otherwise a failed save would leave
  // db.json naming a file that is gone. The new copy is removed again, as no entry names it.
  auto r = replace_save_file(db_, paths_, 1, *id, next);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Saving failed: Is a directory");
  EXPECT_EQ(db_, before);
  EXPECT_EQ(on_disk().roms.at(0).saves.at(0).file, "3__Game.srm");
  EXPECT_EQ(read_text(paths_.saves_dir / "3__Game.srm"), "old");
  EXPECT_FALSE(fs::exists(paths_.saves_dir / "3__Game.state1"));

  fs::remove_all(block);
  ASSERT_TRUE(replace_save_file(db_, paths_, 1, *id, next));
  EXPECT_EQ(on_disk().roms.at(0).saves.at(0).file, "3__Game.state1");
  EXPECT_FALSE(fs::exists(paths_.saves_dir / "3__Game.srm"));
}

TEST_F(Saves, RenameNotesKindDelete) {
  add_entry();
  auto id = import_save_file(db_, paths_, 1, put("G.srm", "x"));
  ASSERT_TRUE(id);
  // A blank name is no error, it just leaves the old one. Names are trimmed, notes are not.
  ASSERT_TRUE(rename_save(db_, paths_.db_json, 1, *id, "   "));
  EXPECT_EQ(db_.roms[0].saves[0].name, "G.srm");
  ASSERT_TRUE(rename_save(db_, paths_.db_json, 1, *id, "  Level 3 "));
  EXPECT_EQ(db_.roms[0].saves[0].name, "Level 3");
  ASSERT_TRUE(set_save_notes(db_, paths_.db_json, 1, *id, "  spaced  "));
  EXPECT_EQ(db_.roms[0].saves[0].notes, "  spaced  ");
  ASSERT_TRUE(set_save_kind(db_, paths_.db_json, 1, *id, SaveKind::MemoryCard));
  EXPECT_EQ(db_.roms[0].saves[0].kind, SaveKind::MemoryCard);
  ASSERT_TRUE(delete_save(db_, paths_, 1, *id));
  EXPECT_TRUE(db_.roms[0].saves.empty());
  EXPECT_FALSE(fs::exists(paths_.saves_dir / "3__G.srm"));
  break_saving();
  // The save is already gone, yet the call still tries to write db.json and reports that failure.
  auto f = delete_save(db_, paths_, 1, *id);
  ASSERT_FALSE(f);
  EXPECT_TRUE(f.error().starts_with("Saving failed: "));
}

}  // namespace
}  // namespace orvel
