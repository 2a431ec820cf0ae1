// Emulator and cover requests through the dispatcher.
#include <gtest/gtest.h>

#include "app/handlers/cover_jobs.h"
#include "app/handlers/handlers_fixture.h"
#include "core/utf8path.h"
#include "covers/index_cache.h"
#include "helpers/http_server.h"
#include "helpers/recording_emulator.h"

namespace orvel::testing {
namespace {

// Eight bytes of the PNG signature and 120 filler bytes, 128 in all. There is no picture behind
// the signature, so a test that stores these bytes passes on the signature alone and compares them
// byte for byte afterwards.
const std::string PNG_BYTES = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(120, 'p');

// Supplies emulator tests with a program on disk and an entry that links to it. The program is a
// shell script, which lets the icon test reach the case where a program yields no icon.
class EmulatorActions : public HandlersTest {
 protected:
  // A program file that holds no icon.
  fs::path program() {
    fs::path p = put(root_ / "Snes9x" / "snes9x.sh", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(p, std::filesystem::perms(0755));
    return p;
  }
  // Queues the dialog answer first, because the action asks for the file while it runs. The id is
  // read from the back of the list, so this relies on new emulators being appended. A second call
  // links the same path again and gets an entry of its own.
  uint64_t add_one() {
    platform_.choose({program()});
    run(Action::AddEmulator{.system = System::Snes});
    return app_.db.emulators.back().id;
  }
};

TEST_F(EmulatorActions, AddRelinkAndStart) {
  // A real program that notes how it was started, so the test can tell a true start from a mere
  // status text.
  test::RecordingEmulator emu(root_ / "Snes9x");
  platform_.choose({emu.program()});
  run(Action::AddEmulator{.system = System::Gba});
  EXPECT_EQ(platform_.requests[0].kind, DialogKind::OpenFile);
  ASSERT_EQ(platform_.requests[0].filters.size(), 2u);
  EXPECT_EQ(platform_.requests[0].filters[0],
            (FileFilter{"Programs", {"exe", "app", "AppImage", "sh", "bin"}}));
  EXPECT_EQ(platform_.requests[0].filters[1].name, "All files");
  EXPECT_EQ(app_.status, "Emulator added.");
  ASSERT_EQ(app_.db.emulators.size(), 1u);
  // The reference stays usable through the test because no later step adds or removes an emulator.
  const Emulator& e = app_.db.emulators[0];
  EXPECT_EQ(e.system, System::Gba);

  run(Action::StartEmulator{.emulator_id = e.id});
  EXPECT_EQ(app_.status, e.name + " started.");
  EXPECT_FALSE(app_.status_is_error);
  auto seen = emu.take_record();
  ASSERT_TRUE(seen) << "the program ran";
  // Started by itself, without a ROM, the program receives no arguments at all.
  EXPECT_TRUE(seen->args.empty());

  // Nothing creates missing.exe, so relinking has to fail on a path the dialog did return.
  platform_.choose({src_ / "missing.exe"});
  run(Action::RelinkEmulator{.emulator_id = e.id});
  EXPECT_TRUE(app_.status_is_error);
  fs::path other = put(root_ / "other" / "emu", "x");
  platform_.choose({other});
  run(Action::RelinkEmulator{.emulator_id = e.id});
  EXPECT_EQ(app_.status, "Emulator relinked.");
  // Paths are kept in the database as UTF-8 text, hence the conversion before comparing. The new
  // target has no extension and holds one byte, and is still accepted.
  EXPECT_EQ(app_.db.emulators[0].path, utf8_from_path(other));

  // A program that is not there any more.
  fs::remove(other);
  run(Action::StartEmulator{.emulator_id = e.id});
  EXPECT_EQ(app_.status, "The linked emulator file is missing.");
  EXPECT_TRUE(app_.status_is_error);

  // An id that names nothing changes nothing, not even the status line.
  set_status(app_, "kept", false);
  // The marker text set just above would be replaced if the action reported anything.
  run(Action::StartEmulator{.emulator_id = 999});
  EXPECT_EQ(app_.status, "kept");
}

TEST_F(EmulatorActions, EditFormAndIconCache) {
  uint64_t id = add_one();
  app_.emulator_edit = EmulatorEdit{id, "n", "v", "a", "x"};
  // The form opened above belongs to this emulator, so a successful update closes it. The empty
  // argument text is not stored as empty: it becomes "{rom}".
  run(Action::UpdateEmulator{
      .emulator_id = id, .name = "Snes", .version = "1.6", .args = "", .notes = "n"});
  EXPECT_FALSE(app_.emulator_edit);
  EXPECT_EQ(app_.db.emulators[0].name, "Snes");
  EXPECT_EQ(app_.db.emulators[0].args, "{rom}");

  // Deleting closes the form of that emulator and drops its icon texture, even when the
  // deletion itself fails.
  app_.emulator_edit = EmulatorEdit{id, "", "", "", ""};
  // A null texture is enough here, since the test looks at whether the map still has the key.
  app_.emulator_icons[id] = CachedTexture{"x.png", nullptr};
  break_saving();
  // Saving is broken after the add and the update, so the deletion is the first action to meet it.
  // Form, icon texture and the record in memory must go even though db.json cannot be written.
  run(Action::DeleteEmulator{.emulator_id = id});
  EXPECT_FALSE(app_.emulator_edit);
  EXPECT_FALSE(app_.emulator_icons.contains(id));
  EXPECT_TRUE(app_.db.emulators.empty());

  // The form of another emulator stays open.
  app_.emulator_edit = EmulatorEdit{77, "", "", "", ""};
  // The id was deleted above, so this request also finds no record. The form carries id 77 and
  // must not be closed by it.
  run(Action::DeleteEmulator{.emulator_id = id});
  EXPECT_TRUE(app_.emulator_edit);
}

TEST_F(EmulatorActions, Icons) {
  uint64_t id = add_one();
  app_.emulator_icons[id] = CachedTexture{"old.png", nullptr};
  // A failure keeps the old texture.
  platform_.choose({src_ / "missing.png"});
  run(Action::SetEmulatorIconFromImage{.emulator_id = id});
  // Two filters here, unlike the cover dialog further down, which offers images alone.
  EXPECT_EQ(platform_.requests.back().filters.size(), 2u);
  EXPECT_EQ(platform_.requests.back().filters[0].name, "Images");
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_TRUE(app_.emulator_icons.contains(id));

  platform_.choose({put(src_ / "icon.png", PNG_BYTES)});
  run(Action::SetEmulatorIconFromImage{.emulator_id = id});
  EXPECT_EQ(app_.status, "Emulator icon set.");
  // Success must drop the cached texture, or the old picture would stay in use for an emulator
  // whose icon has changed.
  EXPECT_FALSE(app_.emulator_icons.contains(id));
  EXPECT_EQ(app_.db.emulators[0].icon, std::to_string(id) + ".png");

  // Put back because the success above removed it; without an entry the last check could not show
  // that a failure keeps it.
  app_.emulator_icons[id] = CachedTexture{"old.png", nullptr};
  run(Action::LoadEmulatorIconFromExe{.emulator_id = id});  // a script holds no icon
  EXPECT_EQ(app_.status, "No icon could be read from this .exe.");
  EXPECT_TRUE(app_.emulator_icons.contains(id));
}

TEST_F(EmulatorActions, MoveIsSilent) {
  uint64_t a = add_one();
  uint64_t b = add_one();
  set_status(app_, "kept", false);
  // The marker is set after both adds, which write a status of their own. Moving b from index 1 to
  // index 0 pushes a down to 1 and must leave the marker in place.
  run(Action::MoveEmulator{.emulator_id = b, .up = true});
  EXPECT_EQ(app_.db.emulators[0].id, b);
  EXPECT_EQ(app_.db.emulators[1].id, a);
  EXPECT_EQ(app_.status, "kept");
}

// Adds one Super Nintendo ROM and points the cover hosts at a local server, so that jobs started
// by the actions run for real without leaving the machine.
class CoverActions : public HandlersTest {
 protected:
  // The base set-up has to run first: add_rom writes into the folders it creates. Just the id is
  // kept, because a ROM added later can move the vector and leave a reference dangling.
  void SetUp() override {
    HandlersTest::SetUp();
    rom_id = add_rom("Chrono Trigger (USA)", System::Snes, std::string(64, 'x')).id;
    // The jobs started here ask a loopback service that has nothing.
    saved_hosts = cover_hosts();
    set_cover_hosts({service.origin(), service.origin(), service.origin()});
  }
  void TearDown() override {
    // Jobs still running must not go to the real hosts.
    EXPECT_TRUE(eventually([] { return running_cover_jobs() == 0; }));
    // The hosts are global state, so they are put back for later tests, and only after the wait.
    // The base class removes the data folder last.
    set_cover_hosts(saved_hosts);
    HandlersTest::TearDown();
  }
  uint64_t rom_id = 0;
  // Answers 404 to every request. Being a member, the server outlives TearDown and can still serve
  // the jobs waited for there.
  test::HttpServer service{[](const test::Request&) { return test::Reply{404}; }};
  CoverHosts saved_hosts;
};

TEST_F(CoverActions, CoverFromFile) {
  // An old thumbnail under this ROM's id, to prove that setting a cover removes it.
  app_.thumb_textures[rom_id] = CachedTexture{"old", nullptr};
  platform_.choose({put(src_ / "box.png", PNG_BYTES)});
  run(Action::SetCoverFromFile{.rom_id = rom_id});
  // Images only: no all-files choice.
  EXPECT_EQ(platform_.requests[0].filters,
            (std::vector<FileFilter>{{"Images", {"png", "jpg", "jpeg", "bmp"}}}));
  EXPECT_EQ(app_.status, "Cover set.");
  EXPECT_EQ(rom().cover, std::to_string(rom_id) + ".png");
  EXPECT_EQ(read_text(app_.paths.covers_dir / path_from_utf8(rom().cover)), PNG_BYTES);
  EXPECT_FALSE(app_.thumb_textures.contains(rom_id));

  // The name says PNG but the content does not, so the refusal has to come from the bytes and not
  // from the extension.
  platform_.choose({put(src_ / "not-an-image.png", "hello")});
  run(Action::SetCoverFromFile{.rom_id = rom_id});
  EXPECT_TRUE(app_.status_is_error);
}

TEST_F(CoverActions, WebsiteWithTheNameOnTheClipboard) {
  run(Action::OpenCoverWebsite{.rom_id = rom_id});
  EXPECT_EQ(platform_.clipboard, (std::vector<std::string>{"Chrono Trigger (USA)"}));
  EXPECT_EQ(platform_.opened, (std::vector<std::string>{cover_site_url(System::Snes)}));
  EXPECT_TRUE(app_.status.starts_with("Cover database opened. The name “Chrono Trigger (USA)” is"));
  EXPECT_FALSE(app_.status_is_error);

  // An empty name leaves the clipboard alone; the German text shows empty quotes.
  lang_english = false;
  // The language switch is undone by the base TearDown. Changing the record directly is enough,
  // since the action looks the ROM up by id on each run.
  rom().name.clear();
  run(Action::OpenCoverWebsite{.rom_id = rom_id});
  EXPECT_EQ(platform_.clipboard.size(), 1u);
  EXPECT_EQ(platform_.opened.size(), 2u);
  EXPECT_NE(app_.status.find("Der Name „“ liegt"), std::string::npos) << app_.status;

  // The failed attempt is still recorded in `opened`, which lets the test check the address as
  // well as the error. The platform's own text is appended to the translated message.
  platform_.open_error = "no browser";
  run(Action::OpenCoverWebsite{.rom_id = 999});  // a missing ROM: the Super Nintendo page
  EXPECT_EQ(platform_.opened.back(), cover_site_url(System::Snes));
  EXPECT_EQ(app_.status, "Browser konnte nicht geöffnet werden: no browser");
  EXPECT_TRUE(app_.status_is_error);
}

TEST_F(CoverActions, PickerOpensWithTheCachedListOfItsSystem) {
  ASSERT_TRUE(write_index_cache(app_.paths.data_dir, System::Snes, {1, {"A", "B"}}));
  // A leftover list that opening the picker must replace with the cached one.
  app_.cover_names = std::vector<std::string>{"stale"};
  run(Action::OpenCoverBrowser{.rom_id = rom_id});
  ASSERT_TRUE(app_.cover_browser);
  EXPECT_EQ(app_.cover_browser->rom_id, rom_id);
  EXPECT_EQ(app_.cover_browser->kind, CoverKind::Boxart);
  EXPECT_EQ(app_.cover_browser->search, "Chrono Trigger (USA)");
  EXPECT_FALSE(app_.cover_browser->selected);
  EXPECT_EQ(app_.cover_names, (std::vector<std::string>{"A", "B"}));

  // A ROM of a system without a cache file: no list, even after another system's list.
  uint64_t gb = add_rom("Tetris", System::Gb, "gb").id;
  run(Action::OpenCoverBrowser{.rom_id = gb});
  EXPECT_EQ(app_.cover_browser->rom_id, gb);
  // Keeping the earlier list would offer Super Nintendo names for a Game Boy ROM.
  EXPECT_FALSE(app_.cover_names);

  // A missing ROM opens the picker with an empty search on the Super Nintendo list.
  run(Action::OpenCoverBrowser{.rom_id = 999});
  EXPECT_EQ(app_.cover_browser->search, "");
  EXPECT_EQ(app_.cover_names, (std::vector<std::string>{"A", "B"}));

  run(Action::CloseCoverBrowser{});
  EXPECT_FALSE(app_.cover_browser);
  // Closing drops the picker state but keeps the loaded names.
  EXPECT_TRUE(app_.cover_names);
}

TEST_F(CoverActions, ApplyingTheDownloadedPreview) {
  run(Action::ApplyCoverPreview{});  // picker closed: nothing
  // "previous" is the status the base SetUp leaves behind.
  EXPECT_EQ(app_.status, "previous");

  run(Action::OpenCoverBrowser{.rom_id = rom_id});
  run(Action::ApplyCoverPreview{});
  EXPECT_EQ(app_.status, "Please pick an entry on the left first.");
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_TRUE(app_.cover_browser);

  // Placing the download directly into the picker skips the network job, so this covers the
  // storing step alone.
  app_.cover_browser->downloaded = DownloadedCover{"Chrono Trigger (USA)", bytes_of(PNG_BYTES)};
  app_.detail_cover = DetailCover{"old", rom_id, nullptr};
  run(Action::ApplyCoverPreview{});
  EXPECT_EQ(app_.status, "Cover set: Chrono Trigger (USA)");
  EXPECT_FALSE(app_.status_is_error);
  EXPECT_FALSE(app_.cover_browser);
  EXPECT_FALSE(app_.detail_cover);
  EXPECT_EQ(read_text(app_.paths.covers_dir / (std::to_string(rom_id) + ".png")), PNG_BYTES);

  // A failed store keeps the picker open with the error.
  run(Action::OpenCoverBrowser{.rom_id = 999});
  app_.cover_browser->downloaded = DownloadedCover{"X", bytes_of(PNG_BYTES)};
  run(Action::ApplyCoverPreview{});
  EXPECT_EQ(app_.status, "ROM not found.");
  EXPECT_TRUE(app_.cover_browser);
}

TEST_F(CoverActions, JobsStartWithTheirStateAndReplaceEarlierReceivers) {
  // A missing ROM starts no search and says nothing.
  run(Action::AutoFindCover{.rom_id = 999});
  EXPECT_FALSE(app_.cover_search_rx);
  EXPECT_EQ(app_.status, "previous");

  run(Action::AutoFindCover{.rom_id = rom_id});
  EXPECT_EQ(app_.cover_search_rom, rom_id);
  EXPECT_TRUE(app_.cover_search_rx);
  EXPECT_EQ(app_.status, "Searching for a cover …");
  // The job answers exactly once, for the ROM it was started for.
  std::optional<AutoCoverMessage> m;
  // The receiver is polled every 10 ms for about five seconds. The assignment inside the lambda
  // keeps the message that ended the wait, and the assertion guards the dereference below.
  ASSERT_TRUE(eventually([&] { return (m = app_.cover_search_rx->try_receive()).has_value(); }));
  EXPECT_EQ(m->rom_id, rom_id);
  // The job did ask the local server; its 404 replies still led to an answer.
  EXPECT_FALSE(service.requests().empty());

  run(Action::LoadCoverNames{});
  EXPECT_TRUE(app_.cover_names_loading);
  EXPECT_EQ(app_.status, "Loading the database list …");
  EXPECT_TRUE(app_.cover_names_rx);
  // While one list job runs, another request does nothing.
  set_status(app_, "kept", false);
  run(Action::LoadCoverNames{});
  EXPECT_EQ(app_.status, "kept");

  // A preview needs an open picker.
  run(Action::PreviewCover{.name = "A"});
  EXPECT_FALSE(app_.cover_preview_rx);
  run(Action::OpenCoverBrowser{.rom_id = rom_id});
  // An earlier download must be cleared by a new preview, or applying could store the picture of
  // the previous name.
  app_.cover_browser->downloaded = DownloadedCover{"old", {}};
  run(Action::PreviewCover{.name = "Chrono Trigger (USA) "});
  // The trailing space shows that the name is passed on untrimmed, through the picker state and
  // into the job's answer.
  EXPECT_EQ(app_.cover_browser->selected, "Chrono Trigger (USA) ");
  EXPECT_EQ(app_.cover_browser->pending, "Chrono Trigger (USA) ");
  EXPECT_FALSE(app_.cover_browser->downloaded);
  ASSERT_TRUE(app_.cover_preview_rx);
  std::optional<CoverPreviewMessage> p;
  ASSERT_TRUE(eventually([&] { return (p = app_.cover_preview_rx->try_receive()).has_value(); }));
  EXPECT_EQ(p->name, "Chrono Trigger (USA) ");
}

}  // namespace
}  // namespace orvel::testing
