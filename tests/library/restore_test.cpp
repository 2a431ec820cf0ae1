/*
 * Restores archives over a temporary data folder and compares the resulting files, db.json and
 * error texts with what is expected. The fixture starts with one stored ROM whose file and
 * database entry agree, so a test can back it up, change the folder and restore. Archives come
 * from create_backup or, where an entry must be odd or inconsistent, from raw entries written by
 * build_zip. Tests of refusals take a snapshot of the whole tree before and after, so a single
 * comparison covers the database, stored files and scratch folder together. The name rules are
 * also checked directly, without an archive.
 */
#include "library/restore.h"

#include <gtest/gtest.h>

#include <map>

#include "core/utf8path.h"
#include "helpers/programs.h"
#include "helpers/temp_dir.h"
#include "helpers/zip_builder.h"
#include "libops_fixture.h"
#include "library/backup.h"
#include "library/dbjson.h"
#include "library/store.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using test::RawZipEntry;

// Every file (with its bytes) and folder below `root`, links as links.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    // Keys are relative to `root`, so names in the data folder start with "RomDatenbank" when the
    // snapshot is taken from root_.
    std::string rel = utf8_from_path(it->path().lexically_relative(root));
    // Links are asked about first: is_directory and read_text follow a link, and would record what
    // it points to instead of the link.
    if (it->is_symlink())
      out[rel] = "-> " + utf8_from_path(fs::read_symlink(it->path()));
    else if (it->is_directory())
      out[rel] = "<dir>";
    else
      out[rel] = test::read_text(it->path());
  }
  return out;
}

class Restore : public testing::LibraryTest {
 protected:
  // The base class has to set up first, as the entry and the paths used here are its members. The
  // file name stored in the entry must match the file written below it.
  void SetUp() override {
    LibraryTest::SetUp();
    Rom& r = add_entry("Super Game");
    r.file = "1__Super Game.sfc";
    put_data("roms/1__Super Game.sfc", "ROM ONE");
    save();
  }
  // create_backup is given the data folder, not db_ itself, so a change to db_ has to be saved
  // before it can be part of an archive's db.json.
  void save() { ASSERT_TRUE(save_database(paths_.db_json, db_)); }
  void put_data(const std::string& rel, const std::string& text) {
    test::write_text(paths_.data_dir / path_from_utf8(rel), text);
  }
  // The slim and the full archive have different names and can exist side by side; a second call
  // with the same flag writes to the same path.
  fs::path backup(bool full = false) {
    fs::path target = src_ / (full ? "full.zip" : "slim.zip");
    auto r = create_backup(paths_.data_dir, target, db_.roms, full);
    EXPECT_TRUE(r) << r.error();
    return target;
  }
  // Writes the entries as given, with wrong checksums, flags or methods if a test sets them. The
  // stream is a temporary, closed at the end of its statement, so the file is complete when its
  // path is returned.
  fs::path archive(const std::vector<RawZipEntry>& entries, const std::string& name = "t.zip") {
    fs::path p = src_ / path_from_utf8(name);
    auto bytes = test::build_zip(entries);
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }
  std::string db_text() const { return database_to_json(db_); }
  // Keeps only the database of the load result; a load warning is not looked at here.
  Database on_disk() { return load_database(paths_).db; }
  fs::path safety() const { return paths_.data_dir / "db.vor-wiederherstellung.json"; }
};

TEST_F(Restore, BringsTheBackupBackAndKeepsTheCurrentDatabaseAside) {
  std::string backed_up = test::read_text(paths_.db_json);
  fs::path zip = backup();
  // Changes after the backup.
  add_entry("Later").file = "3__Later.sfc";
  put_data("roms/3__Later.sfc", "LATER");
  put_data("roms/1__Super Game.sfc", "CHANGED");
  save();
  // Read after save(), so this text holds both ROMs while `backed_up` holds one. The two must
  // differ for the checks below to tell the restored database from the one set aside.
  std::string before_restore = test::read_text(paths_.db_json);

  auto r = restore_backup(paths_, zip);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(test::read_text(paths_.db_json), backed_up);
  EXPECT_EQ(test::read_text(safety()), before_restore);
  EXPECT_EQ(test::read_text(paths_.roms_dir / "1__Super Game.sfc"), "ROM ONE");
  EXPECT_EQ(test::read_text(paths_.roms_dir / "3__Later.sfc"), "LATER");  // unreferenced, kept
  // Only the scratch folder inside tmp goes away; tmp itself belongs to the data folder and stays.
  EXPECT_FALSE(fs::exists(paths_.tmp_dir / "wiederherstellung"));
  EXPECT_TRUE(fs::is_directory(paths_.tmp_dir));

  // A second restore keeps the database the first one wrote.
  ASSERT_TRUE(restore_backup(paths_, zip));
  // The safety copy holds just the database replaced last: the second restore found the text of
  // `backed_up` in db.json and wrote it over the two-ROM version.
  EXPECT_EQ(test::read_text(safety()), backed_up);
}

TEST_F(Restore, LinkedRomsComeBackFromAFullBackupOnlyWhenTheirFileIsGone) {
  // The id is kept and the entry looked up again, because adding further entries may move those
  // already in the list.
  uint64_t kept_id = add_entry("Still: There", System::Gba).id;
  find_rom(db_, kept_id)->link = utf8_from_path(put("kept.gba", "KEPT"));
  uint64_t gone_id = add_entry("Gone/Game (E)", System::Gba).id;
  find_rom(db_, gone_id)->link = utf8_from_path(put("gone", "GONE BYTES"));  // no extension
  save();
  // Both archives are made while the linked file still exists, as the full one needs its bytes.
  // Removing it afterwards is what makes the link dead at restore time.
  fs::path slim = backup(false);
  fs::path full = backup(true);
  fs::remove(src_ / "gone");

  ASSERT_TRUE(restore_backup(paths_, slim));
  // The slim archive holds no bytes for the linked ROM, so its entry keeps the link although the
  // target is gone.
  EXPECT_TRUE(find_rom(on_disk(), gone_id)->link.has_value());

  ASSERT_TRUE(restore_backup(paths_, full));
  Database db = on_disk();
  const Rom* g = find_rom(db, gone_id);
  ASSERT_TRUE(g);
  // The stored name is the id, two underscores and the ROM's name with "/", "(" and ")" each
  // turned into "_". The linked file "gone" has no extension, so the system's default "gba" is
  // used.
  std::string name = std::to_string(gone_id) + "__Gone_Game _E_.gba";
  EXPECT_FALSE(g->link.has_value());
  EXPECT_EQ(g->file, name);
  EXPECT_EQ(g->size, 10u);
  EXPECT_EQ(test::read_text(paths_.roms_dir / path_from_utf8(name)), "GONE BYTES");
  EXPECT_TRUE(find_rom(db, kept_id)->link.has_value());
  // The full archive carried this ROM too, but its linked file is still there, so no second copy
  // may appear in the roms folder.
  EXPECT_FALSE(fs::exists(paths_.roms_dir / (std::to_string(kept_id) + "__Still_ There.gba")));
  EXPECT_FALSE(fs::exists(paths_.tmp_dir / "wiederherstellung"));
}

TEST_F(Restore, RefusedArchivesChangeNothing) {
  std::string good_db = db_text();
  put("not.zip", "this is a text file");

  std::vector<RawZipEntry> flipped_data = {{.name = "db.json", .data = good_db},
                                           {.name = "roms/1__Super Game.sfc", .data = "NEW"}};
  // The entry now declares a checksum its data does not have. db.json is fine here, so the fault
  // shows only when the other entries are read; "NEW" must still not replace "ROM ONE".
  flipped_data[1].crc = 0x12345678;
  std::vector<RawZipEntry> flipped_db = {{.name = "db.json", .data = good_db}};
  flipped_db[0].crc = 0x1;

  struct Case {
    std::string what;
    fs::path zip;
    std::string error;
  };
  // The start of the message depends on the entry: a bad checksum in db.json gives "Backup not
  // readable", one in another entry "Restoring failed". In the duplicate case "roms/../db.json"
  // resolves to "db.json" and so collides with the first entry. The huge case unpacks to more than
  // 300 * 1048576 = 314572800 bytes, above the limit of 268435456.
  std::vector<Case> cases = {
      {"missing", src_ / "missing.zip", "Backup not readable: No such file or directory"},
      {"text file", src_ / "not.zip", "Not a valid ZIP file: Not a zip archive"},
      {"nested db", archive({{.name = "RomDatenbank/db.json", .data = good_db}}, "nested.zip"),
       "This ZIP is not a Orvel backup (db.json is missing)."},
      {"db folder", archive({{.name = "db.json/", .data = ""}}, "dbdir.zip"),
       "This ZIP is not a Orvel backup (db.json is missing)."},
      {"damaged db",
       archive({{.name = "db.json", .data = "{\"roms\": ["}, {.name = "roms/x", .data = "x"}},
               "damaged.zip"),
       "The database inside the backup is damaged – nothing was changed."},
      {"duplicate db",
       archive({{.name = "db.json", .data = good_db}, {.name = "roms/../db.json", .data = "{}"}},
               "dup.zip"),
       "Restoring failed: The backup holds “db.json” twice."},
      {"crc of an entry", archive(flipped_data, "crc.zip"), "Restoring failed: CRC error"},
      {"crc of db.json", archive(flipped_db, "crcdb.zip"), "Backup not readable: CRC error"},
      {"encrypted",
       archive({{.name = "db.json", .data = good_db},
                {.name = "covers/1.png", .data = "secret", .method = 0, .flags = 1}},
               "enc.zip"),
       "Restoring failed: No password provided"},
      {"unknown method",
       archive({{.name = "db.json", .data = good_db},
                {.name = "saves/1__x.srm", .data = "data", .method = 77}},
               "method.zip"),
       "Restoring failed: Compression method not supported"},
      {"300 MB db.json",
       archive({{.name = "db.json", .data = "{", .filler_size = 300u << 20, .suffix = "}"}},
               "huge.zip"),
       "Backup not readable: db.json is larger than 256 MiB"},
  };
  for (const Case& c : cases) {
    // All archives were written while `cases` was built, so they are already part of this
    // snapshot. It spans root_, which also reveals leftovers in the scratch folder.
    auto before = snapshot(root_);
    auto r = restore_backup(paths_, c.zip);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
    EXPECT_EQ(snapshot(root_), before) << c.what;
  }
}

TEST_F(Restore, EntryNamesStayInsideTheDataFolder) {
  // Names that climb out, name a device or hold a forbidden character are skipped without failing
  // the restore; rooted names lose their root and land inside the data folder. The db.json entry
  // is needed for the archive to count as a backup, and its indirect name shows that names are
  // resolved before that check.
  std::vector<RawZipEntry> entries = {
      {.name = "../outside.txt", .data = "escape"},
      {.name = "roms/../../outside2.txt", .data = "escape"},
      {.name = "/abs/x.txt", .data = "abs"},
      {.name = "C:\\win\\y.txt", .data = "drive"},
      {.name = "\\\\server\\share\\z.txt", .data = "unc"},
      {.name = "a\\b", .data = "backslash"},
      {.name = "CON", .data = "device"},
      {.name = "saves/lpt1.txt", .data = "device"},
      {.name = "covers/what?.png", .data = "bad char"},
      {.name = "covers/trailing.", .data = "bad end"},
      {.name = "tmp/wiederherstellung/x", .data = "scratch"},
      {.name = "linked_cache/", .data = ""},
      {.name = "linked_cache/abc", .data = "not a number"},
      {.name = "./roms/./2.sfc", .data = "dots"},
      {.name = "roms/../db.json", .data = db_text()},
  };
  fs::path zip = archive(entries);
  auto outside_before = snapshot(root_);
  auto r = restore_backup(paths_, zip);
  ASSERT_TRUE(r) << r.error();
  auto after = snapshot(root_);
  // Outside the data folder nothing changed.
  for (auto& [k, v] : after) {
    if (!k.starts_with("RomDatenbank")) {
      // operator[] gives a path that was not there before an empty text, so a new file with
      // content compares unequal.
      EXPECT_EQ(outside_before[k], v) << k;
    }
  }
  // The loop above sees only paths that still exist; this direction finds removed ones.
  for (auto& [k, v] : outside_before) {
    if (!k.starts_with("RomDatenbank")) {
      EXPECT_TRUE(after.count(k)) << k;
    }
  }
  EXPECT_FALSE(fs::exists(root_ / "outside.txt"));
  EXPECT_FALSE(fs::exists(root_ / "outside2.txt"));
  // The root is cut off and the rest kept: a leading slash, the drive "C:\", and for a share both
  // the server and the share name, which leaves just "z.txt".
  EXPECT_EQ(test::read_text(paths_.data_dir / "abs/x.txt"), "abs");
  EXPECT_EQ(test::read_text(paths_.data_dir / "win/y.txt"), "drive");
  EXPECT_EQ(test::read_text(paths_.data_dir / "z.txt"), "unc");
  EXPECT_EQ(test::read_text(paths_.data_dir / "a/b"), "backslash");
  EXPECT_EQ(test::read_text(paths_.roms_dir / "2.sfc"), "dots");
  for (const char* absent :
       {"CON", "saves/lpt1.txt", "covers/what?.png", "covers/trailing.", "linked_cache"})
    EXPECT_FALSE(fs::exists(paths_.data_dir / absent)) << absent;
  EXPECT_FALSE(fs::exists(paths_.tmp_dir / "wiederherstellung"));
}

TEST_F(Restore, NoSafetyCopyMeansNoRestore) {
  fs::path zip = backup();
  // A folder with something in it stands where the safety copy has to go, so it can neither be
  // overwritten by a file nor removed by a plain remove.
  fs::create_directories(safety() / "in the way");
  auto before = snapshot(root_);
  auto r = restore_backup(paths_, zip);
  ASSERT_FALSE(r);
  // Only the start is compared, as the text after it comes from the system.
  EXPECT_TRUE(
      r.error().starts_with("Restoring failed: The safety copy of db.json could not be "
                            "made: "))
      << r.error();
  EXPECT_EQ(snapshot(root_), before);
}

TEST_F(Restore, FailuresAfterTheMoveAreReported) {
  // A file of the backup cannot replace what is now a folder.
  fs::path zip = backup();
  // The file has to go first, since create_directories cannot make a folder where a file stands.
  // The inner folder "x" keeps the new one from being replaced as an empty folder.
  fs::remove(paths_.roms_dir / "1__Super Game.sfc");
  fs::create_directories(paths_.roms_dir / "1__Super Game.sfc" / "x");
  auto r = restore_backup(paths_, zip);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Restoring failed: ")) << r.error();
  // Cleared so that the second restore gets past this point and reaches the save.
  fs::remove_all(paths_.roms_dir / "1__Super Game.sfc");

  // The linked ROM is brought in, but saving the library afterwards fails.
  Rom& gone = add_entry("Gone", System::Nes);
  gone.link = utf8_from_path(put("gone.nes", "G"));
  save();
  fs::path full = backup(true);
  fs::remove(src_ / "gone.nes");
  // A folder takes the name of the temporary file that saving uses. The restored db.json is in
  // place by then; what fails is the later save that records the linked ROM as a stored copy.
  fs::create_directories(paths_.data_dir / "db.json.tmp" / "blocker");
  r = restore_backup(paths_, full);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Restoring failed: Saving failed: ")) << r.error();
  EXPECT_FALSE(fs::exists(paths_.tmp_dir / "wiederherstellung"));
}

// An archive made by Info-ZIP from the data folder restores like our own.
TEST_F(Restore, ReadsArchivesOfOtherWriters) {
  if (!test::have_program("zip")) GTEST_SKIP() << "zip is not installed";
  std::string backed_up = read_text(paths_.db_json);
  fs::path zip = src_ / "infozip.zip";
  // Run inside the data folder on ".", so db.json ends up at the top level of the archive, where a
  // restore looks for it. The archive itself lies outside the folder being packed.
  ASSERT_EQ(test::run_program({"zip", "-r", "-q", "-X", utf8_from_path(zip), "."}, paths_.data_dir),
            0);
  put_data("roms/1__Super Game.sfc", "CHANGED");
  put_data("db.json", "{}");
  ASSERT_TRUE(restore_backup(paths_, zip));
  EXPECT_EQ(read_text(paths_.db_json), backed_up);
  EXPECT_EQ(read_text(paths_.roms_dir / "1__Super Game.sfc"), "ROM ONE");
}

TEST(RestoreNames, SafeNamesAndLinkedCacheIds) {
  using Parts = std::vector<std::string>;
  // ".." may only undo a part already seen: "roms/../db.json" leaves "db.json", while "a/../../x"
  // runs out of parts and is refused. Device names are judged by the text before the first dot, so
  // "x/nul.tar.gz" is refused and "com10" is not. The entry with a zero byte gives its length of
  // 8, as it would otherwise end at "nul" and be refused as a device instead.
  struct Case {
    std::string name;
    std::optional<Parts> want;
  } cases[] = {
      {"db.json", Parts{"db.json"}},
      {"roms/", Parts{"roms"}},
      {"roms/../db.json", Parts{"db.json"}},
      {"../x", std::nullopt},
      {"a/../../x", std::nullopt},
      {"/etc/passwd", Parts{"etc", "passwd"}},
      {"c:/x", Parts{"x"}},
      {"a\\b", Parts{"a", "b"}},
      {"con", std::nullopt},
      {"Con.txt", std::nullopt},
      {"COM1", std::nullopt},
      {"com10", Parts{"com10"}},
      {"console", Parts{"console"}},
      {"x/nul.tar.gz", std::nullopt},
      {"a:b", std::nullopt},
      {"a|b", std::nullopt},
      {"tab\there", std::nullopt},
      {"end ", std::nullopt},
      {"end.", std::nullopt},
      {std::string(255, 'a'), Parts{std::string(255, 'a')}},
      {std::string(256, 'a'), std::nullopt},
      {std::string("nul\0byte", 8), std::nullopt},
      {"", std::nullopt},
      {"/", std::nullopt},
      {"Pok\xC3\xA9mon.sav", Parts{"Pok\xC3\xA9mon.sav"}},
  };
  for (const Case& c : cases) EXPECT_EQ(safe_entry_parts(c.name), c.want) << c.name;

  // Leading zeros and a plus sign are accepted. The largest 64-bit value still fits; one more
  // overflows and gives no id rather than a wrapped one.
  EXPECT_EQ(linked_cache_id({"linked_cache", "0012"}), 12u);
  EXPECT_EQ(linked_cache_id({"linked_cache", "+7"}), 7u);
  EXPECT_EQ(linked_cache_id({"linked_cache", "18446744073709551615"}), UINT64_MAX);
  EXPECT_EQ(linked_cache_id({"linked_cache", "18446744073709551616"}), std::nullopt);
  EXPECT_EQ(linked_cache_id({"linked_cache", "-1"}), std::nullopt);
  EXPECT_EQ(linked_cache_id({"linked_cache", "1x"}), std::nullopt);
  // Exactly two parts are required, so neither a deeper path nor the bare folder yields an id.
  EXPECT_EQ(linked_cache_id({"linked_cache", "1", "2"}), std::nullopt);
  EXPECT_EQ(linked_cache_id({"linked_cache"}), std::nullopt);
}

}  // namespace
}  // namespace orvel

namespace orvel {
namespace {

TEST_F(Restore, ProgressNamesTheEntriesAndEndsAtTheirTotal) {
  // 3 << 20 is 3145728 bytes, enough for several reports while one entry is being unpacked.
  put_data("roms/2__Big.bin", std::string(3 << 20, 'b'));
  fs::path zip = backup();
  std::vector<ProgressStep> steps;
  std::vector<std::string> items;
  ASSERT_TRUE(restore_backup(paths_, zip, [&](const ProgressStep& s) {
    steps.push_back(s);
    // The name is copied into a string of its own during the call; later checks read only the
    // numbers from `steps`.
    items.emplace_back(s.item);
  }));
  ASSERT_GT(steps.size(), 3u);  // the large entry reports within itself
  // Progress may stand still but not go back, and the total is known from the first report on.
  for (size_t i = 1; i < steps.size(); ++i) {
    EXPECT_GE(steps[i].done, steps[i - 1].done) << i;
    EXPECT_EQ(steps[i].total, steps[0].total);
  }
  EXPECT_EQ(steps.back().done, steps.back().total);
  // The total counts unpacked bytes, not entries, so it is at least the size of the large file.
  EXPECT_GE(steps.back().total, uint64_t{3} << 20);
  EXPECT_NE(std::find(items.begin(), items.end(), "roms/2__Big.bin"), items.end());
}

}  // namespace
}  // namespace orvel
