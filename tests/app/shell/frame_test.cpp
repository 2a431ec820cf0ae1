/*
 * Checks the positions of the action types and what single frames of frame_update show or change:
 * the import of dropped paths, the welcome screen, the theme and two windows. Each frame test sets
 * fields of App and Frame, draws through the harness and looks for text by its exact label. The
 * actions list is passed in where a test must see what was queued or keep it from running.
 */
#include "app/shell/frame.h"

#include <gtest/gtest.h>

#include "app/actions.h"
#include "ui/harness.h"
#include "ui/style.h"

namespace orvel {
namespace {

// The indices are pinned, so a type put in anywhere but the end shifts those after it and these
// numbers must follow. With 75 types the last index is 74.
TEST(Actions, CatalogueOrder) {
  EXPECT_EQ(std::variant_size_v<ActionVariant>, 75u);
  EXPECT_EQ(Action(Action::ImportRoms{}).index(), 0u);
  EXPECT_EQ(Action(Action::ImportPaths{}).index(), 1u);
  EXPECT_EQ(Action(Action::CancelRestore{}).index(), 8u);
  EXPECT_EQ(Action(Action::UpdateSave{}).index(), 33u);
  EXPECT_EQ(Action(Action::ToggleGroup{}).index(), 45u);
  EXPECT_EQ(Action(Action::SelectSystem{}).index(), 56u);
  EXPECT_EQ(Action(Action::ToggleTheme{}).index(), 71u);
  EXPECT_EQ(Action(Action::OpenDatWindow{}).index(), 74u);
  Action a =
      Action::UpdateHack{.rom_id = 1, .set_id = 2, .hack_id = 3, .name = "n", .version = "v"};
  EXPECT_EQ(std::get<Action::UpdateHack>(a).version, "v");
}

TEST(FrameUpdate, DroppedPathsComeFirstAsOneImport) {
  test::UiHarness ui;
  App app;
  app.status = "Bereit.";
  ActionList actions;
  Frame frame;
  frame.dropped = {"/a/one.sfc", "", "/b/two.ips"};
  ui.frame([&] { frame_update(app, frame, actions); });
  ASSERT_FALSE(actions.empty());
  ASSERT_TRUE(std::holds_alternative<Action::ImportPaths>(actions[0]));
  EXPECT_EQ(std::get<Action::ImportPaths>(actions[0]).paths,
            (std::vector<std::filesystem::path>{"/a/one.sfc", "/b/two.ips"}));
  // The literal is split because a hex escape takes in as many hex digits as follow, and the B and
  // e of Bereit would count as such.
  EXPECT_NE(ui.find("\xEE\x83\xB9"
                    "Bereit."),
            nullptr);                                   // the status bar
  EXPECT_NE(ui.find("Willkommen bei Orvel"), nullptr);  // the welcome screen
}

TEST(FrameUpdate, ASelectionNamingNoRomShowsTheWelcome) {
  test::UiHarness ui;
  App app;
  Rom r;
  r.id = 1;
  app.db.roms.push_back(r);
  // The library has a ROM but none with this id, so the selection is set and still finds nothing.
  app.selected = 42;
  Frame frame;
  ui.frame([&] { frame_update(app, frame); });
  EXPECT_NE(ui.find("Keine ROM ausgewählt"), nullptr);
  app.selected = 1;
  ui.frame([&] { frame_update(app, frame); });
  EXPECT_EQ(ui.find("Keine ROM ausgewählt"), nullptr);
}

TEST(FrameUpdate, FollowsTheSystemThemeOnlyWhenAsked) {
  test::UiHarness ui;
  App app;
  // A global shared with other tests. The checks are EXPECTs, so even after a failure the last
  // line is reached and sets it back to light.
  dark_theme = false;
  Frame frame;
  frame.system_theme = SystemTheme::Dark;
  ui.frame([&] { frame_update(app, frame); });
  EXPECT_FALSE(dark_theme);
  app.follow_system_theme = true;
  ui.frame([&] { frame_update(app, frame); });
  EXPECT_TRUE(dark_theme);
  // The flag alone would not show that the colours were applied, so a style colour is compared
  // with the dark palette.
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_WindowBg]),
            to_imgui(palette_for(true).surface));
  frame.system_theme.reset();  // nothing reported: unchanged
  ui.frame([&] { frame_update(app, frame); });
  EXPECT_TRUE(dark_theme);
  dark_theme = false;
}

TEST(FrameUpdate, AboutAndRestoreWindows) {
  test::UiHarness ui;
  App app;
  app.paths = make_data_paths("/x/RomDatenbank");
  app.show_about = true;
  app.pending_restore = "/backups/alt.zip";
  ActionList actions;
  Frame frame;
  auto draw = [&] { frame_update(app, frame, actions); };
  ui.frame(draw);
  ui.frame(draw);  // windows that size themselves settle after their first frame
  EXPECT_NE(ui.find("Datei: alt.zip"), nullptr);
  EXPECT_NE(ui.find("Daten: /x/RomDatenbank"), nullptr);
  // Closes the About window only; the restore window is left pending.
  ASSERT_TRUE(ui.click("Schließen", draw));
  EXPECT_FALSE(app.show_about);
  ui.frame(draw);
  EXPECT_EQ(ui.find("Daten: /x/RomDatenbank"), nullptr);
}

}  // namespace
}  // namespace orvel
