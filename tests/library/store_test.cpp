/*
 * Checks how db.json is loaded, migrated and saved, with the weight on never losing an old
 * library. Loading parses the file and migrates it, and writes it back if the migration changed
 * something. A file that cannot be parsed is copied aside under a name with the time in it; if
 * that fails, the save_guard inside the returned Database makes later saves refuse until the old
 * file is kept or gone. The tests provoke failures by putting folders where files are to be
 * written, and compare file contents byte for byte.
 */
#include "library/store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "core/text.h"
#include "core/utf8path.h"
#include "helpers/temp_dir.h"
#include "library/dbjson.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.emplace("store");
    root_ = temp_->path();
    paths_ = make_data_paths(root_ / "RomDatenbank");
    fs::create_directories(paths_.data_dir);
    saved_lang_ = lang_english;
    // The language is a global that outlives the test, and the messages are compared word for
    // word. It is therefore set here and put back in TearDown, also for tests that switch to
    // German.
    lang_english = true;
  }
  void TearDown() override {
    lang_english = saved_lang_;
    temp_.reset();
  }
  // Binary here and in get, so that no line ending is translated and the bytes can be compared
  // exactly.
  void put(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }
  std::string get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<fs::path> damaged_copies() {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(paths_.data_dir)) {
      std::string n = utf8_from_path(e.path().filename());
      // The ending keeps out the "….json.tmp" folders made by block_damaged_copies.
      if (n.starts_with("db.defekt-") && n.ends_with(".json") && e.is_regular_file())
        out.push_back(e.path());
    }
    return out;
  }
  static uint64_t now() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
  }
  // Makes the safety copy impossible for the next few seconds: its temporary file cannot
  // be created where a folder stands.
  std::vector<fs::path> block_damaged_copies() {
    std::vector<fs::path> blocks;
    // The copy's name holds the second in which it is made, which a test cannot know beforehand,
    // so the names for the coming 30 seconds are taken. The load under test must happen within
    // that time. The inner folder "x" keeps the blocks from being empty, so a plain remove cannot
    // clear them.
    for (uint64_t t = now(); t < now() + 30; ++t) {
      fs::path b = paths_.data_dir / fmt("db.defekt-{}.json.tmp", t);
      fs::create_directories(b / "x");
      blocks.push_back(b);
    }
    return blocks;
  }

  std::optional<orvel::test::TempDir> temp_;
  fs::path root_;
  DataPaths paths_;
  bool saved_lang_ = false;
};

// extra goes in right after the last field, so it must be empty or start with a comma. Its own
// braces need no doubling, since it is an argument and not part of the format text.
std::string minimal_rom(std::string_view id, std::string_view extra) {
  return fmt(R"({{"id":{},"name":"n","file":"f","size":1,"crc32":"00000000","region":"",)"
             R"("has_copier_header":false{}}})",
             id, extra);
}

TEST_F(StoreTest, MissingFileGivesEmptyLibraryAndWritesNothing) {
  LoadResult r = load_database(paths_);
  EXPECT_EQ(r.db, Database{});
  EXPECT_FALSE(r.warning);
  EXPECT_FALSE(fs::exists(paths_.db_json));
}

TEST_F(StoreTest, EmptyObjectIsNotRewritten) {
  put(paths_.db_json, "{}");
  // Absent fields take their defaults and that alone is no migration; otherwise the file would now
  // hold the full text instead of two bytes.
  LoadResult r = load_database(paths_);
  EXPECT_EQ(r.db, Database{});
  EXPECT_FALSE(r.warning);
  EXPECT_EQ(get(paths_.db_json), "{}");
}

TEST_F(StoreTest, LegacyHacksMoveIntoANewActiveSetAndTheFileIsRewritten) {
  put(paths_.db_json,
      "{\"next_id\":4,\"roms\":[" +
          minimal_rom("2", R"(,"hacks":[{"id":7,"name":"a","file":"7__a.ips","format":"IPS"},)"
                           R"({"id":5,"name":"b","file":"5__b.ips","format":"IPS"}])") +
          "]}");
  LoadResult r = load_database(paths_);
  ASSERT_FALSE(r.warning);
  const Rom& rom = r.db.roms.at(0);
  EXPECT_TRUE(rom.hacks.empty());
  ASSERT_EQ(rom.hack_sets.size(), 1u);
  EXPECT_EQ(rom.hack_sets[0].id, 8u);  // one above max(next_id 4, highest id 7)
  EXPECT_EQ(rom.hack_sets[0].name, "");
  ASSERT_EQ(rom.hack_sets[0].hacks.size(), 2u);
  EXPECT_EQ(rom.hack_sets[0].hacks[0].id, 7u);
  EXPECT_EQ(rom.hack_sets[0].hacks[1].id, 5u);
  EXPECT_EQ(rom.active_set, 8u);
  // next_id is the last id given, not the next free one: it is raised from 4 to 7, the new set
  // draws 8, and 8 stays in the counter.
  EXPECT_EQ(r.db.next_id, 8u);
  EXPECT_EQ(get(paths_.db_json), database_to_json(r.db));
}

TEST_F(StoreTest, MigrationCases) {
  struct Case {
    std::string text;
    bool changed;
    // A plain function pointer is enough because the checks capture nothing. They return void, as
    // ASSERT_ macros require, and a failed ASSERT_ leaves just the check, not the loop.
    void (*check)(const Database&);
  } cases[] = {
      // legacy hacks join the end of the first existing set
      {"{\"next_id\":9,\"roms\":[" +
           minimal_rom("1", R"(,"hacks":[{"id":3,"name":"h","file":"f","format":"IPS"}],)"
                            R"("hack_sets":[{"id":2,"hacks":[{"id":4,"name":"g","file":"f",)"
                            R"("format":"BPS"}]},{"id":5}],"active_set":5)") +
           "]}",
       true,
       [](const Database& db) {
         // The legacy hack 3 goes behind hack 4 in set 2, the first one, although set 5 is active.
         // The active set stays, since it names an existing set, and the counter stays at 9
         // because no id inside is higher.
         const Rom& r = db.roms[0];
         EXPECT_TRUE(r.hacks.empty());
         ASSERT_EQ(r.hack_sets[0].hacks.size(), 2u);
         EXPECT_EQ(r.hack_sets[0].hacks[1].id, 3u);
         EXPECT_EQ(r.active_set, 5u);
         EXPECT_EQ(db.next_id, 9u);
       }},
      // an active set naming neither set falls back to the first
      {"{\"next_id\":9,\"roms\":[" +
           minimal_rom("1", R"(,"hack_sets":[{"id":2},{"id":3}],"active_set":77)") + "]}",
       true, [](const Database& db) { EXPECT_EQ(db.roms[0].active_set, 2u); }},
      // ids inside a ROM raise the counter
      {"{\"next_id\":3,\"roms\":[" +
           minimal_rom("1", R"(,"hack_sets":[{"id":2}],"active_set":2,)"
                            R"("saves":[{"id":10,"name":"s","file":"f"}])") +
           "]}",
       true, [](const Database& db) { EXPECT_EQ(db.next_id, 10u); }},
      // emulator ids are not scanned
      {R"({"next_id":3,"emulators":[{"id":10,"system":"Snes","name":"e","path":"p"}]})", false,
       [](const Database& db) { EXPECT_EQ(db.next_id, 3u); }},
      {R"({"settings":{"dark_mode":true,"darstellung":"hell"}})", true,
       [](const Database& db) {
         // A darstellung already present wins over the old flag, which is cleared either way. In
         // the next case the flag stands alone and is turned into "dunkel".
         EXPECT_EQ(db.settings.darstellung, "hell");
         EXPECT_FALSE(db.settings.dark_mode);
       }},
      {R"({"settings":{"dark_mode":true}})", true,
       [](const Database& db) { EXPECT_EQ(db.settings.darstellung, "dunkel"); }},
      // a valid library is left alone
      {"{\"next_id\":2,\"roms\":[" + minimal_rom("1", R"(,"hack_sets":[{"id":2}],"active_set":2)") +
           "]}",
       false, [](const Database& db) { EXPECT_EQ(db.next_id, 2u); }},
  };
  for (const Case& c : cases) {
    auto db =
        parse_database(std::span(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()));
    ASSERT_TRUE(db) << db.error();
    EXPECT_EQ(migrate_database(*db), c.changed) << c.text;
    c.check(*db);
    // Were the second run to report a change, every load would write the file again.
    EXPECT_FALSE(migrate_database(*db)) << "second run changes nothing: " << c.text;
  }
}

TEST_F(StoreTest, NextIdFollowsTheHighestIdAfterLoad) {
  put(paths_.db_json, "{\"next_id\":3,\"roms\":[" +
                          minimal_rom("1", R"(,"hack_sets":[{"id":2}],"active_set":2,)"
                                           R"("saves":[{"id":10,"name":"s","file":"f"}])") +
                          "]}");
  LoadResult r = load_database(paths_);
  EXPECT_EQ(r.db.next_id, 10u);
  EXPECT_EQ(draw_id(r.db), 11u);
}

TEST_F(StoreTest, DarkModeIsDroppedFromTheRewrittenFile) {
  put(paths_.db_json, R"({"settings":{"dark_mode":true,"darstellung":"hell"}})");
  LoadResult r = load_database(paths_);
  EXPECT_EQ(r.db.settings.darstellung, "hell");
  EXPECT_EQ(get(paths_.db_json).find("dark_mode"), std::string::npos);
  EXPECT_NE(get(paths_.db_json).find("\"darstellung\": \"hell\""), std::string::npos);
}

// A file large enough to be mapped, not read: the migration's save replaces it, which on
// Windows works only once its bytes are let go.
TEST_F(StoreTest, LargeFileNeedingMigrationIsRewritten) {
  Database db;
  Rom rom;
  rom.id = draw_id(db);
  rom.notes = std::string(size_t{2} << 20, 'n');
  db.roms.push_back(rom);
  std::string text = database_to_json(db);
  const std::string settings = "\"settings\": {";
  ASSERT_NE(text.find(settings), std::string::npos);
  // The flag is slipped into otherwise current text to make a migration certain. The assertion
  // before it matters: replace throws when the position is npos.
  text.replace(text.find(settings), settings.size(), settings + "\"dark_mode\": true,");
  put(paths_.db_json, text);
  (void)take_save_failure();
  LoadResult r = load_database(paths_);
  EXPECT_FALSE(r.warning);
  // Emptied before the load, so a failure found here would come from the migration's own save.
  EXPECT_EQ(take_save_failure(), std::nullopt);
  EXPECT_EQ(r.db.settings.darstellung, "dunkel");
  const std::string rewritten = get(paths_.db_json);
  EXPECT_EQ(rewritten.find("dark_mode"), std::string::npos);
  EXPECT_NE(rewritten.find(rom.notes), std::string::npos);
}

TEST(MaxRecordId, LooksAtEveryIdInsideTheRom) {
  Rom r;
  r.id = 1;
  EXPECT_EQ(max_record_id(r, 0), 1u);
  EXPECT_EQ(max_record_id(r, 50), 50u);
  // The ROM has id 1 and the floor is 0, so a result above 1 can come only from the record that f
  // adds.
  const auto with = [](auto f) {
    Rom x;
    x.id = 1;
    f(x);
    return max_record_id(x, 0);
  };
  EXPECT_EQ(with([](Rom& x) { x.hacks.push_back(Hack{.id = 9}); }), 9u);
  EXPECT_EQ(with([](Rom& x) { x.hack_sets.push_back(HackSet{.id = 8}); }), 8u);
  EXPECT_EQ(with([](Rom& x) { x.hack_sets.push_back(HackSet{2, "", {Hack{.id = 7}}}); }), 7u);
  EXPECT_EQ(with([](Rom& x) { x.attachments.push_back(Attachment{.id = 6}); }), 6u);
  EXPECT_EQ(with([](Rom& x) { x.saves.push_back(SaveGame{.id = 5}); }), 5u);
}

TEST_F(StoreTest, DamagedFileIsKeptAsideAndTheLibraryStartsEmpty) {
  const std::string damaged = "{\n  \"next_id\": 3,\n  \"roms\": [\n";
  put(paths_.db_json, damaged);
  uint64_t before = now();
  LoadResult r = load_database(paths_);
  uint64_t after = now();
  EXPECT_EQ(r.db, Database{});
  auto copies = damaged_copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(get(copies[0]), damaged);
  std::string name = utf8_from_path(copies[0].filename());
  // "db.defekt-" has 10 characters and ".json" has 5. In a name of 25 characters the number is
  // therefore the 10 from position 10 on.
  uint64_t t = std::stoull(name.substr(10, name.size() - 15));
  EXPECT_GE(t, before);
  EXPECT_LE(t, after);
  ASSERT_TRUE(r.warning);
  EXPECT_EQ(*r.warning,
            "The database (db.json) is damaged (EOF while parsing a list at line 4 "
            "column 0). It was kept as " +
                utf8_from_path(copies[0]) + "; Orvel starts empty.");
  EXPECT_EQ(get(paths_.db_json), damaged) << "neither migration nor a save follows";
  // With the copy made, nothing is left to protect, and the save further down may replace the
  // damaged file.
  EXPECT_FALSE(r.db.save_guard.active());

  lang_english = false;
  LoadResult de = load_database(paths_);
  ASSERT_TRUE(de.warning);
  EXPECT_TRUE(
      de.warning->starts_with("Die Datenbank (db.json) ist beschädigt (EOF while parsing "
                              "a list at line 4 column 0). Sie wurde als "));
  EXPECT_TRUE(de.warning->ends_with("; Orvel startet leer."));

  // The first save replaces the damaged file; the copy stays.
  ASSERT_TRUE(save_database(paths_.db_json, r.db));
  EXPECT_EQ(get(paths_.db_json), database_to_json(Database{}));
  EXPECT_FALSE(damaged_copies().empty());
}

// When the damaged file could not be kept aside, saving must not destroy the only copy of
// the old library: it is refused until the file can be kept or is gone.
TEST_F(StoreTest, DamagedFileWithoutSafetyCopyIsNeverOverwritten) {
  const std::string damaged = "{\"next_id\": 3 x";
  put(paths_.db_json, damaged);
  auto blocks = block_damaged_copies();
  LoadResult r = load_database(paths_);
  ASSERT_TRUE(r.warning);
  // The "x" is the 15th character. The sentence about the kept copy is missing because there is
  // none.
  EXPECT_EQ(*r.warning,
            "The database (db.json) is damaged (expected `,` or `}` at line 1 column 15).");
  EXPECT_TRUE(r.db.save_guard.active());
  EXPECT_TRUE(damaged_copies().empty());

  Rom rom;
  // The guard travels inside the Database, so the test must go on with r.db; a fresh Database
  // would not carry it.
  rom.id = draw_id(r.db);
  r.db.roms.push_back(rom);
  auto refused = save_database(paths_.db_json, r.db);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(
      refused.error().starts_with("Saving failed: db.json is damaged or unreadable and "
                                  "could not be kept aside"))
      << refused.error();
  EXPECT_EQ(get(paths_.db_json), damaged);
  lang_english = false;
  refused = save_database(paths_.db_json, r.db);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Speichern fehlgeschlagen: db.json ist beschädigt"));
  EXPECT_EQ(get(paths_.db_json), damaged);

  // Once the copy can be made, the save keeps the old file aside first, then writes.
  for (auto& b : blocks) fs::remove_all(b);
  ASSERT_TRUE(save_database(paths_.db_json, r.db));
  auto copies = damaged_copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(get(copies[0]), damaged);
  EXPECT_EQ(get(paths_.db_json), database_to_json(r.db));
  EXPECT_FALSE(r.db.save_guard.active());
  // Removing the copy makes a further one visible. The guard ended with the successful save, so
  // the next save finds its own file and keeps nothing aside.
  fs::remove(copies[0]);
  ASSERT_TRUE(save_database(paths_.db_json, r.db));
  EXPECT_TRUE(damaged_copies().empty()) << "our own file is not copied aside again";
}

TEST_F(StoreTest, GuardedSaveGoesAheadOnceTheDamagedFileIsGone) {
  put(paths_.db_json, "[1,");
  block_damaged_copies();
  LoadResult r = load_database(paths_);
  ASSERT_TRUE(r.db.save_guard.active());
  fs::remove(paths_.db_json);
  // The blocking folders still stand, so no copy could be made. The save succeeds because there is
  // no old file to keep.
  ASSERT_TRUE(save_database(paths_.db_json, r.db));
  EXPECT_EQ(get(paths_.db_json), database_to_json(r.db));
}

TEST_F(StoreTest, UnreadableFileIsReportedAndNotOverwritten) {
  // A folder in place of db.json exists but cannot be read, which must not be taken for a missing
  // file and an empty library. The inner folder shows afterwards that nothing was removed.
  fs::create_directories(paths_.db_json / "inside");
  LoadResult r = load_database(paths_);
  EXPECT_EQ(r.db.roms.size(), 0u);
  ASSERT_TRUE(r.warning);
  EXPECT_TRUE(r.warning->starts_with("The database (db.json) cannot be read (Is a directory)"))
      << *r.warning;
  EXPECT_TRUE(r.db.save_guard.active());
  auto refused = save_database(paths_.db_json, r.db);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().find("could not be kept aside") != std::string::npos);
  EXPECT_TRUE(fs::is_directory(paths_.db_json / "inside"));
}

TEST_F(StoreTest, SaveWritesTheTextAndLeavesNoTemporaryFile) {
  Database db;
  db.next_id = 7;
  db.settings.darstellung = "hell";
  ASSERT_TRUE(save_database(paths_.db_json, db));
  EXPECT_EQ(get(paths_.db_json), database_to_json(db));
  EXPECT_FALSE(fs::exists(paths_.data_dir / "db.json.tmp"));
  // A plain file left at the temporary name is no obstacle, unlike the folder in
  // SaveFailuresLeaveDbJsonUnchanged.
  put(paths_.data_dir / "db.json.tmp", "leftover");
  db.next_id = 8;
  ASSERT_TRUE(save_database(paths_.db_json, db));
  EXPECT_EQ(get(paths_.db_json), database_to_json(db));
  EXPECT_FALSE(fs::exists(paths_.data_dir / "db.json.tmp"));
}

// A large library is written in chunks while its text is made; the file must still be the
// exact text.
TEST_F(StoreTest, LargeLibraryIsWrittenExactly) {
  Database db;
  for (int i = 0; i < 4000; ++i) {
    Rom r;
    r.id = draw_id(db);
    r.name = fmt("Game {} with a name long enough to need memory", i);
    r.notes = std::string(static_cast<size_t>(i % 300), 'n');
    r.hack_sets.push_back(HackSet{draw_id(db), "set", {Hack{.id = draw_id(db), .name = "h"}}});
    // Must name an existing set: the load would otherwise move it to the first one, and the
    // comparison of back.db with db would fail.
    r.active_set = r.hack_sets[0].id;
    db.roms.push_back(std::move(r));
  }
  ASSERT_TRUE(save_database(paths_.db_json, db));
  std::string text = database_to_json(db);
  // Makes sure the library is really large; with a small text the test would pass without showing
  // anything about chunks.
  ASSERT_GT(text.size(), size_t{4} << 20);
  EXPECT_EQ(get(paths_.db_json), text);
  LoadResult back = load_database(paths_);
  EXPECT_FALSE(back.warning);
  EXPECT_EQ(back.db, db);
  // A much shorter text follows, so any remainder of the long one would show at the end of the
  // file.
  db.roms.resize(10);
  ASSERT_TRUE(save_database(paths_.db_json, db));
  EXPECT_EQ(get(paths_.db_json), database_to_json(db));
}

TEST_F(StoreTest, SaveFailuresLeaveDbJsonUnchanged) {
  put(paths_.db_json, "{}");
  Database db;
  db.next_id = 5;

  fs::create_directories(paths_.data_dir / "db.json.tmp");
  auto r = save_database(paths_.db_json, db);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Saving failed: Is a directory");
  lang_english = false;
  // Just the words before the colon follow the language; the system's reason stays as it is.
  r = save_database(paths_.db_json, db);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Speichern fehlgeschlagen: Is a directory");
  EXPECT_EQ(get(paths_.db_json), "{}");
  fs::remove_all(paths_.data_dir / "db.json.tmp");

  lang_english = true;
  fs::remove(paths_.db_json);
  fs::create_directories(paths_.db_json / "inside");
  // The temporary name is free now, but db.json is a folder with content that a file cannot
  // replace. Only the start of the message is checked.
  r = save_database(paths_.db_json, db);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Saving failed: ")) << r.error();
  EXPECT_TRUE(fs::is_directory(paths_.db_json / "inside"));

  // Saving does not create a missing data folder, it reports the error.
  r = save_database(root_ / "missing" / "db.json", db);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Saving failed: No such file or directory");
}

}  // namespace
}  // namespace orvel
