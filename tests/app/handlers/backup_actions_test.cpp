// Backup, restore and takeover requests through the dispatcher.
#include <gtest/gtest.h>

#include "app/handlers/handlers_fixture.h"
#include "core/utf8path.h"
#include "library/restore.h"

namespace orvel::testing {
namespace {

// Starts each test with one Super Nintendo ROM of 1024 bytes. db.json is written last, so disk and
// memory agree before the first action.
class BackupActions : public HandlersTest {
 protected:
  void SetUp() override {
    HandlersTest::SetUp();
    add_rom("Secret of Mana", System::Snes, std::string(1024, 'm'), "1__mana.sfc");
    ASSERT_TRUE(save_database(app_.paths.db_json, app_.db));
  }
};

TEST_F(BackupActions, ProposedNames) {
  struct Case {
    bool english, full;
    const char* name;
  };
  const Case cases[] = {
      {false, true, "Orvel-Backup-vollständig.zip"},
      {false, false, "Orvel-Backup-schlank.zip"},
      {true, true, "Orvel-backup-full.zip"},
      {true, false, "Orvel-backup-slim.zip"},
  };
  for (const Case& c : cases) {
    lang_english = c.english;
    // The dialog is cancelled, because only the request made to it is checked; no archive is
    // needed for that.
    platform_.cancel();
    run(Action::CreateBackup{.full = c.full});
    EXPECT_EQ(platform_.requests.back().kind, DialogKind::SaveFile);
    EXPECT_EQ(platform_.requests.back().proposed_name, c.name);
    EXPECT_EQ(platform_.requests.back().filters.at(0).extensions,
              (std::vector<std::string>{"zip"}));
  }
}

TEST_F(BackupActions, BackupPickConfirmReload) {
  platform_.choose({out_ / "b.zip"});
  run(Action::CreateBackup{.full = false});
  EXPECT_EQ(app_.status, "Backup created.");
  EXPECT_FALSE(app_.status_is_error);
  EXPECT_TRUE(fs::is_regular_file(out_ / "b.zip"));
  // After a backup the folder that holds the archive is opened, not the archive itself.
  EXPECT_EQ(platform_.opened, (std::vector<std::string>{utf8_from_path(out_)}));

  // The library changes after the backup: the ROM goes, notes are pending.
  Database backed_up = app_.db;
  // The ROM goes from the disk, from memory and from db.json, so whatever comes back later can
  // only come from the archive.
  fs::remove(app_.paths.roms_dir / "1__mana.sfc");
  app_.db.roms.clear();
  ASSERT_TRUE(save_database(app_.paths.db_json, app_.db));

  platform_.choose({out_ / "b.zip"});
  // A marker text: picking an archive only notes its path, and both the status and the library
  // stay as they are until the confirmation.
  set_status(app_, "kept", false);
  run(Action::PickRestoreZip{});
  EXPECT_EQ(platform_.requests.back().kind, DialogKind::OpenFile);
  EXPECT_EQ(app_.pending_restore, out_ / "b.zip");
  EXPECT_EQ(app_.status, "kept");
  EXPECT_TRUE(app_.db.roms.empty());

  app_.notes_dirty = true;  // pending notes are stored before the restore
  // Dirty notes without a ROM to put them in: the flag has to be cleared all the same and must not
  // hold up the restore.
  app_.notes_rom = std::nullopt;
  run(Action::ConfirmRestore{});
  EXPECT_FALSE(app_.notes_dirty);
  EXPECT_FALSE(app_.pending_restore);
  EXPECT_EQ(app_.status,
            "Backup restored. The previous state is kept as db.vor-wiederherstellung.json in the "
            "data folder.");
  EXPECT_FALSE(app_.status_is_error);
  EXPECT_EQ(app_.db.roms, backed_up.roms);
  // The slim backup carries the ROM file too: all 1024 bytes are back, not just the entry in the
  // database.
  EXPECT_EQ(read_text(app_.paths.roms_dir / "1__mana.sfc"), std::string(1024, 'm'));
  EXPECT_TRUE(fs::exists(app_.paths.data_dir / RESTORE_SAFETY_COPY));
}

TEST_F(BackupActions, ConfirmWithoutAPendingArchiveDoesNothing) {
  app_.notes_dirty = true;
  app_.notes_rom = rom().id;
  app_.notes_buf = "pending notes";
  // Taken after the notes are set up, so the comparison covers the action alone. The notes must
  // still be pending afterwards, which means the missing archive has to be noticed before any
  // notes are stored.
  Snapshot before = snapshot();
  run(Action::ConfirmRestore{});
  EXPECT_TRUE(snapshot() == before);
  EXPECT_TRUE(app_.notes_dirty);
}

TEST_F(BackupActions, AFailedRestoreWritesTheLibraryInMemoryBack) {
  // db.json on disk no longer matches memory (as after a restore that stopped half-way).
  put(app_.paths.db_json, "{\"next_id\": 99}");
  // Begins with the letters of a zip file but is none, so the restore fails when it reads the
  // archive.
  app_.pending_restore = put(out_ / "not-a-backup.zip", "PK but not really");
  run(Action::ConfirmRestore{});
  EXPECT_TRUE(app_.status.starts_with("Restore failed: ")) << app_.status;
  EXPECT_TRUE(app_.status_is_error);
  // The path is dropped on failure as well; another try needs a new pick.
  EXPECT_FALSE(app_.pending_restore);
  auto on_disk = load_database(app_.paths);
  EXPECT_FALSE(on_disk.warning);
  EXPECT_EQ(on_disk.db.roms, app_.db.roms);
  // The 99 put on disk above marks the stale file. Reading back the value from memory proves that
  // the failed restore wrote db.json again.
  EXPECT_EQ(on_disk.db.next_id, app_.db.next_id);
}

TEST_F(BackupActions, CancelRestoreAndAFailedBackup) {
  app_.pending_restore = out_ / "x.zip";
  run(Action::CancelRestore{});
  EXPECT_FALSE(app_.pending_restore);

  // The parent folders do not exist and the backup does not create them, so writing fails. No
  // folder may be opened then, in contrast to a backup that worked.
  platform_.choose({out_ / "missing" / "folder" / "b.zip"});
  run(Action::CreateBackup{.full = true});
  EXPECT_TRUE(app_.status.starts_with("Backup failed: ")) << app_.status;
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_TRUE(platform_.opened.empty());
}

TEST_F(BackupActions, TakeoverOfAnOlderFolder) {
  // An older data folder with one ROM.
  DataPaths old = make_data_paths(src_ / "Old" / "RomDatenbank");
  Database old_db;
  Rom r;
  r.id = 1;
  r.name = "Old Game";
  r.file = "1__old.sfc";
  r.hack_sets.push_back(HackSet{.id = 2, .name = {}, .hacks = {}});
  r.active_set = 2;
  old_db.roms.push_back(r);
  old_db.next_id = 2;
  fs::create_directories(old.roms_dir);
  put(old.roms_dir / "1__old.sfc", "old rom");
  ASSERT_TRUE(save_database(old.db_json, old_db));

  // Only into an empty library.
  platform_.choose({src_ / "Old"});
  // The folder picked is "Old", while the data lies one level below in "RomDatenbank"; the
  // takeover has to find it there. This first try must be refused, as the library still holds
  // "Secret of Mana".
  run(Action::ImportLegacyFolder{});
  EXPECT_EQ(platform_.requests.back().kind, DialogKind::PickFolder);
  EXPECT_EQ(platform_.requests.back().title, "Choose the old Quillmend or Orvel folder");
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_EQ(app_.db.roms.at(0).name, "Secret of Mana");

  app_.db = Database{};
  // The library is emptied on disk as well as in memory, so that the two agree when the second try
  // starts.
  ASSERT_TRUE(save_database(app_.paths.db_json, app_.db));
  platform_.choose({src_ / "Old"});
  run(Action::ImportLegacyFolder{});
  EXPECT_EQ(app_.status, "1 ROM(s) imported.");
  EXPECT_FALSE(app_.status_is_error);
  ASSERT_EQ(app_.db.roms.size(), 1u);
  EXPECT_EQ(app_.db.roms[0].name, "Old Game");
}

TEST_F(BackupActions, AFailedTakeoverWritesTheLibraryInMemoryBack) {
  app_.db = Database{};
  ASSERT_TRUE(save_database(app_.paths.db_json, app_.db));
  // An old folder whose copy stops at a file that cannot replace a folder of the same name.
  // Whether its db.json has been copied by then depends on the order the folder lists its
  // entries in; either way disk and memory must agree afterwards.
  fs::path old = src_ / "Old" / "RomDatenbank";
  Database old_db;
  Rom r;
  r.id = 1;
  r.name = "Old Game";
  old_db.roms.push_back(r);
  old_db.next_id = 1;
  fs::create_directories(old);
  ASSERT_TRUE(save_database(old / "db.json", old_db));
  // The target already has a folder "d" with something in it, and the old library has a file "d".
  // A file cannot be copied over a folder, so the takeover stops there.
  fs::create_directories(app_.paths.data_dir / "d" / "keep");
  put(old / "d", "a file where a folder is");
  platform_.choose({src_ / "Old"});
  run(Action::ImportLegacyFolder{});
  EXPECT_TRUE(app_.status.starts_with("Copying failed: ")) << app_.status;
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_TRUE(app_.db.roms.empty());
  // Loads from disk again: if "Old Game" had stayed in a copied db.json, it would turn up at the
  // next load although the takeover was reported as failed.
  EXPECT_TRUE(load_database(app_.paths).db.roms.empty());
}

}  // namespace
}  // namespace orvel::testing
