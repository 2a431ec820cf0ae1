/*
 * Checks the emulator part of the detail panel, from the drawn cells down to the started process.
 * StartHarness keeps emulator programs and icons in a temporary folder; its tests draw, click and
 * compare the queued actions, the recorded items or the vertices in the toolkit's draw data. The
 * icon tests follow the cache app.emulator_icons, where an emulator id leads to a texture and the
 * file name it was made from. StartRowEndToEnd also runs the queued action through the handlers
 * and reads from a recording emulator what reached it.
 */
#include "app/detail/emulators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/detail/fixture.h"
#include "app/handlers/handlers_fixture.h"
#include "app/handlers/test_start.h"
#include "app/windows/emulator_icons.h"
#include "core/image.h"
#include "core/utf8path.h"
#include "helpers/recording_emulator.h"
#include "helpers/temp_dir.h"
#include "library/patch_builders.h"
#include "library/paths.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using test::LangGuard;
using test::PanelHarness;

const char* ORIGINAL_DE = "Mit Original-ROM starten";
const char* WITH_HACK_DE = "Mit aktivem Hack testen (temporär gepatcht)";

// A panel over a library whose emulator programs lie in a temporary folder.
struct StartHarness : PanelHarness {
  test::TempDir dir{"detail_emulators"};
  StartHarness() {
    test::fake_textures().next = 100;  // apart from the font atlas's texture 1
    app.paths = make_data_paths(dir / "RomDatenbank");
    fs::create_directories(app.paths.emulators_dir);
  }
  // With present false the path is set but no file is written, so the program counts as missing.
  // The reference leads into app.db.emulators, whose entries can move when another one is added;
  // after the last add, look them up again with emu(id).
  Emulator& add_emulator(uint64_t id, System system, std::string name, bool present = true) {
    Emulator e;
    e.id = id;
    e.system = system;
    e.name = std::move(name);
    e.path = utf8_from_path(dir / fmt("emu{}", id) / "run.sh");
    if (present) test::write_text(path_from_utf8(e.path), "#!/bin/sh\n");
    app.db.emulators.push_back(std::move(e));
    return app.db.emulators.back();
  }
  Emulator& emu(uint64_t id) { return *find_emulator(app.db, id); }
};

std::vector<uint8_t> png_of(uint32_t w, uint32_t h) {
  Image img{w, h, 4, std::vector<uint8_t>(size_t{w} * h * 4, 0x80)};
  return *encode_png(img);
}

void write_bytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  test::write_text(p, std::string(bytes.begin(), bytes.end()));
}

// The vertex colours of everything drawn last frame with `texture`.
std::set<ImU32> colours_drawn_with(ImTextureID texture) {
  // Each command covers ElemCount indices from IdxOffset on, and each index picks a vertex. An
  // empty set means that nothing was drawn with the texture. A frame has to be rendered before the
  // call.
  std::set<ImU32> out;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.TextureId != texture) continue;
      for (unsigned i = 0; i < cmd.ElemCount; ++i)
        out.insert(list->VtxBuffer[list->IdxBuffer[cmd.IdxOffset + i]].col);
    }
  }
  return out;
}

// The only emulator is for SNES and the ROM for GBA, so the section shows its hint instead of a
// cell. The button opens the manager by setting the app state directly, which is why the queue
// stays empty while emulator_system changes from SNES to GBA.
TEST(EmulatorSection, ManageOpensTheManagerOnTheRomsSystem) {
  LangGuard german(false);
  StartHarness h;
  h.add_rom(1, "Game").system = System::Gba;
  h.add_emulator(5, System::Snes, "Snes only");
  h.app.emulator_system = System::Snes;
  h.frame();
  EXPECT_TRUE(
      h.ui.find("Noch kein Emulator für dieses System. Oben rechts unter „Emulatoren“ "
                "verknüpfst du einen."));
  EXPECT_FALSE(h.ui.find("Snes only öffnen"));
  ASSERT_TRUE(h.click("verwalten …"));
  EXPECT_TRUE(h.app.show_emulators);
  EXPECT_EQ(h.app.emulator_system, System::Gba);
  EXPECT_TRUE(h.actions.empty());
}

TEST(StartCells, EachControlQueuesItsStartWithEmulatorAndRomIds) {
  LangGuard german(false);
  StartHarness h;
  h.add_rom(1, "No hacks at all").hack_sets.clear();
  h.add_emulator(5, System::Snes, "Snes9x");
  h.add_emulator(6, System::N64, "Other system");
  h.add_emulator(7, System::Snes, "bsnes", /*present=*/false);
  h.frame();

  // Stored order, the other system left out; the hover text tells a missing program.
  const RecordedItem* first = h.ui.find("Snes9x öffnen");
  const RecordedItem* second = h.ui.find("bsnes – Datei fehlt");
  ASSERT_TRUE(first && second);
  EXPECT_LT(first->min.x, second->min.x);
  EXPECT_FALSE(h.ui.find("Other system öffnen"));
  EXPECT_EQ(first->max.x - first->min.x, START_ICON_SIDE);

  // Every control acts, the greyed icon and the patched start of a ROM without hacks too.
  ASSERT_TRUE(h.click("bsnes – Datei fehlt"));
  // The number counts equal labels among the drawn cells. Emulator 6 has none, so 0 means emulator
  // 5 and 1 means emulator 7. In the expected launches the emulator's id comes first and the ROM's
  // id 1 second.
  ASSERT_TRUE(h.click_nth(ORIGINAL_DE, 0));
  ASSERT_TRUE(h.click_nth(WITH_HACK_DE, 1));
  ASSERT_TRUE(h.click_nth(WITH_HACK_DE, 0));
  ASSERT_TRUE(h.click("Snes9x öffnen"));
  EXPECT_EQ(h.actions, (ActionList{Action::StartEmulator{7}, Action::LaunchOriginal{5, 1},
                                   Action::LaunchWithHacks{7, 1}, Action::LaunchWithHacks{5, 1},
                                   Action::StartEmulator{5}}));

  // The file check runs every frame.
  test::write_text(path_from_utf8(h.emu(7).path), "");
  // Emulator 7 now has an empty file, and its existence alone is enough to lose the missing mark.
  h.frame();
  EXPECT_TRUE(h.ui.find("bsnes öffnen"));
}

TEST(StartCells, IconIsFramedAndGreyedWhileTheProgramIsMissing) {
  LangGuard english(true);
  StartHarness h;
  h.add_rom(1, "Game");
  h.add_emulator(5, System::Snes, "Wide");
  h.add_emulator(6, System::Snes, "Gone", /*present=*/false);
  h.add_emulator(7, System::Snes, "Plain");
  Emulator& wide = h.emu(5);
  Emulator& gone = h.emu(6);
  wide.icon = "5.png";
  // The 200 x 100 icon is cut to a square 100 wide; at offset 1 that square starts at 100 / 200 =
  // 0.5 of the width.
  wide.icon_off_x = 1;  // the right-hand square
  gone.icon = "6.png";
  const std::vector<uint8_t> rgba(200 * 100 * 4, 0xFF);
  const Texture wide_tex = make_texture("emu-5", rgba, 200, 100);
  const Texture gone_tex = make_texture("emu-6", rgba, 200, 100);
  // The file names equal the emulators' icon fields, so these entries are used as they are and no
  // icon file has to exist on disk. The vertex colour tints the texture: opaque white for a
  // program that is there, alpha 115 of 255 for a missing one.
  h.app.emulator_icons[5] = CachedTexture{"5.png", wide_tex};
  h.app.emulator_icons[6] = CachedTexture{"6.png", gone_tex};
  h.frame();

  EXPECT_EQ(colours_drawn_with(wide_tex->id()), std::set<ImU32>{IM_COL32(255, 255, 255, 255)});
  EXPECT_EQ(colours_drawn_with(gone_tex->id()), std::set<ImU32>{IM_COL32(255, 255, 255, 115)});
  // The right half of the wide icon: u from 0.5 to 1.
  float u_min = 1, u_max = 0;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l)
    for (const ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer)
      if (cmd.TextureId == wide_tex->id())
        for (unsigned i = 0; i < cmd.ElemCount; ++i) {
          const ImDrawList* list = data->CmdLists[l];
          const float u = list->VtxBuffer[list->IdxBuffer[cmd.IdxOffset + i]].uv.x;
          u_min = std::min(u_min, u);
          u_max = std::max(u_max, u);
        }
  EXPECT_FLOAT_EQ(u_min, 0.5f);
  EXPECT_FLOAT_EQ(u_max, 1.0f);
  EXPECT_TRUE(h.ui.find("Open Plain")) << "no icon: the placeholder, still a start";
  EXPECT_TRUE(h.ui.find("Gone – file missing"));
}

TEST(StartCells, ALongNameStaysInsideItsCell) {
  LangGuard german(false);
  StartHarness h;
  h.add_rom(1, "Game");
  const std::string long_name(60, 'W');
  h.add_emulator(5, System::Snes, long_name);
  h.add_emulator(6, System::Snes, "Next");
  h.frame();
  const RecordedItem* icon = h.ui.find(long_name + " öffnen");
  const RecordedItem* next = h.ui.find("Next öffnen");
  ASSERT_TRUE(icon && next);
  // The icon is centred in its cell, so half of the width left over lies on each side of it.
  const float cell_left = icon->min.x - (START_CELL_W - START_ICON_SIDE) / 2;
  const float cell_right = cell_left + START_CELL_W;
  // Every vertex on the name's line lies within the cell, short of the next cell's icon.
  const float line_top = icon->max.y + 1, line_bottom = icon->max.y + 16;
  // Starting from 0 makes a name that was not drawn fail the first check below, while a name that
  // runs too far fails the second.
  float rightmost = 0;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l)
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
      if (v.pos.y > line_top && v.pos.y < line_bottom && v.pos.x >= cell_left &&
          v.pos.x < next->min.x - 1)
        rightmost = std::max(rightmost, v.pos.x);
  EXPECT_GT(rightmost, cell_left + START_CELL_W * 0.75f) << "the name fills the cell";
  EXPECT_LE(rightmost, cell_right + 0.5f);
}

TEST(StartRow, WrapsIntoLinesOfCellsAtThePanelWidth) {
  LangGuard german(false);
  struct Case {
    float display_width;
    size_t per_line;  // (width - 2 x 12 padding + 12) / (96 + 12)
  };
  // For 600 this is (600 - 24 + 12) / 108 = 5.4, so 5 cells, and for 300 it is 288 / 108 = 2.7, so
  // 2. The 12 is added because the last cell of a line needs no gap after it. Ten cells make two
  // lines in the first case and five in the second.
  for (const Case c : {Case{600, 5}, Case{300, 2}}) {
    test::UiHarness ui(ImVec2(c.display_width, 1600));
    App app;
    std::vector<uint64_t> ids;
    for (uint64_t id = 1; id <= 10; ++id) {
      app.db.emulators.push_back(
          Emulator{.id = id, .system = System::Snes, .name = fmt("E{}", id)});
      ids.push_back(id);
    }
    Rom rom;
    rom.id = 99;
    ActionList actions;
    ui.frame([&] { ui.window([&] { emulator_start_row(ids, app, actions, rom); }); });
    std::vector<ImVec2> at;
    for (uint64_t id : ids) {
      const RecordedItem* icon = ui.find(fmt("E{} – Datei fehlt", id));
      ASSERT_TRUE(icon) << id;
      at.push_back(icon->min);
    }
    for (size_t i = 1; i < at.size(); ++i) {
      const bool new_line = i % c.per_line == 0;
      // The leading :: is needed for googletest's namespace, as orvel has a namespace testing of
      // its own.
      SCOPED_TRACE(::testing::Message() << c.display_width << " cell " << i);
      if (new_line) {
        EXPECT_FLOAT_EQ(at[i].x, at[0].x);
        EXPECT_FLOAT_EQ(at[i].y, at[i - 1].y + START_CELL_H + 10);
      } else {
        EXPECT_FLOAT_EQ(at[i].x, at[i - 1].x + START_CELL_W + 12);
        EXPECT_FLOAT_EQ(at[i].y, at[i - 1].y);
      }
    }
  }
}

TEST(StartRow, IconTextureIsKeptAndReplacedWhenTheFileNameChanges) {
  LangGuard german(false);
  StartHarness h;
  h.add_rom(1, "Game");
  Emulator& e = h.add_emulator(5, System::Snes, "Snes9x");
  e.icon = "5.png";
  write_bytes(h.app.paths.emulators_dir / "5.png", png_of(32, 16));
  write_bytes(h.app.paths.emulators_dir / "5b.png", png_of(8, 8));
  h.frame();
  h.frame();
  test::FakeTextures& t = test::fake_textures();
  ASSERT_EQ(t.uploaded.size(), 1u) << "loaded once, then reused";
  // Icons are scaled until the longer side is 256, with their shape kept: 32 x 16 times 8 gives
  // 256 x 128, and the 8 x 8 icon further down becomes 256 x 256.
  EXPECT_EQ(t.sizes[0], (std::pair<uint32_t, uint32_t>{256, 128}));
  ASSERT_TRUE(h.app.emulator_icons.contains(5));
  EXPECT_EQ(h.app.emulator_icons[5].texture->name(), "emu-5");

  // The cache is keyed by emulator id, so only the file name kept in the entry tells that its
  // texture is out of date.
  h.emu(5).icon = "5b.png";
  h.frame();
  h.frame();
  ASSERT_EQ(t.uploaded.size(), 2u);
  EXPECT_EQ(t.sizes[1], (std::pair<uint32_t, uint32_t>{256, 256}));
  EXPECT_EQ(h.app.emulator_icons[5].file, "5b.png");
  delete_released_textures();
  EXPECT_EQ(t.destroyed, std::vector<uint32_t>{t.uploaded[0]}) << "the old texture is released";

  // No icon any more: the entry goes.
  h.emu(5).icon.clear();
  h.frame();
  EXPECT_FALSE(h.app.emulator_icons.contains(5));
}

TEST(StartRow, AnIconThatDoesNotLoadShowsThePlaceholder) {
  LangGuard german(false);
  StartHarness h;
  h.add_rom(1, "Game");
  test::write_text(h.app.paths.emulators_dir / "bad.png", "\x89PNG\r\n\x1a\n damaged");
  struct Case {
    const char* icon;
  };
  // A damaged file, a missing one and a path that leads out of the emulators folder all end the
  // same way: no upload, no old picture and a control that is still there to click.
  for (const Case c : {Case{"bad.png"}, Case{"gone.png"}, Case{"../escape.png"}}) {
    SCOPED_TRACE(c.icon);
    h.app.db.emulators.clear();
    h.add_emulator(5, System::Snes, "Snes9x").icon = c.icon;
    // An entry of an earlier icon file is not shown for the new one.
    const std::vector<uint8_t> rgba(4 * 4 * 4, 0xFF);
    // Also held in a local, so that its id can still be asked for once the cache entry is gone.
    // The uploads are counted after this line, as making the texture may add one.
    const Texture old = make_texture("emu-5", rgba, 4, 4);
    h.app.emulator_icons[5] = CachedTexture{"old.png", old};
    const size_t uploads = test::fake_textures().uploaded.size();
    h.frame();
    h.frame();
    EXPECT_EQ(test::fake_textures().uploaded.size(), uploads);
    EXPECT_TRUE(colours_drawn_with(old->id()).empty());
    EXPECT_TRUE(h.ui.find("Snes9x öffnen"));
  }
}

// The time is passed in, so the wait is tested without sleeping. A failed read is remembered until
// FILE_CHECK_TTL has passed: the repaired file is ignored after 500 ms and read at exactly the
// limit. forget_emulator_icon ends the wait at once, so the second repair is picked up one
// millisecond after the failure.
TEST(StartRow, AnIconThatDoesNotLoadIsReadAgainASecondLaterOrOnceANewOneIsWritten) {
  StartHarness h;
  h.add_emulator(5, System::Snes, "Snes9x").icon = "5.png";
  const fs::path file = h.app.paths.emulators_dir / "5.png";
  const FrameClock::time_point t0 = FrameClock::now();
  test::write_text(file, "\x89PNG\r\n\x1a\n damaged");
  emulator_icon_texture(h.app, 5, t0);
  EXPECT_FALSE(h.app.emulator_icons.contains(5));
  write_bytes(file, png_of(8, 8));
  emulator_icon_texture(h.app, 5, t0 + std::chrono::milliseconds(500));
  EXPECT_FALSE(h.app.emulator_icons.contains(5)) << "not read in every frame";
  emulator_icon_texture(h.app, 5, t0 + FILE_CHECK_TTL);
  ASSERT_TRUE(h.app.emulator_icons.contains(5));

  // The icon actions write a new file under the same name and forget the old one's failure.
  const FrameClock::time_point t1 = t0 + 2 * FILE_CHECK_TTL;
  // The texture loaded above has to go first: the file name stays the same, so the cached entry
  // would hide the damaged file.
  forget_emulator_icon(h.app, 5);
  test::write_text(file, "damaged");
  emulator_icon_texture(h.app, 5, t1);
  EXPECT_FALSE(h.app.emulator_icons.contains(5));
  write_bytes(file, png_of(8, 8));
  forget_emulator_icon(h.app, 5);
  emulator_icon_texture(h.app, 5, t1 + std::chrono::milliseconds(1));
  EXPECT_TRUE(h.app.emulator_icons.contains(5));
}

}  // namespace

namespace testing {
namespace {

// The start row clicked in the panel and run through the dispatcher, with a recording emulator
// that notes its arguments and working folder and keeps a copy of the ROM it got.
class StartRowEndToEnd : public HandlersTest {
 protected:
  void SetUp() override {
    HandlersTest::SetUp();
    // Needs root_, which the base SetUp prepares. The folder name contains a space, so a start
    // that split the program's path there would fail.
    emulator_.emplace(root_ / "Emulator 1.0", test::RecordingEmulator::Options{.keep = true});
    Emulator e;
    e.id = draw_id(app_.db);
    e.system = System::Snes;
    e.name = "Script";
    e.path = utf8_from_path(emulator_->program());
    e.args = "";  // an empty template passes the ROM alone
    app_.db.emulators.push_back(e);
    emulator_id_ = e.id;
  }
  void TearDown() override {
    emulator_.reset();  // ended before its folder goes
    HandlersTest::TearDown();
  }
  // Clicks the n-th control under `label` in the panel of `rom`, then runs what it queued.
  void click_and_run(const Rom& rom, std::string_view label, size_t n = 0) {
    test::UiHarness ui(ImVec2(1160, 3200));
    ActionList actions;
    auto draw = [&] {
      ui.window([&] {
        const Rom copy = *find_rom(app_.db, rom.id);
        detail_panel(app_, copy, actions);
      });
    };
    ui.frame(draw);
    const RecordedItem* item = nullptr;
    // n goes down only on a matching label, since && stops before it otherwise. With n = 1 the
    // first match leaves 0 and the second is taken; n then wraps to the largest value, so later
    // matches do not replace the item.
    for (const RecordedItem& i : ui.items())
      if (i.label == label && n-- == 0) item = &i;
    ASSERT_TRUE(item) << label;
    ui.click_at(ImVec2((item->min.x + item->max.x) / 2, (item->min.y + item->max.y) / 2), draw);
    // Guards the access to actions[0]. A failed ASSERT leaves only this helper, and the calling
    // test goes on.
    ASSERT_EQ(actions.size(), 1u);
    run(actions[0]);
  }
  std::optional<test::RecordingEmulator> emulator_;
  uint64_t emulator_id_ = 0;
};

TEST_F(StartRowEndToEnd, OriginalAndPatchedCopyReachTheEmulator) {
  const std::string image(1024, 'r');
  Rom& r = add_rom("Quest", System::Snes, image, "2__quest.sfc");
  add_hack(r, "Fix", make_ips({Edit{8, bytes_of("HACKED")}}));
  const Rom rom = r;

  click_and_run(rom, "Start with the original ROM");
  EXPECT_EQ(app_.status, "Original started in Script.");
  EXPECT_FALSE(app_.status_is_error);
  auto seen = emulator_->take_record();
  ASSERT_TRUE(seen);
  // Compares the folders themselves and not their spelling, as one folder can have two paths, for
  // instance through a symbolic link.
  EXPECT_TRUE(fs::equivalent(seen->folder, emulator_->folder())) << utf8_from_path(seen->folder);
  EXPECT_EQ(seen->args, (std::vector<std::string>{
                            utf8_from_path(fs::absolute(app_.paths.roms_dir / "2__quest.sfc"))}));
  EXPECT_EQ(emulator_->kept(), image);

  // Read before the click, because the start uses the counter's value in the name of its temporary
  // copy.
  const uint64_t n = test_counter.load();
  click_and_run(rom, "Test with the active hack (patched temporarily)");
  EXPECT_EQ(app_.status, "Test start (with hack) in Script …");
  const fs::path copy = app_.paths.tmp_dir / fmt("Quest__test{}.sfc", n);
  seen = emulator_->take_record();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->args, std::vector<std::string>{utf8_from_path(fs::absolute(copy))});
  std::string patched = image;
  // The patch writes six bytes at offset 8, so only bytes 8 to 13 may differ from the original
  // image.
  patched.replace(8, 6, "HACKED");
  EXPECT_EQ(emulator_->kept(), patched);
  // The copy goes only after another process has ended, so its removal is polled for and not
  // checked at once.
  EXPECT_TRUE(eventually([&] { return !fs::exists(copy); })) << "gone once the emulator ended";
  EXPECT_EQ(read_text(app_.paths.roms_dir / "2__quest.sfc"), image) << "the original untouched";
}

TEST_F(StartRowEndToEnd, AProgramThatIsGoneIsReportedNotRun) {
  Rom& r = add_rom("Quest", System::Snes, std::string(64, 'r'));
  const Rom rom = r;
  // SetUp has already stored the path, so the emulator is still listed and its controls still
  // queue their actions. The error comes from running the action, not from the panel.
  fs::remove(emulator_->program());
  click_and_run(rom, "Script – file missing");
  EXPECT_EQ(app_.status, "The linked emulator file is missing.");
  EXPECT_TRUE(app_.status_is_error);
  click_and_run(rom, "Start with the original ROM");
  EXPECT_EQ(app_.status, "The linked emulator file is missing.");
  EXPECT_TRUE(app_.status_is_error);
}

}  // namespace
}  // namespace testing
}  // namespace orvel
