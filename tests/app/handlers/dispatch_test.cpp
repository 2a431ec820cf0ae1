/*
 * Runs actions through dispatch_action against an App on a temporary folder and checks what they
 * leave in memory, in db.json, in the status line and in the scripted desktop. The first tests
 * need no App: they call the list helpers, check handlers at compile time and compare the dialog
 * table with its expected rows. The Dispatcher tests set app_ up by hand, send actions with run(),
 * then read app_ for the live state and stored() for what reached the disk. Several use the
 * presence of db.json as the sign of a save, so the order of running, checking and deleting that
 * file matters.
 */
#include "app/handlers/dispatch.h"

#include <gtest/gtest.h>

#include "app/handlers/dispatch_fixture.h"
#include "app/handlers/handlers.h"
#include "core/utf8path.h"
#include "ui/style.h"

namespace orvel::testing {
namespace {

TEST(DispatchLists, IgnoreCaseHelpers) {
  // "RPG" and "rpg" differ only in case, "Ärger" starts with a letter outside ASCII, and "hACK!"
  // is one character longer than "Hack", so a match on the beginning alone would show up.
  std::vector<std::string> list = {"RPG", "Hack", "rpg", "Ärger", "hACK!"};
  EXPECT_TRUE(contains_ignore_case(list, "hack"));
  EXPECT_FALSE(contains_ignore_case(list, "hack "));  // lengths must match
  EXPECT_FALSE(contains_ignore_case(list, "ärger"));  // only ASCII letters fold
  EXPECT_EQ(position_ignore_case(list, "rPg"), 0u);
  EXPECT_EQ(position_ignore_case(list, "nothing"), std::nullopt);
  // Removes every match, not just the first: "RPG" and "rpg" both go, which leaves three of the
  // five entries in their old order.
  remove_name_ignore_case(list, "RPG");
  EXPECT_EQ(list, (std::vector<std::string>{"Hack", "Ärger", "hACK!"}));
  // Hands back the removed entry and closes the gap: index 1 of the three is "Ärger", and "hACK!"
  // moves up from 2 to 1.
  EXPECT_EQ(remove_at(list, 1), "Ärger");
  EXPECT_EQ(list, (std::vector<std::string>{"Hack", "hACK!"}));
}

// The lookup goes by id, not by position: id 7 sits at index 1. Id 4 lies between the two stored
// ids and must give nothing rather than a neighbour.
TEST(DispatchLists, FindSave) {
  std::vector<SaveGame> saves(2);
  saves[0].id = 3;
  saves[0].name = "a";
  saves[1].id = 7;
  saves[1].name = "b";
  EXPECT_EQ(find_save(7, saves)->name, "b");
  EXPECT_EQ(find_save(4, saves), std::nullopt);
}

// The checks are static_asserts, so an action that loses its handler stops the build; nothing is
// left to fail at run time.
TEST(Dispatch, EveryVariantOfTheseHandlersIsServed) {
  // The fallback serves only variants handled nowhere yet.
  static_assert(HasHandler<Action::ImportPaths>);
  static_assert(HasHandler<Action::ToggleTheme>);
  static_assert(HasHandler<Action::LinkRoms>);
  static_assert(HasHandler<Action::RemoveDatCollection>);
}

}  // namespace
}  // namespace orvel::testing

namespace orvel::testing {
namespace {

using Exts = std::vector<std::string>;

// Written without a leading dot. Both ROM filters below share this list, so an extension added
// here is expected in the import, link and relink dialogs alike.
const Exts ROM_EXTS = {"sfc", "smc", "swc",  "fig", "z64", "v64", "n64", "u64", "nes",
                       "fds", "unf", "unif", "gb",  "gbc", "sgb", "gba", "agb", "md",
                       "gen", "smd", "68k",  "sms", "gg",  "sg",  "nds", "srl", "dsi",
                       "ids", "cue", "cso",  "iso", "img", "pbp", "bin", "rom"};

// The dialog of every action that opens one, as the user sees it in German.
TEST(DialogTable, EveryActionOpensItsDialog) {
  // The same extensions under two labels: importing and linking offer ROMs of all systems,
  // relinking a single entry says just "ROMs". The German names need lang_english to be false
  // while the table is built.
  const FileFilter all_roms{"ROMs (alle Systeme)", ROM_EXTS};
  const FileFilter roms{"ROMs", ROM_EXTS};
  const FileFilter all{"Alle Dateien", {"*"}};
  const FileFilter patches{"Patches", {"ips", "bps", "ups", "ppf", "xdelta", "vcdiff"}};
  const FileFilter saves{"Spielstände", {"srm", "sav", "state", "st0", "st1", "sta", "frz", "zst"}};
  const FileFilter images{"Bilder", {"png", "jpg", "jpeg", "bmp"}};
  const FileFilter programs{"Programme", {"exe", "app", "AppImage", "sh", "bin"}};
  const FileFilter dats{"DAT-Dateien (No-Intro/Redump)", {"dat", "xml"}};
  const FileFilter zip{"ZIP-Archiv", {"zip"}};
  using K = DialogKind;
  // The request the code builds stands beside the one written out by hand. OpenFiles lets the user
  // pick several files, OpenFile a single one, and the folder rows carry no filters.
  struct Row {
    const char* action;
    DialogRequest got;
    DialogRequest want;
  } rows[] = {
      {"ImportRoms", dialog_of(Action::ImportRoms{}), {K::OpenFiles, "", {all_roms, all}, ""}},
      {"CreateBackup", dialog_of(Action::CreateBackup{}), {K::SaveFile, "", {zip}, ""}},
      {"PickRestoreZip", dialog_of(Action::PickRestoreZip{}), {K::OpenFile, "", {zip}, ""}},
      {"ImportLegacyFolder",
       dialog_of(Action::ImportLegacyFolder{}),
       {K::PickFolder, "Alten Quillmend- oder Orvel-Ordner wählen", {}, ""}},
      {"LinkRoms", dialog_of(Action::LinkRoms{}), {K::OpenFiles, "", {all_roms, all}, ""}},
      {"LinkFolder", dialog_of(Action::LinkFolder{}), {K::PickFolder, "", {}, ""}},
      {"RelinkRom", dialog_of(Action::RelinkRom{}), {K::OpenFile, "", {roms, all}, ""}},
      {"AddHacks", dialog_of(Action::AddHacks{}), {K::OpenFiles, "", {patches}, ""}},
      {"ReplaceHackVersion",
       dialog_of(Action::ReplaceHackVersion{}),
       {K::OpenFile, "", {patches}, ""}},
      {"AttachFiles", dialog_of(Action::AttachFiles{}), {K::OpenFiles, "", {all}, ""}},
      {"AddSaves", dialog_of(Action::AddSaves{}), {K::OpenFiles, "", {saves, all}, ""}},
      {"ImportSavesFromFolder",
       dialog_of(Action::ImportSavesFromFolder{}),
       {K::PickFolder, "", {}, ""}},
      {"ReplaceSave", dialog_of(Action::ReplaceSave{}), {K::OpenFile, "", {saves, all}, ""}},
      {"SetCoverFromFile", dialog_of(Action::SetCoverFromFile{}), {K::OpenFile, "", {images}, ""}},
      {"AddEmulator", dialog_of(Action::AddEmulator{}), {K::OpenFile, "", {programs, all}, ""}},
      {"RelinkEmulator",
       dialog_of(Action::RelinkEmulator{}),
       {K::OpenFile, "", {programs, all}, ""}},
      {"SetEmulatorIconFromImage",
       dialog_of(Action::SetEmulatorIconFromImage{}),
       {K::OpenFile, "", {images, all}, ""}},
      {"LoadDatFiles", dialog_of(Action::LoadDatFiles{}), {K::OpenFiles, "", {dats, all}, ""}},
  };
  // EXPECT_EQ goes on after a mismatch, so one run reports all wrong rows, with the action's name
  // to tell them apart.
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.action;
}

TEST(DialogTable, EnglishNames) {
  // These tests do not use the fixture, so nothing restores the global language for them. The flag
  // is put back by hand at the end, or later tests expecting German text would see English.
  lang_english = true;
  EXPECT_EQ(filter_all_roms().name, "ROMs (all systems)");
  EXPECT_EQ(filter_all_files().name, "All files");
  EXPECT_EQ(filter_saves().name, "Saves");
  EXPECT_EQ(filter_dat_files().name, "DAT files (No-Intro/Redump)");
  EXPECT_EQ(filter_zip().name, "ZIP archive");
  EXPECT_EQ(dialog_of(Action::ImportLegacyFolder{}).title,
            "Choose the old Quillmend or Orvel folder");
  lang_english = false;
}

// Gives the tests below their suite name. The fixture makes a new App and folder for each test and
// switches to German, which the expected status texts rely on.
class Dispatcher : public DispatchTest {};

// Cancelling the dialog of any of these actions changes nothing, writes nothing and reports
// nothing; each asked with its own dialog.
TEST_F(Dispatcher, CancelChangesNothing) {
  Rom& r = add_entry("Game");
  r.link = utf8_from_path(src_ / "linked.sfc");
  app_.selected = r.id;
  app_.status = "vorher";
  // A full copy, so the comparison after the loop covers the whole library and not just the entry
  // the actions name.
  const Database before = app_.db;
  const std::vector<std::pair<Action, DialogRequest>> cases = {
      {Action::ImportRoms{}, dialog_of(Action::ImportRoms{})},
      {Action::LinkRoms{}, dialog_of(Action::LinkRoms{})},
      {Action::LinkFolder{}, dialog_of(Action::LinkFolder{})},
      {Action::RelinkRom{.rom_id = r.id}, dialog_of(Action::RelinkRom{})},
      {Action::LoadDatFiles{}, dialog_of(Action::LoadDatFiles{})},
  };
  for (const auto& [action, request] : cases) {
    // Scripted anew before each run, because every action in the list asks its own dialog.
    platform_.cancel();
    run(action);
    EXPECT_EQ(platform_.requests.back(), request);
  }
  // One request per action: looking at the last request alone would not notice an action that
  // asked twice.
  EXPECT_EQ(platform_.requests.size(), cases.size());
  EXPECT_EQ(app_.db, before);
  EXPECT_EQ(app_.status, "vorher");
  EXPECT_FALSE(app_.status_is_error);
  EXPECT_EQ(app_.selected, r.id);
  // No file at all is the stronger check: a save of the unchanged library would also leave the
  // data equal, but it would create db.json.
  EXPECT_FALSE(fs::exists(app_.paths.db_json));
  EXPECT_TRUE(listing(app_.paths.dats_dir).empty());
}

TEST_F(Dispatcher, SelectRomSavesAPendingFramingChange) {
  Rom& r = add_entry("Game");
  // Changed directly in memory with db_dirty set, as a change still waiting for its save. 2.5 is
  // exact in binary, so it can be compared for equality after the trip through the file.
  r.cover_zoom = 2.5f;
  app_.db_dirty = true;
  app_.new_tag = "half typed";
  run(Action::SelectRom{.rom_id = 77});  // names nothing: selected all the same
  EXPECT_EQ(app_.selected, 77u);
  EXPECT_FALSE(app_.db_dirty);
  EXPECT_EQ(app_.new_tag, "");
  EXPECT_EQ(stored().roms.at(0).cover_zoom, 2.5f);
  // With the file gone, its return would betray a save. The first selection cleared db_dirty, so
  // the second has nothing to write.
  fs::remove(app_.paths.db_json);
  run(Action::SelectRom{.rom_id = r.id});  // nothing pending: nothing saved
  EXPECT_FALSE(fs::exists(app_.paths.db_json));
}

TEST_F(Dispatcher, DirectEditsAreSavedAlsoForAMissingRom) {
  Rom& r = add_entry("Game (USA)");
  const uint64_t id = r.id;
  // Gives ClearCategory something to clear; an empty group would pass without the action doing
  // anything.
  r.group = "RPG";
  app_.notes_dirty = true;
  run(Action::ClearCategory{.rom_id = id});
  run(Action::SaveNotes{.rom_id = id, .notes = "line 1\nline 2"});
  run(Action::RenameRom{.rom_id = id, .name = "  Spaced  "});
  run(Action::ToggleFavorite{.rom_id = id});
  // Read back from disk, so the four edits are checked as saved and not merely as made in memory.
  Rom saved = stored().roms.at(0);
  EXPECT_EQ(saved.group, "");
  EXPECT_EQ(saved.notes, "line 1\nline 2");
  EXPECT_EQ(saved.name, "  Spaced  ");  // not trimmed here
  EXPECT_TRUE(saved.favorite);
  EXPECT_FALSE(app_.notes_dirty);
  EXPECT_EQ(app_.status, "");

  // Ids that name nothing: the library is saved anyway (a framing change waits in it).
  app_.db.roms[0].cover_zoom = 3.0f;
  // No entry has id 999, so the toggle itself changes nothing. The zoom set just above can reach
  // the disk only through the save that follows.
  run(Action::ToggleFavorite{.rom_id = 999});
  EXPECT_EQ(stored().roms.at(0).cover_zoom, 3.0f);
  app_.notes_dirty = true;
  run(Action::SaveNotes{.rom_id = 999, .notes = "lost"});
  // The flag is cleared even though no ROM took the text, so the notes do not stay marked as
  // unsaved.
  EXPECT_FALSE(app_.notes_dirty);
}

// A change kept only in memory never looks saved: whatever the action, a failed save shows
// its error; the change stays and goes to disk with the next save that works.
TEST_F(Dispatcher, AFailedSaveAfterAnyActionIsReported) {
  Rom& r = add_entry("Game");
  const uint64_t id = r.id;
  // A folder with something in it stands where db.json belongs, so the file cannot be written
  // there and each save fails with the system's "Is a directory".
  fs::create_directories(app_.paths.db_json / "keep");
  const Action actions[] = {
      Action::RenameRom{.rom_id = id, .name = "New"},
      Action::ToggleFavorite{.rom_id = id},
      Action::AddTag{.rom_id = id, .tag = "coop"},
      Action::SaveNotes{.rom_id = id, .notes = "n"},
      Action::ToggleTheme{},
  };
  for (const Action& a : actions) {
    // Resets text and error flag before each action; otherwise the error of the previous round
    // would satisfy the checks.
    set_status(app_, "Bereit.", false);
    run(a);
    EXPECT_EQ(app_.status, "Speichern fehlgeschlagen: Is a directory") << a.index();
    EXPECT_TRUE(app_.status_is_error) << a.index();
  }
  EXPECT_EQ(app_.db.roms[0].name, "New");
  EXPECT_TRUE(app_.db.roms[0].favorite);

  // The folder can be written again: the next save writes every change, and no old failure
  // is told for it.
  fs::remove_all(app_.paths.db_json);
  set_status(app_, "Bereit.", false);
  // The tag is not on the entry, so this action adds no change of its own. The save after it still
  // writes the whole library, including the name, favourite and tag from the failed rounds.
  run(Action::RemoveTag{.rom_id = id, .tag = "nothing"});
  EXPECT_EQ(app_.status, "Bereit.");
  EXPECT_FALSE(app_.status_is_error);
  EXPECT_EQ(stored().roms.at(0).name, "New");
  EXPECT_TRUE(stored().roms.at(0).favorite);
  EXPECT_EQ(stored().roms.at(0).tags, std::vector<std::string>{"coop"});
}

TEST_F(Dispatcher, OpenDataFolder) {
  run(Action::OpenDataFolder{});
  EXPECT_EQ(platform_.opened, std::vector<std::string>{utf8_from_path(app_.paths.data_dir)});
  EXPECT_EQ(app_.status, "");
  // Makes the scripted desktop refuse from here on. The first opening succeeded and left the
  // status empty; now the desktop's error text is appended to the German message.
  platform_.open_error = "xdg-open: No such file or directory";
  run(Action::OpenDataFolder{});
  EXPECT_EQ(app_.status,
            "Ordner konnte nicht geöffnet werden: xdg-open: No such file or directory");
  EXPECT_TRUE(app_.status_is_error);
}

TEST_F(Dispatcher, GroupsFiltersAndWindows) {
  run(Action::ToggleGroup{.name = "Zelda"});
  run(Action::ToggleGroup{.name = "zelda"});
  EXPECT_EQ(app_.toggled_groups, (std::set<std::string>{"Zelda", "zelda"}));  // exact keys
  run(Action::ToggleGroup{.name = "Zelda"});
  EXPECT_EQ(app_.toggled_groups, (std::set<std::string>{"zelda"}));

  run(Action::ToggleFavoritesOnly{});
  EXPECT_TRUE(app_.favorites_only);
  run(Action::ToggleFavoritesOnly{});
  EXPECT_FALSE(app_.favorites_only);

  // Unlike group names, tag filters match without regard to case: "RPG" takes out "rpg". Toggled
  // again it finds no match and is appended at the end in the spelling of the action.
  app_.tag_filters = {"rpg", "hack"};
  run(Action::ToggleTagFilter{.tag = "RPG"});
  EXPECT_EQ(app_.tag_filters, (std::vector<std::string>{"hack"}));
  run(Action::ToggleTagFilter{.tag = "RPG"});
  EXPECT_EQ(app_.tag_filters, (std::vector<std::string>{"hack", "RPG"}));

  run(Action::OpenDatWindow{});
  EXPECT_TRUE(app_.show_dat);
  EXPECT_FALSE(fs::exists(app_.paths.db_json));  // none of these touches the library
}

TEST_F(Dispatcher, SelectSystem) {
  app_.system = System::Snes;
  app_.selected = 5;
  app_.tag_filters = {"rpg"};
  // Choosing the system already shown must keep the selection and the tag filters; only a real
  // change to another system drops both.
  run(Action::SelectSystem{.system = System::Snes});
  EXPECT_EQ(app_.selected, 5u);
  EXPECT_EQ(app_.tag_filters.size(), 1u);
  run(Action::SelectSystem{.system = System::Gba});
  EXPECT_EQ(app_.system, System::Gba);
  EXPECT_EQ(app_.selected, std::nullopt);
  EXPECT_TRUE(app_.tag_filters.empty());
}

TEST_F(Dispatcher, ToggleThemeStoresTheChoiceAndStopsFollowing) {
  // dark_theme is a global that outlives the fixture, so the test keeps its value and puts it back
  // at the end.
  const bool saved = dark_theme;
  dark_theme = false;
  app_.follow_system_theme = true;
  // Set to true so that its reset can be seen: after the toggle the choice lives in darstellung,
  // as "dunkel" or "hell", and dark_mode is false even though the theme is dark.
  app_.db.settings.dark_mode = true;
  run(Action::ToggleTheme{});
  EXPECT_TRUE(dark_theme);
  EXPECT_FALSE(app_.follow_system_theme);
  EXPECT_EQ(stored().settings.darstellung, "dunkel");
  EXPECT_FALSE(app_.db.settings.dark_mode);
  run(Action::ToggleTheme{});
  EXPECT_FALSE(dark_theme);
  EXPECT_EQ(stored().settings.darstellung, "hell");
  dark_theme = saved;
}

TEST_F(Dispatcher, RevealOpensTheFolderOfTheWrittenFile) {
  DispatchContext ctx{platform_};
  reveal_in_folder(ctx, app_.paths.data_dir, "/exports/Game [Fix].sfc");
  reveal_in_folder(ctx, app_.paths.data_dir, "Game.sfc");  // no parent: the data folder
  platform_.open_error = "broken";
  // The desktop is still asked, so "/x" appears in the list, but its error goes nowhere and the
  // status stays empty.
  reveal_in_folder(ctx, app_.paths.data_dir, "/x/y.zip");  // ignored
  EXPECT_EQ(platform_.opened,
            (std::vector<std::string>{"/exports", app_.paths.data_dir.string(), "/x"}));
  EXPECT_EQ(app_.status, "");
}

TEST_F(Dispatcher, ActionsRunInOrderAgainstTheCurrentLibrary) {
  Rom& r = add_entry("Game");
  const uint64_t id = r.id;
  // The second action names the ROM the first one deleted: it runs against what is left.
  run(Action::DeleteRom{.rom_id = id});
  // Renaming a missing id neither creates an entry nor reports anything, so the message of the
  // deletion is still there afterwards.
  run(Action::RenameRom{.rom_id = id, .name = "Ghost"});
  EXPECT_TRUE(app_.db.roms.empty());
  EXPECT_EQ(app_.status, "ROM gelöscht.");
}

TEST_F(Dispatcher, BatchShape) {
  std::vector<fs::path> paths = {"/ok/1", "/bad/2", "/ok/3", "/bad/4"};
  // Judges a path by its parent folder alone, so none of these files has to exist.
  auto op = [](const fs::path& p) -> Result<void> {
    if (p.parent_path() == "/bad") return fail("failed " + p.filename().string());
    return {};
  };
  auto count = [](size_t n) { return fmt("{} done", n); };
  // Returns the number of successes. The batch goes on past a failure: paths 1 and 3 work, 2 and 4
  // fail, and one success is enough for the count to be shown instead of an error.
  EXPECT_EQ(run_file_batch(app_, paths, op, count), 2u);
  EXPECT_EQ(app_.status, "2 done");
  EXPECT_FALSE(app_.status_is_error);
  EXPECT_EQ(run_file_batch(app_, {"/bad/5", "/bad/6"}, op, count), 0u);
  EXPECT_EQ(app_.status, "failed 6");  // the last error stays
  EXPECT_TRUE(app_.status_is_error);
}

}  // namespace
}  // namespace orvel::testing
