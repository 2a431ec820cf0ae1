// Every request of these handlers that opens a dialog: its kind and file types, and that a
// cancelled dialog changes nothing and reports nothing.
#include <gtest/gtest.h>

#include "app/handlers/handlers_fixture.h"
#include "library/patch_builders.h"

namespace orvel::testing {
namespace {

// Its own suite name for the handler fixture; nothing is added to it.
class DialogCancel : public HandlersTest {};

// Each case is run once with a cancelled dialog and compared with the state before the loop. The
// cases therefore share one library, and a change left by one case would also fail the later ones.
TEST_F(DialogCancel, EveryDialogOfferedAndCancelled) {
  // The ROM, hack, save and emulator exist so that the ids in the table name real records and the
  // actions get as far as their dialog.
  Rom& r = add_rom("Game", System::Snes, std::string(1024, 'x'));
  Hack& h = add_hack(r, "One", make_ips({Edit{0, bytes_of("A")}}));
  SaveGame& s = add_save(r, "g.srm", "S");
  Emulator e;
  e.id = draw_id(app_.db);
  e.name = "Emu";
  app_.db.emulators.push_back(e);
  // Saved before the snapshot, so db.json exists and agrees with memory when the first case runs.
  ASSERT_TRUE(save_database(app_.paths.db_json, app_.db));
  // Plain ids are copied out because the actions refer to records by id, not by reference.
  uint64_t rom = r.id, set = r.active_set, hack = h.id, save = s.id;

  struct Case {
    Action action;
    DialogKind kind;
    std::vector<std::string> filters;  // display names, in order
  };
  // An empty filter list is expected for the two folder pickers and for ExportSave, whose dialog
  // offers no file types.
  const Case cases[] = {
      {Action::AddHacks{.rom_id = rom, .set_id = set}, DialogKind::OpenFiles, {"Patches"}},
      {Action::ReplaceHackVersion{.rom_id = rom, .set_id = set, .hack_id = hack},
       DialogKind::OpenFile,
       {"Patches"}},
      {Action::AttachFiles{.rom_id = rom}, DialogKind::OpenFiles, {"All files"}},
      {Action::AddSaves{.rom_id = rom}, DialogKind::OpenFiles, {"Saves", "All files"}},
      {Action::ImportSavesFromFolder{.rom_id = rom}, DialogKind::PickFolder, {}},
      {Action::ReplaceSave{.rom_id = rom, .save_id = save},
       DialogKind::OpenFile,
       {"Saves", "All files"}},
      {Action::ExportOriginalRom{.rom_id = rom}, DialogKind::SaveFile, {"SNES-ROM"}},
      {Action::ExportPatchedRom{.rom_id = rom, .set_id = set}, DialogKind::SaveFile, {"SNES-ROM"}},
      {Action::ExportHackFile{.rom_id = rom, .set_id = set, .hack_id = hack},
       DialogKind::SaveFile,
       {"Patch"}},
      {Action::ExportSave{.rom_id = rom, .save_id = save}, DialogKind::SaveFile, {}},
      {Action::SetCoverFromFile{.rom_id = rom}, DialogKind::OpenFile, {"Images"}},
      {Action::AddEmulator{.system = System::Snes},
       DialogKind::OpenFile,
       {"Programs", "All files"}},
      {Action::RelinkEmulator{.emulator_id = e.id},
       DialogKind::OpenFile,
       {"Programs", "All files"}},
      {Action::SetEmulatorIconFromImage{.emulator_id = e.id},
       DialogKind::OpenFile,
       {"Images", "All files"}},
      {Action::CreateBackup{.full = true}, DialogKind::SaveFile, {"ZIP archive"}},
      {Action::PickRestoreZip{}, DialogKind::OpenFile, {"ZIP archive"}},
      {Action::ImportLegacyFolder{}, DialogKind::PickFolder, {}},
  };
  app_.result_crc = std::make_pair(rom, std::string("ABCDEF01"));
  // Taken after all setup is complete, since any later preparation would look like a change made
  // by a case.
  Snapshot before = snapshot();
  for (const Case& c : cases) {
    // Counting before the run shows that exactly one dialog was opened. The ASSERT also has to
    // pass before back() may be read as the request of this case.
    size_t n = platform_.requests.size();
    platform_.cancel();
    run(c.action);
    ASSERT_EQ(platform_.requests.size(), n + 1) << c.action.index();
    const DialogRequest& req = platform_.requests.back();
    EXPECT_EQ(req.kind, c.kind) << c.action.index();
    std::vector<std::string> names;
    // Only the display names and their order are compared here, not the extensions.
    for (const FileFilter& f : req.filters) names.push_back(f.name);
    EXPECT_EQ(names, c.filters) << c.action.index();
    EXPECT_TRUE(snapshot() == before) << c.action.index();
  }
  // Checked once for all cases, as both lists only collect what the actions asked the desktop to
  // do.
  EXPECT_TRUE(platform_.opened.empty());
  EXPECT_TRUE(platform_.clipboard.empty());
}

}  // namespace
}  // namespace orvel::testing
