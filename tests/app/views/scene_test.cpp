/*
 * Drives scene_view frame by frame and checks how keys, arrow buttons, dragging and the search
 * change the focus index, yaw and pitch kept in App. Scene holds the App and its ROM list; a test
 * changes App or the input state, draws a frame and reads back App, the recorded items or ImGui's
 * draw data. Covers are decoded off the frame, so a picture takes one update to request, a wait
 * for the decoder and another update to arrive. The last test skips the view and calls
 * update_scene_cover with times of its own.
 */
#include "app/views/scene.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app/shell/frame_caches.h"
#include "app/views/cover_decoder.h"
#include "app/views/list_order.h"
#include "app/views/scene_gl.h"
#include "core/text.h"
#include "helpers/pe_builder.h"
#include "helpers/temp_dir.h"
#include "library/paths.h"
#include "ui/glyphs.h"
#include "ui/harness.h"
#include "ui/repaint.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;

// Indices into ImGui's KeysDown array; the Scene constructor ties them to the arrow keys through
// KeyMap, so the two values only have to differ.
constexpr int RIGHT_KEY = 1, LEFT_KEY = 2;

ImVec2 centre(const RecordedItem& i) {
  return ImVec2((i.min.x + i.max.x) * 0.5f, (i.min.y + i.max.y) * 0.5f);
}

std::string png_bytes(uint32_t w, uint32_t h) {
  const test::Bytes png = test::png_rgba(w, h, 200, 200, 200);
  // Built from iterators and not from a C string, so the zero bytes inside a PNG do not cut it
  // short.
  return std::string(png.begin(), png.end());
}

// The destructor body runs before the members are destroyed, so the caches go while the folder,
// the harness and the rest of App still exist.
struct Scene {
  test::TempDir dir{"scene"};
  test::UiHarness ui{ImVec2(900, 700)};
  App app;
  ActionList actions;

  explicit Scene(size_t n) {
    app.paths = make_data_paths(dir.path());
    // Ids start at 1 and list indices at 0, so index 3 is the ROM with id 4, "Game 04". The
    // two-digit hex number keeps name order equal to id order, up to 255 ROMs.
    for (uint64_t id = 1; id <= n; ++id) {
      Rom r;
      r.id = id;
      r.name = fmt("Game {:02X}", id);
      r.system = System::Snes;
      app.db.roms.push_back(std::move(r));
    }
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_RightArrow] = RIGHT_KEY;
    io.KeyMap[ImGuiKey_LeftArrow] = LEFT_KEY;
  }
  ~Scene() { app.caches.reset(); }
  // The list is filtered and ordered anew in each frame, so a changed search_query takes effect
  // with the next one. The function holds `this` and must not outlive the Scene.
  std::function<void()> drawer() {
    return [this] {
      ui.window([&] {
        const std::vector<uint64_t> ids = view_order(app, filter_roms(app));
        scene_view(app, ids, system_rom_count(app), actions);
      });
    };
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) ui.frame(drawer());
  }
  // The second frame shows ImGui the released keys; without it a following call would look like a
  // key still held and not like a new press.
  void press_keys(bool right, bool left) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[RIGHT_KEY] = right;
    io.KeysDown[LEFT_KEY] = left;
    frames(1);
    io.KeysDown[RIGHT_KEY] = io.KeysDown[LEFT_KEY] = false;
    frames(1);
  }
  bool has_text(std::string_view text) const {
    for (const RecordedItem& i : ui.items())
      if (i.label.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST(SceneView, KeysAndArrowButtonsStepThroughTheList) {
  Scene one(1);
  auto draw1 = one.drawer();
  one.frames(1);
  // With a single ROM there is nowhere to step, yet both buttons are found. The index has to stay
  // 0 after next, previous and the right key.
  ASSERT_TRUE(one.ui.click("arrow:next", draw1));
  ASSERT_TRUE(one.ui.click("arrow:previous", draw1));
  one.press_keys(true, false);
  EXPECT_EQ(one.app.focus_index, 0u);
  EXPECT_GT(one.app.scene_yaw, 0.5f);  // still turning

  Scene s(5);
  s.app.focus_index = 2;
  // Both arrows in one frame cancel out, so the index stays at 2.
  s.press_keys(true, true);
  EXPECT_EQ(s.app.focus_index, 2u);
  s.press_keys(true, false);
  EXPECT_EQ(s.app.focus_index, 3u);
  auto draw = s.drawer();
  ASSERT_TRUE(s.ui.click("arrow:next", draw));
  EXPECT_EQ(s.app.focus_index, 4u);
  ASSERT_TRUE(s.ui.click("arrow:next", draw));  // disabled at the end
  EXPECT_EQ(s.app.focus_index, 4u);
  ASSERT_TRUE(s.ui.click("arrow:previous", draw));
  EXPECT_EQ(s.app.focus_index, 3u);
  EXPECT_TRUE(s.has_text("Game 05"));  // the caption follows from the next frame on
  s.frames(1);
  EXPECT_TRUE(s.has_text("Game 04"));
  EXPECT_TRUE(s.has_text(tr("Ziehen zum Drehen", "Drag to rotate")));

  // A filter that shortens the list below the index: the last one is shown.
  s.app.search_query = "Game 01";
  s.frames(1);
  // Compared with the filtered size, so the check does not depend on how many names match; the
  // index was 3 before the search.
  EXPECT_LT(s.app.focus_index, filter_roms(s.app).size());
  s.app.search_query = "zzzzqqqq";
  s.frames(1);
  EXPECT_TRUE(s.has_text(tr("Keine Treffer", "No matches")));
  EXPECT_NE(s.ui.find(utf8_of(glyph::VIEW_3D)), nullptr);
}

TEST(SceneView, DraggingTurnsTheCartridgeAndHoldsThePitch) {
  Scene s(3);
  s.frames(1);
  const RecordedItem* prev = s.ui.find("arrow:previous");
  const RecordedItem* next = s.ui.find("arrow:next");
  ASSERT_TRUE(prev && next);
  // Midway between the two arrows at their height: on the stage, but on neither button. It is
  // worked out before the next frame, which records its items anew.
  const ImVec2 mid((centre(*prev).x + centre(*next).x) * 0.5f, centre(*prev).y);

  // Left alone it turns by 0.45 rad/s.
  const float yaw = s.app.scene_yaw;
  s.frames(1);
  EXPECT_NEAR(s.app.scene_yaw, yaw + 0.45f * s.ui.delta_time, 1e-5);

  s.ui.move_mouse(mid);
  s.frames(1);
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
  s.ui.set_mouse_down(true);
  s.frames(1);
  // Read after the frame with the button down, so that a turn made up to then does not count as
  // part of the drag.
  const float held_yaw = s.app.scene_yaw;
  ImVec2 p = mid;
  p.x -= 40;
  p.y -= 30;
  s.ui.move_mouse(p);
  s.frames(1);
  // 0.01 per point of pointer movement, and no turn of its own meanwhile.
  EXPECT_NEAR(s.app.scene_yaw, held_yaw - 0.4f, 1e-5);
  // The pitch starts at -0.15; 30 points up at 0.01 each take off another 0.3, giving -0.45.
  EXPECT_NEAR(s.app.scene_pitch, -0.15f - 0.3f, 1e-5);
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_ResizeAll);
  // 400 points up would bring the pitch from -0.45 to -4.45; it has to stop at -1.2. The way back
  // is 1200 points, or 12.0, and has to stop at 1.2.
  for (int i = 0; i < 10; ++i) {
    p.y -= 40;  // straight up a long way
    s.ui.move_mouse(p);
    s.frames(1);
  }
  EXPECT_FLOAT_EQ(s.app.scene_pitch, -1.2f);
  for (int i = 0; i < 30; ++i) {
    p.y += 40;
    s.ui.move_mouse(p);
    s.frames(1);
  }
  EXPECT_FLOAT_EQ(s.app.scene_pitch, 1.2f);
  s.ui.set_mouse_down(false);
  s.frames(1);
  EXPECT_EQ(s.app.focus_index, 0u);  // turning is no change of ROM
}

TEST(SceneView, HandsTheCoverPictureAndTheTurnToThePaintCallback) {
  Scene s(2);
  test::write_text(s.app.paths.covers_dir / "1.png", png_bytes(600, 2400));
  s.app.db.roms[0].cover = "1.png";
  (void)take_frame_request();
  s.frames(1);
  EXPECT_TRUE(take_frame_request());  // it turns: a frame is always asked for
  EXPECT_FALSE(s.app.scene_cover) << "decoded off the frame";
  // Waiting only finishes the decoding; the frame after it takes the picture over. The limit of
  // ten rounds turns a cover that never comes into a failed assertion instead of a hang.
  for (int i = 0; i < 10 && !s.app.scene_cover; ++i) {
    frame_caches(s.app).scene_decoder->wait_idle();
    s.frames(1);
  }
  ASSERT_TRUE(s.app.scene_cover);
  // This shared pointer keeps the picture alive to the end of the test, so a later picture cannot
  // get the same address and pass the comparison by chance.
  const auto image = s.app.scene_cover->image;
  // Scaled down to what the GPU is given at most.
  EXPECT_EQ(image->width, 256u);
  EXPECT_EQ(image->height, SCENE_COVER_SIDE);

  // The toolkit's paint: the callback, then its reset of the toolkit's own GL state.
  const ImDrawData* dd = ImGui::GetDrawData();
  ASSERT_NE(dd, nullptr);
  int callbacks = 0;
  bool reset_after = false;
  for (int l = 0; l < dd->CmdListsCount; ++l) {
    const ImDrawList* dl = dd->CmdLists[l];
    for (int c = 0; c < dl->CmdBuffer.Size; ++c) {
      const ImDrawCmd& cmd = dl->CmdBuffer[c];
      // ImDrawCallback_ResetRenderState is a marker for the renderer and not a function of the
      // view, so it is not counted.
      if (!cmd.UserCallback || cmd.UserCallback == ImDrawCallback_ResetRenderState) continue;
      ++callbacks;
      EXPECT_EQ(cmd.UserCallbackData, s.app.scene_gl.get());
      reset_after = c + 1 < dl->CmdBuffer.Size &&
                    dl->CmdBuffer[c + 1].UserCallback == ImDrawCallback_ResetRenderState;
    }
  }
  EXPECT_EQ(callbacks, 1);
  EXPECT_TRUE(reset_after);
  {
    // The paint is shared with the callback and read under its mutex. The lock has to end with
    // this block, before the next frames hand over a new paint from this same thread.
    std::lock_guard lock(s.app.scene_gl->mutex);
    const ScenePaint& paint = s.app.scene_gl->paint;
    EXPECT_EQ(paint.cover_file, "1.png");
    EXPECT_EQ(paint.cover_image.get(), image.get());  // shared, not copied
    EXPECT_FLOAT_EQ(paint.yaw, s.app.scene_yaw);
    EXPECT_FLOAT_EQ(paint.pitch, s.app.scene_pitch);
    EXPECT_GT(paint.stage[2] - paint.stage[0], 800);
    EXPECT_GE(paint.stage[3] - paint.stage[1], 220);
  }

  // Read once: later frames keep the same picture, even after the file is gone.
  std::filesystem::remove(s.app.paths.covers_dir / "1.png");
  s.frames(2);
  ASSERT_TRUE(s.app.scene_cover);
  EXPECT_EQ(s.app.scene_cover->image.get(), image.get());

  // The next ROM has no cover: none is handed on.
  s.press_keys(true, false);
  EXPECT_FALSE(s.app.scene_cover);
  {
    std::lock_guard lock(s.app.scene_gl->mutex);
    EXPECT_FALSE(s.app.scene_gl->paint.cover_image);
  }
}

// The pause runs from the last failed attempt: missing at 0 ms, still resting at 500, tried again
// at 1100 and found to be no picture. That starts a new pause, so the good file is passed over at
// 1500 and read at 2200.
TEST(SceneView, UnreadableCoverIsTriedAgainASecondLater) {
  Scene s(1);
  Rom& rom = s.app.db.roms[0];
  rom.cover = "1.png";
  const auto t0 = FrameClock::now();
  // A frame, and another once the decoder is done.
  auto update = [&](const Rom* r, FrameClock::time_point at) {
    // The first call asks for the cover and the second collects it. Both get the same time, so no
    // part of the retry pause passes between them.
    update_scene_cover(s.app, 1, r, at);
    frame_caches(s.app).scene_decoder->wait_idle();
    update_scene_cover(s.app, 1, r, at);
  };
  update(&rom, t0);
  EXPECT_FALSE(s.app.scene_cover);
  test::write_text(s.app.paths.covers_dir / "1.png", "not a picture");
  update(&rom, t0 + 500ms);
  EXPECT_FALSE(s.app.scene_cover);
  update(&rom, t0 + 1100ms);
  EXPECT_FALSE(s.app.scene_cover);  // read, but no picture: rests again
  test::write_text(s.app.paths.covers_dir / "1.png", png_bytes(8, 8));
  update(&rom, t0 + 1500ms);
  EXPECT_FALSE(s.app.scene_cover);
  update(&rom, t0 + 2200ms);
  ASSERT_TRUE(s.app.scene_cover);
  EXPECT_EQ(s.app.scene_cover->rom_id, 1u);
  EXPECT_EQ(s.app.scene_cover->image->width, 8u) << "not enlarged";
  // A new cover name is read at once; a name leaving the covers folder never.
  rom.cover = "../db.json";
  test::write_text(s.app.paths.data_dir / "db.json", "{}");
  // Only 100 ms after the last update. The file exists, so the name is not turned down for lack of
  // one.
  update(&rom, t0 + 2300ms);
  EXPECT_FALSE(s.app.scene_cover);
  update(nullptr, t0 + 2400ms);
  EXPECT_FALSE(s.app.scene_cover);
}

}  // namespace
}  // namespace orvel
