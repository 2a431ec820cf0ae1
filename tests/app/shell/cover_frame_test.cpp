// The cover steps of the frame loop: replies are taken early in the frame, the picker draws
// with the shown names and keeps what its widgets changed.
#include <gtest/gtest.h>

#include "app/shell/frame.h"
#include "core/text.h"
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

}  // namespace
}  // namespace orvel
