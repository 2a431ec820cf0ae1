// Hack, hack-set, save and attachment requests through the dispatcher.
#include <gtest/gtest.h>

#include "app/handlers/handlers_fixture.h"
#include "core/utf8path.h"
#include "library/patch_builders.h"

namespace orvel::testing {
namespace {

class LibraryActions : public HandlersTest {
 protected:
  // googletest calls only the override, so the base SetUp has to be called here. It runs first
  // because the ROM is then added to what the fixture has prepared.
  void SetUp() override {
    HandlersTest::SetUp();
    rom_id = add_rom("Zelda (USA)", System::Snes, std::string(1024, 'x')).id;
    set_id = rom().active_set;
  }
  // Writes an IPS patch with a single edit, "AB" at offset 0, and returns its path ready for
  // platform_.choose(). Offset 0 lies inside the 1024-byte ROM, so the patch fits it.
  fs::path patch_file(const std::string& name) {
    return put(src_ / path_from_utf8(name), make_ips({Edit{0, bytes_of("AB")}}));
  }
  // Looks the set up again on each call, so no reference has to survive a request that changes the
  // library. The result is dereferenced unchecked: the set set_id must still exist, so don't call
  // this after deleting it.
  const HackSet& set() { return *find_hack_set(rom(), set_id); }
  uint64_t rom_id = 0, set_id = 0;
};

TEST_F(LibraryActions, AddHacksCountsTheFilesThatWereAdded) {
  // The missing file comes first, so a count of 1 also shows that a failure does not stop the
  // files after it.
  platform_.choose({src_ / "missing.ips", patch_file("b.ips")});
  run(Action::AddHacks{.rom_id = rom_id, .set_id = set_id});
  ASSERT_EQ(platform_.requests.size(), 1u);
  EXPECT_EQ(platform_.requests[0].kind, DialogKind::OpenFiles);
  // Patches only: no all-files choice.
  EXPECT_EQ(
      platform_.requests[0].filters,
      (std::vector<FileFilter>{{"Patches", {"ips", "bps", "ups", "ppf", "xdelta", "vcdiff"}}}));
  // One of the two files failed, yet the count is reported as a success: a single added hack is
  // enough to drop the error.
  EXPECT_EQ(app_.status, "1 hack(s) added.");
  EXPECT_FALSE(app_.status_is_error);
  ASSERT_EQ(set().hacks.size(), 1u);
  // The hack takes its name from the file, "b.ips" without the extension.
  EXPECT_EQ(set().hacks[0].name, "b");

  // Every file failing leaves the last error.
  platform_.choose({src_ / "missing1.ips", src_ / "missing2.ips"});
  run(Action::AddHacks{.rom_id = rom_id, .set_id = set_id});
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_TRUE(app_.status.starts_with("File not readable: ")) << app_.status;
}

// Each request in the table either drops the shown result CRC or leaves it. The ROM, set and hack
// are real, so those requests take effect; only hack id 999 names nothing, and hiding it still
// clears the CRC.
TEST_F(LibraryActions, WhichRequestsClearTheResultCrc) {
  platform_.choose({patch_file("a.ips")});
  run(Action::AddHacks{.rom_id = rom_id, .set_id = set_id});
  uint64_t hack = set().hacks.at(0).id;
  auto crc = std::make_pair(rom_id, std::string("12345678"));

  struct Case {
    Action action;
    bool clears;
  };
  // The rows run in order on the same library. Those that need set_id come before its deletion,
  // and AddHackSet comes before DeleteHackSet so that the ROM still has a set afterwards.
  const Case cases[] = {
      {Action::SetHackEnabled{
           .rom_id = rom_id, .set_id = set_id, .hack_id = hack, .enabled = false},
       false},
      {Action::MoveHack{.rom_id = rom_id, .set_id = set_id, .hack_id = hack, .up = true}, false},
      {Action::ChangeHackLevel{.rom_id = rom_id, .set_id = set_id, .hack_id = hack, .step = 1},
       false},
      {Action::SetHackHidden{.rom_id = rom_id, .set_id = set_id, .hack_id = 999, .hidden = true},
       true},
      {Action::SelectHackSet{.rom_id = rom_id, .set_id = set_id}, true},
      {Action::AddHackSet{.rom_id = rom_id}, true},
      {Action::DeleteHackSet{.rom_id = rom_id, .set_id = set_id}, true},
  };
  for (const Case& c : cases) {
    // Set anew for each row, as a clearing request would otherwise leave nothing for the next one
    // to keep or clear.
    app_.result_crc = crc;
    run(c.action);
    // The index of the action is printed to tell which kind of request failed.
    EXPECT_EQ(app_.result_crc.has_value(), !c.clears) << c.action.index();
  }
  // A failed hack-set deletion (the library cannot be saved) keeps it.
  app_.result_crc = crc;
  // Saving stays broken from here on, so this has to be the last part of the test. The set to
  // delete is now rom().active_set, because the last row of the table removed set_id.
  break_saving();
  run(Action::DeleteHackSet{.rom_id = rom_id, .set_id = rom().active_set});
  EXPECT_TRUE(app_.result_crc);
  EXPECT_TRUE(app_.status_is_error);
}

// Choosing the set that is already active is no no-op: both open forms and the CRC go. The hack id
// 5 needs no real hack, since only its being cleared matters.
TEST_F(LibraryActions, SelectingTheActiveSetClosesTheEditForms) {
  app_.editing_hack = 5;
  app_.renaming_set = set_id;
  app_.result_crc = std::make_pair(rom_id, std::string("00000000"));
  run(Action::SelectHackSet{.rom_id = rom_id, .set_id = set_id});
  EXPECT_FALSE(app_.editing_hack);
  EXPECT_FALSE(app_.renaming_set);
  EXPECT_FALSE(app_.result_crc);
  // The test never sets this text itself, so it is the one from before the request: selecting a
  // set reports nothing.
  EXPECT_EQ(app_.status, "previous");
}

TEST_F(LibraryActions, ReportedHackAndSetTexts) {
  run(Action::AddHackSet{.rom_id = rom_id});
  EXPECT_EQ(app_.status, "New hack set created.");
  EXPECT_EQ(rom().hack_sets.size(), 2u);
  // A new set becomes the active one, so this deletes the set just created. set_id survives, which
  // the steps below rely on.
  run(Action::DeleteHackSet{.rom_id = rom_id, .set_id = rom().active_set});
  EXPECT_EQ(app_.status, "Hack set deleted.");

  platform_.choose({patch_file("a.ips")});
  run(Action::AddHacks{.rom_id = rom_id, .set_id = set_id});
  uint64_t hack = set().hacks.at(0).id;
  // The new version writes "CD" where the first patch wrote "AB", so the two files differ.
  platform_.choose({put(src_ / "v2.ips", make_ips({Edit{0, bytes_of("CD")}}))});
  run(Action::ReplaceHackVersion{.rom_id = rom_id, .set_id = set_id, .hack_id = hack});
  EXPECT_EQ(platform_.requests.back().kind, DialogKind::OpenFile);
  // One filter means that, as with adding hacks, there is no all-files choice.
  EXPECT_EQ(platform_.requests.back().filters.size(), 1u);
  EXPECT_EQ(app_.status, "Hack replaced with the new version.");
  // The id was taken before the replacement and still finds the hack: a new version keeps the id
  // of the old one.
  run(Action::DeleteHack{.rom_id = rom_id, .set_id = set_id, .hack_id = hack});
  EXPECT_EQ(app_.status, "Hack deleted.");
  EXPECT_TRUE(set().hacks.empty());
  // Comes last, since every later request that saves would fail too.
  break_saving();
  run(Action::AddHackSet{.rom_id = rom_id});
  EXPECT_TRUE(app_.status.starts_with("Saving failed: ")) << app_.status;
  EXPECT_TRUE(app_.status_is_error);
}

// Requests whose target does not exist are dropped without a message. The first names a missing
// hack in an existing ROM, the others a missing ROM.
TEST_F(LibraryActions, SilentRequestsLeaveTheStatusLine) {
  platform_.choose({patch_file("a.ips")});
  run(Action::AddHacks{.rom_id = rom_id, .set_id = set_id});
  // Replaces the text left by AddHacks with one that no request produces.
  set_status(app_, "kept", false);
  const Action silent[] = {
      Action::MoveHack{.rom_id = rom_id, .set_id = set_id, .hack_id = 999, .up = true},
      Action::ShowAllHacks{.rom_id = 999, .set_id = set_id},
      Action::RenameHackSet{.rom_id = 999, .set_id = set_id, .name = "x"},
      Action::RenameAttachment{.rom_id = 999, .attachment_id = 1, .name = "x"},
      Action::DeleteAttachment{.rom_id = 999, .attachment_id = 1},
      Action::UpdateSave{.rom_id = 999, .save_id = 1, .name = "n", .notes = "x"},
      Action::SetSaveKind{.rom_id = 999, .save_id = 1, .kind = SaveKind::State},
      Action::DeleteSave{.rom_id = 999, .save_id = 1},
  };
  // One check after the loop is enough: nothing in the list would put "kept" back once a request
  // had overwritten it.
  for (const Action& a : silent) run(a);
  EXPECT_EQ(app_.status, "kept");
  EXPECT_FALSE(app_.status_is_error);
}

TEST_F(LibraryActions, UpdateHackEditsInPlaceAndAlwaysSaves) {
  platform_.choose({patch_file("a.ips")});
  run(Action::AddHacks{.rom_id = rom_id, .set_id = set_id});
  uint64_t hack = set().hacks.at(0).id;
  run(Action::UpdateHack{
      .rom_id = rom_id, .set_id = set_id, .hack_id = hack, .name = " New ", .version = "1.1"});
  // The blanks around the name stay: this request does not trim, unlike SetCategory for ROMs.
  EXPECT_EQ(set().hacks[0].name, " New ");
  EXPECT_EQ(set().hacks[0].version, "1.1");
  // A hack id of another set is missing; the library is still saved, unchanged.
  fs::remove(app_.paths.db_json);
  run(Action::UpdateHack{
      .rom_id = rom_id, .set_id = set_id + 100, .hack_id = hack, .name = "X", .version = ""});
  EXPECT_EQ(set().hacks[0].name, " New ");
  auto loaded = load_database(app_.paths);
  EXPECT_EQ(loaded.db.roms, app_.db.roms);
}

TEST_F(LibraryActions, SavesFromFiles) {
  // The missing file stands between two good ones, so the count of 2 shows that the import goes on
  // after a failure.
  platform_.choose({put(src_ / "Zelda.srm", "S1"), src_ / "gone.srm", put(src_ / "z.state", "S2")});
  run(Action::AddSaves{.rom_id = rom_id});
  EXPECT_EQ(platform_.requests[0].filters.size(), 2u);
  EXPECT_EQ(platform_.requests[0].filters[0].name, "Saves");
  // Saves may have other extensions, so here, unlike for patches, all files can be chosen as well.
  EXPECT_EQ(platform_.requests[0].filters[1], (FileFilter{"All files", {"*"}}));
  EXPECT_EQ(app_.status, "2 save(s) added.");
  ASSERT_EQ(rom().saves.size(), 2u);

  uint64_t save = rom().saves[0].id;
  platform_.choose({put(src_ / "new.srm", "S3")});
  run(Action::ReplaceSave{.rom_id = rom_id, .save_id = save});
  EXPECT_EQ(app_.status, "Save replaced.");
  // The file name is read after the request, so the check holds whether or not the replacement is
  // stored under the old name. The save is still found by its old id in the update below.
  EXPECT_EQ(read_text(app_.paths.saves_dir / rom().saves[0].file), "S3");

  run(Action::UpdateSave{.rom_id = rom_id, .save_id = save, .name = "Renamed", .notes = "n"});
  EXPECT_EQ(rom().saves[0].name, "Renamed");
  EXPECT_EQ(rom().saves[0].notes, "n");
}

TEST_F(LibraryActions, SavesFromAFolder) {
  struct Case {
    std::vector<std::string> files;
    std::string status;
    bool error;
  };
  // For the ROM "Zelda (USA)", "Zelda (Europe).srm" and "Zelda.sav" match because the region in
  // brackets does not count, while "Mario.srm" does not: 2 imported. In the second row
  // "readme.txt" is no save file, so only 1 is checked. Finding nothing and matching nothing are
  // both errors, each with its own text.
  const Case cases[] = {
      {{}, "No save files found in the folder.", true},
      {{"Other Game.srm", "readme.txt"},
       "Checked 1 save file(s), but none matched the ROM name.",
       true},
      {{"Zelda (Europe).srm", "Zelda.sav", "Mario.srm"}, "Imported 2 matching save(s).", false},
  };
  int k = 0;
  for (const Case& c : cases) {
    // Each row gets its own folder, saves0 to saves2, so files of one row are not counted in the
    // next.
    fs::path folder = src_ / ("saves" + std::to_string(k++));
    fs::create_directories(folder);
    for (const std::string& f : c.files) put(folder / f, "data");
    platform_.choose({folder});
    run(Action::ImportSavesFromFolder{.rom_id = rom_id});
    EXPECT_EQ(platform_.requests.back().kind, DialogKind::PickFolder);
    EXPECT_EQ(app_.status, c.status);
    EXPECT_EQ(app_.status_is_error, c.error);
  }
  lang_english = false;
  // saves0 belongs to the first row and is still empty, so the same message comes up again, now in
  // German.
  platform_.choose({src_ / "saves0"});
  run(Action::ImportSavesFromFolder{.rom_id = rom_id});
  EXPECT_EQ(app_.status, "Keine Spielstand-Dateien im Ordner gefunden.");
}

TEST_F(LibraryActions, Attachments) {
  platform_.choose({put(src_ / "manual.pdf", "PDF"), put(src_ / "map.png", "PNG")});
  run(Action::AttachFiles{.rom_id = rom_id});
  EXPECT_EQ(platform_.requests[0].filters, (std::vector<FileFilter>{{"All files", {"*"}}}));
  EXPECT_EQ(app_.status, "2 file(s) attached.");
  ASSERT_EQ(rom().attachments.size(), 2u);
  // A reference into the list, valid only while no attachment is added or removed. Its last use is
  // to build the delete request at the end.
  const Attachment& a = rom().attachments[0];

  set_status(app_, "kept", false);
  run(Action::OpenAttachment{.rom_id = rom_id, .attachment_id = a.id});
  EXPECT_EQ(platform_.opened,
            (std::vector<std::string>{(app_.paths.attachments_dir / a.file).string()}));
  // Opening a file successfully says nothing; only failures reach the status line.
  EXPECT_EQ(app_.status, "kept");

  // The fake desktop now refuses, and its reason is appended to the message.
  platform_.open_error = "no handler";
  run(Action::OpenAttachment{.rom_id = rom_id, .attachment_id = a.id});
  EXPECT_EQ(app_.status, "Could not open the file: no handler");
  EXPECT_TRUE(app_.status_is_error);

  // A stored file that is gone is reported without asking the desktop.
  platform_.open_error.reset();
  fs::remove(app_.paths.attachments_dir / a.file);
  run(Action::OpenAttachment{.rom_id = rom_id, .attachment_id = a.id});
  EXPECT_EQ(app_.status, "Could not open the file: No such file or directory");
  // The two attempts are the successful one and the refused one, which is recorded too. The third
  // request stopped at the missing file and never got here.
  EXPECT_EQ(platform_.opened.size(), 2u);

  // Clears away the error from above, so that a silent request can be told from one that repeats
  // it.
  set_status(app_, "kept", false);
  run(Action::OpenAttachment{.rom_id = rom_id, .attachment_id = 999});
  EXPECT_EQ(app_.status, "kept");

  run(Action::RenameAttachment{.rom_id = rom_id, .attachment_id = a.id, .name = "Manual"});
  EXPECT_EQ(rom().attachments[0].name, "Manual");
  run(Action::DeleteAttachment{.rom_id = rom_id, .attachment_id = a.id});
  EXPECT_EQ(rom().attachments.size(), 1u);
}

}  // namespace
}  // namespace orvel::testing
