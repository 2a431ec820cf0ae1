/*
 * Exercises the import of an older library folder, and the recursive copy it shares a header with,
 * on real files below root_. The import tests build an old folder on disk, call
 * import_legacy_folder with the ROM and emulator counts of the current library, then read the data
 * folder back to see what arrived or that nothing did. The copy tests call copy_dir_recursive
 * directly, once silently and once with a progress listener. Source and target are separate trees,
 * so a test can also check that the source was left alone.
 */
#include "library/takeover.h"

#include <gtest/gtest.h>

#include "core/utf8path.h"
#include "helpers/links.h"
#include "helpers/temp_dir.h"
#include "libops_fixture.h"
#include "library/dbjson.h"
#include "library/store.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

class Takeover : public testing::LibraryTest {
 protected:
  // An old program's folder: old/RomDatenbank with db.json and a few files.
  fs::path make_old(const std::string& json) {
    fs::path old = root_ / "Old";
    fs::path data = old / "RomDatenbank";
    test::write_text(data / "db.json", json);
    test::write_text(data / "roms" / "1__Game.sfc", "ROM");
    // The tmp folder at the top is left behind, while covers/tmp has to arrive: what is skipped is
    // one particular folder, not each folder of that name.
    test::write_text(data / "tmp" / "leftover__test1.sfc", "tmp");
    test::write_text(data / "covers" / "tmp" / "deep.png", "deep");
    return old;
  }
  // An emulator path that is absolute on the system the test runs on: on Windows with the
  // drive, as one without a drive is not absolute there.
  static std::string absolute_emulator() {
    return utf8_from_path(fs::absolute(path_from_utf8("/opt/emus/x.exe")));
  }
  // Gives the same text on each call, so a test can compare the old db.json with a second call to
  // show that the import did not write to it.
  static std::string old_json() {
    Database db;
    db.next_id = 3;
    Rom r;
    r.id = 1;
    r.name = "Game";
    r.file = "1__Game.sfc";
    r.hacks.push_back(testing::hack_record(2, "Loose", "2__Loose.ips"));  // loose legacy hack
    db.roms.push_back(r);
    Emulator rel, abs;
    rel.id = 10;
    rel.path = "Emus/superemu.exe";
    abs.id = 11;
    abs.path = absolute_emulator();
    db.emulators = {rel, abs};
    // The old flag has to land in the object that holds "darstellung", so it goes right before the
    // last occurrence of that key. Replacing zero characters is a plain insertion. If the key were
    // absent, rfind would give npos and replace would throw, so the test could not go on with a
    // wrong text.
    std::string text = database_to_json(db);
    // The legacy theme flag of older files.
    text.replace(text.rfind("\"darstellung\""), 0, "\"dark_mode\": true, ");
    return text;
  }
};

TEST_F(Takeover, CopiesTheOldFolderAndMigratesItsDatabase) {
  fs::path old = make_old(old_json());
  // A file that is already in the data folder must survive: the import adds to the folder and does
  // not replace it.
  test::write_text(paths_.data_dir / "mine.txt", "stays");
  auto n = import_legacy_folder(0, 0, paths_, old);
  ASSERT_TRUE(n) << n.error();
  // The old database holds one ROM and two emulators, so 1 cannot be a count of emulators.
  EXPECT_EQ(*n, 1u);
  EXPECT_EQ(read_text(paths_.roms_dir / "1__Game.sfc"), "ROM");
  EXPECT_EQ(read_text(paths_.covers_dir / "tmp" / "deep.png"), "deep");
  EXPECT_FALSE(fs::exists(paths_.tmp_dir / "leftover__test1.sfc"));
  EXPECT_EQ(read_text(paths_.data_dir / "mine.txt"), "stays");
  EXPECT_EQ(read_text(old / "RomDatenbank" / "db.json"), old_json());  // only read

  auto db = parse_database(*read_file(paths_.db_json));
  ASSERT_TRUE(db);
  ASSERT_EQ(db->emulators.size(), 2u);
  // A relative emulator path is resolved against the old program's folder, the parent of
  // RomDatenbank: Emus/superemu.exe becomes Old/Emus/superemu.exe below root_. An absolute one is
  // kept.
  EXPECT_EQ(db->emulators[0].path, utf8_from_path(old / "Emus/superemu.exe"));
  EXPECT_EQ(db->emulators[1].path, absolute_emulator());
  // The old flag dark_mode: true decides the theme even though the text also carries a
  // "darstellung" key.
  EXPECT_EQ(db->settings.darstellung, "dunkel");
  // The loose hack ends up in a set of its own, and the ROM's direct list is empty afterwards.
  ASSERT_EQ(db->roms[0].hack_sets.size(), 1u);
  EXPECT_EQ(db->roms[0].hack_sets[0].hacks.size(), 1u);
  EXPECT_TRUE(db->roms[0].hacks.empty());
}

TEST_F(Takeover, ChosenFolderOrItsDataFolderAndTheTopDbFirst) {
  fs::path old = make_old(old_json());
  auto a = import_legacy_folder(0, 0, paths_, old / "RomDatenbank");
  ASSERT_TRUE(a) << a.error();
  std::string via_data = read_text(paths_.db_json);
  // The second import runs over the result of the first. It is accepted because emptiness is
  // judged by the two counts passed in, not by the db.json already on disk.
  auto b = import_legacy_folder(0, 0, paths_, old);
  ASSERT_TRUE(b);
  EXPECT_EQ(read_text(paths_.db_json), via_data);

  // A db.json right in the chosen folder wins over its RomDatenbank.
  test::write_text(old / "db.json", "{}");
  auto c = import_legacy_folder(0, 0, paths_, old);
  ASSERT_TRUE(c);
  // The count tells which database was read: "{}" holds no ROM and gives 0, where the one in
  // RomDatenbank would give 1.
  EXPECT_EQ(*c, 0u);
}

TEST_F(Takeover, RefusalsLeaveEverythingAsItWas) {
  fs::path old = make_old(old_json());
  fs::path broken = root_ / "Broken";
  test::write_text(broken / "db.json", "{ not json");
  test::write_text(paths_.data_dir / "keep.txt", "k");
  // roms and emus are what the current library is said to hold; a single entry of either kind is
  // enough for a refusal.
  struct Case {
    std::string what;
    size_t roms, emus;
    fs::path chosen;
    std::string error;
  } cases[] = {
      {"one emulator", 0, 1, old,
       "Importing only works into an empty library. Otherwise use “Restore backup”."},
      {"one rom", 1, 0, old,
       "Importing only works into an empty library. Otherwise use “Restore backup”."},
      {"no database", 0, 0, src_,
       "This folder contains no Orvel or Quillmend database (RomDatenbank/db.json)."},
      {"own folder without db", 0, 0, root_,
       "This folder contains no Orvel or Quillmend database (RomDatenbank/db.json)."},
      {"damaged", 0, 0, broken, "The old database is damaged – nothing was imported."},
  };
  for (const Case& c : cases) {
    auto r = import_legacy_folder(c.roms, c.emus, paths_, c.chosen);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
    // This ROM exists only in the old folder, so finding it here would mean that copying began
    // before the refusal.
    EXPECT_FALSE(fs::exists(paths_.roms_dir / "1__Game.sfc")) << c.what;
  }
  // Written only now, because the case "own folder without db" above needs root_ to hold no
  // database. From here on, both root_ and the data folder lead to the library's own db.json.
  test::write_text(paths_.db_json, "{}");
  for (const fs::path& own : {root_, paths_.data_dir}) {
    auto r = import_legacy_folder(0, 0, paths_, own);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "This already is Orvel’s own data folder.");
  }
  EXPECT_EQ(read_text(paths_.db_json), "{}");
}

TEST_F(Takeover, RefusesAnOldFolderThatHoldsTheCurrentOne) {
  // The current data folder lies inside the chosen one: copying would copy into itself.
  test::write_text(root_ / "db.json", "{}");
  // The db.json directly in root_ makes root_ itself the folder to copy from, unlike the refusal
  // above where the database was found in the data folder.
  auto r = import_legacy_folder(0, 0, paths_, root_);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Orvel’s own data folder lies inside this folder – nothing was imported.");
  EXPECT_FALSE(fs::exists(paths_.data_dir / "RomDatenbank"));
  EXPECT_FALSE(fs::exists(paths_.data_dir / "db.json"));
}

TEST_F(Takeover, CopyLeavesOutLinksAndTheSkippedFolder) {
  fs::path from = root_ / "from";
  test::write_text(from / "a.txt", "a");
  test::write_text(from / "sub" / "b.txt", "b");
  test::write_text(from / "skip" / "c.txt", "c");
  test::Links links;
  // Wine cannot show a link to a file (see links.h): there only the folder link is left out.
  links.file(from / "a.txt", from / "file-link");
  // The link points back to the folder being copied, so a copy that followed it would descend into
  // itself again and again.
  ASSERT_TRUE(links.folder(from, from / "sub" / "loop"));
  // Neither "to" nor "to/deeper" exists yet; the copy has to create the whole target path.
  ASSERT_TRUE(copy_dir_recursive(from, root_ / "to" / "deeper", from / "skip"));
  EXPECT_EQ(read_text(root_ / "to/deeper/a.txt"), "a");
  EXPECT_EQ(read_text(root_ / "to/deeper/sub/b.txt"), "b");
  EXPECT_FALSE(fs::exists(root_ / "to/deeper/skip"));
  EXPECT_FALSE(fs::exists(root_ / "to/deeper/file-link"));
  EXPECT_FALSE(fs::exists(root_ / "to/deeper/sub/loop"));
  // A missing source is a failure, not an empty copy that succeeded.
  EXPECT_FALSE(copy_dir_recursive(root_ / "missing", root_ / "to2", {}));
}

}  // namespace
}  // namespace orvel

namespace orvel {
namespace {

// With someone listening, the copy takes its reporting path (large files a MiB at a time) and
// must come out the same.
TEST_F(Takeover, ReportedCopyCountsWhatItCopiesAndEndsAtTheTotal) {
  fs::path from = root_ / "from";
  // 5 << 20 is 5,242,880 bytes, so at one MiB a time this file alone takes five reads.
  const std::string big(5 << 20, 'B');
  test::write_text(from / "roms" / "1__Big.bin", big);
  test::write_text(from / "a.txt", "a");
  test::write_text(from / "skip" / "c.txt", "c");
  test::Links links;
  links.file(from / "a.txt", from / "file-link");  // not where Wine cannot show it (links.h)
  ASSERT_TRUE(links.folder(from / "roms", from / "folder-link"));
  std::vector<ProgressStep> steps;
  std::vector<std::string> items;
  ASSERT_TRUE(copy_dir_recursive(from, root_ / "to", from / "skip", [&](const ProgressStep& s) {
    steps.push_back(s);
    // The names are copied into strings during the callback, and the check at the end uses these
    // copies instead of the item kept in steps.
    items.emplace_back(s.item);
  }));
  EXPECT_EQ(read_text(root_ / "to/roms/1__Big.bin"), big);
  EXPECT_EQ(read_text(root_ / "to/a.txt"), "a");
  EXPECT_FALSE(fs::exists(root_ / "to/skip"));
  EXPECT_FALSE(fs::exists(root_ / "to/file-link"));
  EXPECT_FALSE(fs::exists(root_ / "to/folder-link"));
  ASSERT_GT(steps.size(), 5u);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i].done, steps[i - 1].done) << i;
  // 5,242,880 bytes plus the one byte of a.txt make 5,242,881. The skipped folder and the links
  // must not count, or done would never reach the total.
  EXPECT_EQ(steps.back().total, big.size() + 1);
  EXPECT_EQ(steps.back().done, steps.back().total);
  EXPECT_EQ(steps.back().item_count, 2u);
  // Named below the old folder, with the system's separator.
  const std::string big_item = utf8_from_path(fs::path("roms") / "1__Big.bin");
  EXPECT_NE(std::find(items.begin(), items.end(), big_item), items.end());
}

}  // namespace
}  // namespace orvel
