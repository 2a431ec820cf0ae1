// The cover steps of the frame loop: replies are taken early in the frame, the picker draws
// with the shown names and keeps what its widgets changed.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app/shell/frame.h"
#include "core/text.h"
#include "helpers/temp_dir.h"
#include "library/paths.h"
#include "ui/harness.h"
#include "ui/repaint.h"

namespace orvel {
namespace {

TEST(CoverFrame, RepliesArriveInTheFrameAndThePickerShowsItsNames) {
  test::UiHarness ui;
  const bool saved = lang_english;
  lang_english = false;
  App app;
  ActionList actions;
  Frame frame;
  auto draw = [&] { frame_update(app, frame, actions); };

  auto [tx, rx] = make_channel<AutoCoverMessage>();
  app.cover_search_rx = std::move(rx);
  app.cover_search_rom = 5;
  (void)take_frame_request();
  ui.frame(draw);
  EXPECT_TRUE(take_frame_request()) << "frames keep coming while the search runs";
  tx.send(AutoCoverMessage{fail("Kein Name zum Suchen vorhanden."), {}, 5});
  ui.frame(draw);
  EXPECT_EQ(app.status, "Kein Name zum Suchen vorhanden.");
  EXPECT_FALSE(app.cover_search_rom);
  (void)take_frame_request();
  ui.frame(draw);
  EXPECT_FALSE(take_frame_request()) << "idle again";

  app.cover_names = std::vector<std::string>{"Mario Kart", "Super Mario World", "Tetris"};
  app.cover_browser = CoverBrowser{.rom_id = 1, .kind = CoverKind::Boxart, .search = "mario"};
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_NE(ui.find("Mario Kart"), nullptr);
  EXPECT_NE(ui.find("Super Mario World"), nullptr);
  EXPECT_EQ(ui.find("Tetris"), nullptr);
  ASSERT_TRUE(ui.click("Titelbild", draw));
  ASSERT_TRUE(app.cover_browser);
  EXPECT_EQ(app.cover_browser->kind, CoverKind::TitleScreen) << "the picker is put back";
  lang_english = saved;
}

// A window fits itself to what it held the frame before. When the name list arrives from its
// worker, no input comes, so the picker must ask for the frame that fits it to the list; once
// it fits, and for every other window that stands still, no frame is asked for.
TEST(CoverFrame, WindowsRefitToContentThatArrivesWithoutInput) {
  test::UiHarness ui;
  test::TempDir dir{"refit"};
  App app;
  app.paths = make_data_paths(dir / "RomDatenbank");
  std::filesystem::create_directories(app.paths.data_dir);
  Rom r;
  r.id = 1;
  r.name = "Mario";
  app.db.roms = {r};
  ActionList actions;
  Frame frame;
  auto draw = [&] { frame_update(app, frame, actions); };
  auto settle = [&] {
    for (int i = 0; i < 4; ++i) ui.frame(draw);
    (void)take_frame_request();
  };

  app.cover_browser = CoverBrowser{.rom_id = 1, .kind = CoverKind::Boxart};
  settle();
  ui.frame(draw);
  EXPECT_FALSE(take_frame_request()) << "the picker waits for its list to be asked for";
  auto [tx, rx] = make_channel<CoverNamesMessage>();
  app.cover_names_rx = std::move(rx);
  app.cover_names_loading = true;
  settle();
  const ImGuiWindow* picker = ImGui::FindWindowByName("###covers");
  ASSERT_NE(picker, nullptr);
  const float loading_height = picker->Size.y;

  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back(fmt("Game {:02}", i));
  tx.send(CoverNamesMessage{System::Snes, std::move(names)});
  ui.frame(draw);
  ASSERT_TRUE(app.cover_names);
  EXPECT_FALSE(app.cover_names_loading);
  EXPECT_TRUE(take_frame_request()) << "the list is drawn in a window of the old size";
  ui.frame(draw);
  EXPECT_GT(picker->Size.y, loading_height + 100);
  ui.frame(draw);
  EXPECT_FALSE(take_frame_request()) << "fitted: idle again";
  app.cover_browser.reset();

  app.db.emulators = {Emulator{.id = 7, .name = "Snes9x", .version = "1.62", .path = "/no/snes9x"},
                      Emulator{.id = 8, .name = "bsnes", .path = "/no/bsnes", .notes = "fast"}};
  app.emulator_edit = EmulatorEdit{8, "bsnes", "", "{rom}", "fast"};
  app.dat_collections = {DatCollection{"snes.dat", "Nintendo - Super Nintendo", 3}};
  app.pending_restore = "/b/x.zip";
  app.show_about = true;
  app.show_emulators = true;
  app.show_dat = true;
  settle();
  ui.frame(draw);
  EXPECT_FALSE(take_frame_request()) << "open windows that stand still ask for no frame";
}

}  // namespace
}  // namespace orvel
