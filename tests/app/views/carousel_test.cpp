#include "app/views/carousel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "app/handlers/dats.h"
#include "app/views/list_order.h"
#include "app/views/view_covers.h"
#include "core/image.h"
#include "core/text.h"
#include "helpers/temp_dir.h"
#include "library/paths.h"
#include "ui/glyphs.h"
#include "ui/harness.h"
#include "ui/repaint.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;

constexpr int RIGHT_KEY = 1, LEFT_KEY = 2;

Rom make_rom(uint64_t id, std::string name) {
  Rom r;
  r.id = id;
  r.name = std::move(name);
  r.system = System::Snes;
  r.region = "Europa";
  r.size = 1 << 20;
  return r;
}

std::string png_bytes(uint32_t w, uint32_t h) {
  Image img;
  img.width = w;
  img.height = h;
  img.pixels.assign(static_cast<size_t>(w) * h * 4, 200);
  auto png = encode_png(img);
  return std::string(png->begin(), png->end());
}

ImVec2 centre(const RecordedItem& i) {
  return ImVec2((i.min.x + i.max.x) * 0.5f, (i.min.y + i.max.y) * 0.5f);
}

// ROMs "Game 01" .. with ids 1 .. n (hexadecimal, so that the names sort as the ids).
struct Carousel {
  test::TempDir dir{"carousel"};
  test::UiHarness ui{ImVec2(1000, 900)};
  App app;
  ActionList actions;
  float wheel_after = -1;  // the wheel as the rest of the frame sees it

  explicit Carousel(size_t n) {
    app.paths = make_data_paths(dir.path());
    for (uint64_t id = 1; id <= n; ++id)
      app.db.roms.push_back(make_rom(id, fmt("Game {:02X}", id)));
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_RightArrow] = RIGHT_KEY;
    io.KeyMap[ImGuiKey_LeftArrow] = LEFT_KEY;
  }
  ~Carousel() {
    app.carousel_textures.clear();
    app.caches.reset();
    delete_released_textures();
  }
  std::function<void()> drawer() {
    return [this] {
      ui.window([&] {
        const std::vector<uint64_t> ids = view_order(app, filter_roms(app));
        carousel_view(app, ids, system_rom_count(app), actions);
        wheel_after = ImGui::GetIO().MouseWheel;
      });
    };
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) ui.frame(drawer());
  }
  // Frames until the decoder has nothing left to hand over.
  void settle_covers() {
    for (int i = 0; i < 20; ++i) {
      carousel_covers(app).decoder().wait_idle();
      ui.frame(drawer());
      if (!carousel_covers(app).busy()) return;
    }
  }
  void press_keys(bool right, bool left) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[RIGHT_KEY] = right;
    io.KeysDown[LEFT_KEY] = left;
    ui.frame(drawer());
    io.KeysDown[RIGHT_KEY] = io.KeysDown[LEFT_KEY] = false;
    ui.frame(drawer());
  }
  bool has_text(std::string_view text) const {
    for (const RecordedItem& i : ui.items())
      if (i.label.find(text) != std::string::npos) return true;
    return false;
  }
  void cover_file(uint64_t id, const std::string& bytes) {
    test::write_text(app.paths.covers_dir / fmt("{}.png", id), bytes);
    find_rom(app.db, id)->cover = fmt("{}.png", id);
  }
};

TEST(CarouselView, EmptyListsSayWhyAndKeepTheMotion) {
  Carousel c(0);
  c.app.carousel_pos = 3.5f;
  c.app.carousel_target = 2.0f;
  c.frames(1);
  EXPECT_TRUE(c.has_text(tr("Noch keine ROMs in diesem System", "No ROMs for this system yet")));
  EXPECT_NE(c.ui.find(utf8_of(glyph::VIEW_CAROUSEL)), nullptr);
  c.app.db.roms.push_back(make_rom(1, "Game"));
  c.app.search_query = "zzzzqqqq";
  c.frames(1);
  EXPECT_TRUE(c.has_text(tr("Keine Treffer", "No matches")));
  EXPECT_EQ(c.ui.find("arrow:next"), nullptr);  // no stage
  EXPECT_FLOAT_EQ(c.app.carousel_pos, 3.5f);
  EXPECT_EQ(c.app.carousel_target, 2.0f);
}

TEST(CarouselView, ClicksOnCoversSelectOrGlide) {
  Carousel c(5);
  c.app.carousel_pos = 2;
  auto draw = c.drawer();
  c.frames(1);
  EXPECT_EQ(c.app.focus_index, 2u);
  const RecordedItem* mid = c.ui.find("Game 03");
  const RecordedItem* next = c.ui.find("Game 04");
  const RecordedItem* prev = c.ui.find("Game 02");
  ASSERT_TRUE(mid && next && prev);
  ASSERT_LT(next->min.x, mid->max.x);  // the neighbour's area reaches under the centred cover

  // Where they overlap the nearer cover takes the click.
  c.ui.click_at(ImVec2((next->min.x + mid->max.x) * 0.5f, centre(*mid).y), draw);
  EXPECT_EQ(c.actions, ActionList{Action::SelectRom{.rom_id = 3}});
  EXPECT_EQ(c.app.view_mode, ViewMode::List);

  // A side cover glides into the middle.
  c.actions.clear();
  c.ui.click_at(ImVec2(prev->min.x + 3, centre(*prev).y), draw);
  EXPECT_TRUE(c.actions.empty());
  EXPECT_EQ(c.app.carousel_target, 1.0f);
  c.ui.move_mouse(ImVec2(-100, -100));
  c.frames(120);
  EXPECT_EQ(c.app.carousel_pos, 1.0f);
  EXPECT_EQ(c.app.carousel_target, std::nullopt);
  EXPECT_EQ(c.app.focus_index, 1u);
}

TEST(CarouselView, ArrowButtonsAndKeys) {
  Carousel one(1);
  auto draw = one.drawer();
  one.frames(1);
  ASSERT_TRUE(one.ui.click("arrow:next", draw));
  ASSERT_TRUE(one.ui.click("arrow:previous", draw));
  EXPECT_EQ(one.app.carousel_target, std::nullopt);  // both disabled
  one.press_keys(true, false);
  EXPECT_EQ(one.app.carousel_target, std::nullopt);  // set to 0 and settled there at once
  EXPECT_EQ(one.app.carousel_pos, 0.0f);

  Carousel c(5);
  c.app.carousel_pos = 2;
  auto draw5 = c.drawer();
  c.frames(1);
  ASSERT_TRUE(c.ui.click("arrow:next", draw5));
  EXPECT_EQ(c.app.carousel_target, 3.0f);
  ASSERT_TRUE(c.ui.click("arrow:previous", draw5));  // the focus is still 2
  EXPECT_EQ(c.app.carousel_target, 1.0f);

  c.app.carousel_target.reset();
  c.app.carousel_pos = 2;
  c.app.carousel_vel = 0;
  c.press_keys(true, true);  // Left after Right: one back
  EXPECT_EQ(c.app.carousel_target, 1.0f);

  // While the search field holds the keyboard the keys are its own.
  c.app.carousel_target.reset();
  c.app.carousel_pos = 2;
  c.app.carousel_vel = 0;
  c.ui.move_mouse(ImVec2(-100, -100));
  c.frames(1);
  const RecordedItem* glyph = c.ui.find(utf8_of(glyph::SEARCH));
  ASSERT_NE(glyph, nullptr);
  c.ui.click_at(ImVec2(glyph->max.x + 40, centre(*glyph).y), draw5);
  c.press_keys(true, false);
  EXPECT_EQ(c.app.carousel_target, std::nullopt);
  EXPECT_EQ(c.app.carousel_pos, 2.0f);
}

TEST(CarouselView, WheelOverTheStage) {
  Carousel c(6);
  c.app.carousel_pos = 2;
  c.frames(1);
  const RecordedItem* mid = c.ui.find("Game 03");
  ASSERT_NE(mid, nullptr);
  ImGuiIO& io = ImGui::GetIO();

  // A step too small to count is left to the rest of the frame, and the target stays.
  c.app.carousel_target = 4.0f;
  c.ui.move_mouse(centre(*mid));
  io.MouseWheel = 0.001f;  // 0.5 points
  c.frames(1);
  EXPECT_FLOAT_EQ(c.wheel_after, 0.001f);
  EXPECT_EQ(c.app.carousel_target, 4.0f);
  c.app.carousel_target.reset();
  c.app.carousel_pos = 2;
  c.app.carousel_vel = 0;

  // One step down moves the row one cover on; the step is used up.
  io.MouseWheel = -1;
  c.frames(1);
  EXPECT_EQ(c.wheel_after, 0.0f);
  EXPECT_EQ(c.app.carousel_target, std::nullopt);
  c.frames(150);
  EXPECT_EQ(c.app.focus_index, 3u);
  EXPECT_NEAR(c.app.carousel_pos, 3, 0.004f);

  // Below the stage (over the caption) the wheel is not the carousel's.
  c.ui.move_mouse(ImVec2(500, 885));
  io.MouseWheel = -1;
  c.frames(1);
  EXPECT_EQ(c.wheel_after, -1.0f);
  EXPECT_NEAR(c.app.carousel_vel, 0.0f, 0.05f);
}

TEST(CarouselView, DragCarriesItsSpeedAndIsNoClick) {
  Carousel c(20);
  c.app.carousel_pos = 5;
  auto draw = c.drawer();
  c.frames(1);
  const RecordedItem* mid = c.ui.find("Game 06");
  const RecordedItem* prev = c.ui.find("arrow:previous");
  const RecordedItem* next = c.ui.find("arrow:next");
  ASSERT_TRUE(mid && prev && next);
  const float stage_w = centre(*next).x - centre(*prev).x + 52;
  const float spacing = 0.2f * stage_w;

  ImVec2 p = centre(*mid);
  c.ui.move_mouse(p);
  c.frames(1);
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
  c.ui.set_mouse_down(true);
  c.frames(1);
  for (int i = 0; i < 4; ++i) {
    p.x -= 30;
    c.ui.move_mouse(p);
    c.frames(1);
  }
  // Dragged left by 120: the row followed by 120 / spacing, at the last frame's speed.
  EXPECT_NEAR(c.app.carousel_pos, 5 + 120 / spacing, 1e-4);
  EXPECT_NEAR(c.app.carousel_vel, (30 / spacing) / c.ui.delta_time, 1e-2);
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_ResizeAll);
  c.ui.set_mouse_down(false);
  c.frames(1);
  c.ui.move_mouse(ImVec2(-100, -100));
  c.frames(240);
  EXPECT_TRUE(c.actions.empty());
  EXPECT_EQ(c.app.view_mode, ViewMode::List);        // unchanged: it started there
  EXPECT_GT(c.app.carousel_pos, 5 + 120 / spacing);  // coasted on
  EXPECT_NEAR(c.app.carousel_pos, std::round(c.app.carousel_pos), 0.004f);
}

// The shell draws only on input or when asked: a moving row asks for every frame, a resting
// one for none.
TEST(CarouselView, AsksForFramesOnlyWhileTheRowMoves) {
  Carousel c(10);
  c.app.carousel_pos = 2;
  c.ui.move_mouse(ImVec2(-100, -100));
  c.frames(1);
  (void)take_frame_request();
  c.frames(1);
  EXPECT_FALSE(take_frame_request()) << "at rest";

  c.press_keys(true, false);
  int moving = 0;
  while (take_frame_request() && moving < 600) {
    c.frames(1);
    ++moving;
  }
  EXPECT_GT(moving, 5) << "every frame of the glide is asked for";
  EXPECT_LT(moving, 600) << "and the asking stops";
  EXPECT_EQ(c.app.carousel_pos, 3.0f);

  // The list shrinks (here: the search) while the row heads for a cover past its new end:
  // it comes to rest on the last cover instead of asking for frames for ever.
  c.press_keys(true, false);  // aiming at cover 4
  for (size_t i = 0; i < 3; ++i) c.app.db.roms[i].favorite = true;
  c.app.favorites_only = true;  // three covers left
  int frames = 0;
  do {
    c.frames(1);
  } while (take_frame_request() && ++frames < 600);
  EXPECT_LT(frames, 600);
  EXPECT_EQ(c.app.carousel_target, std::nullopt);
  EXPECT_EQ(c.app.carousel_pos, 2.0f);
}

TEST(CarouselView, CaptionNamesTheCentredRom) {
  Carousel c(3);
  c.app.db.roms[1].crc32 = "1A2B3C4D";
  c.app.carousel_pos = 1;
  c.frames(1);
  EXPECT_NE(c.ui.find("Game 02"), nullptr);
  EXPECT_TRUE(c.has_text(fmt("SNES  ·  {}  ·  1.00 MB  (8 Mbit)", tr("Europa", "Europe"))));
  EXPECT_FALSE(c.has_text(tr("verifiziert", "verified")));
  c.app.dat_index.insert(0x1A2B3C4D, "Game Two (Europe)");
  c.frames(1);
  EXPECT_TRUE(c.has_text(tr("verifiziert", "verified")));
}

TEST(CarouselView, CoversArriveOffTheGuiThreadAndStayWithinTheBudget) {
  Carousel c(40);
  std::filesystem::create_directories(c.app.paths.covers_dir);
  const std::string square = png_bytes(640, 640);
  for (uint64_t id = 1; id <= 40; ++id) c.cover_file(id, square);
  c.cover_file(2, png_bytes(100, 50));  // enlarged to fit
  c.app.carousel_pos = 0;
  c.frames(1);
  // The first frame only asks for them: every cover shows the placeholder.
  EXPECT_TRUE(c.app.carousel_textures.empty());
  c.settle_covers();
  ASSERT_EQ(c.app.carousel_textures.size(), 5u);  // covers 0 .. 4 around the first
  EXPECT_EQ(c.app.carousel_textures[1].texture->name(), "caro-1");
  EXPECT_EQ(c.app.carousel_textures[2].texture->width(), 640u);
  EXPECT_EQ(c.app.carousel_textures[2].texture->height(), 320u);

  uint64_t most = 0;
  for (int pos = 1; pos < 40; ++pos) {
    c.app.carousel_pos = static_cast<float>(pos);
    c.app.carousel_vel = 0;
    c.settle_covers();
    most = std::max(most, carousel_texture_bytes(c.app));
  }
  EXPECT_LE(most, CAROUSEL_TEXTURE_BUDGET);
  EXPECT_GT(most, CAROUSEL_TEXTURE_BUDGET - 2 * 640 * 640 * 4);
  for (uint64_t id = 36; id <= 40; ++id) EXPECT_TRUE(c.app.carousel_textures.contains(id)) << id;
  EXPECT_FALSE(c.app.carousel_textures.contains(1));  // shown longest ago
  EXPECT_EQ(c.app.carousel_textures.size(), test::fake_textures().uploaded.size() -
                                                test::fake_textures().destroyed.size() -
                                                released_texture_count());
}

TEST(CarouselCoversCache, BrokenCoverRestsAndAReplacedOneIsLoadedAfresh) {
  Carousel c(2);
  std::filesystem::create_directories(c.app.paths.covers_dir);
  c.cover_file(1, "not an image");
  ViewCovers& covers = carousel_covers(c.app);
  const auto t0 = FrameClock::now();
  auto frame = [&](FrameClock::time_point now) {
    covers.begin_frame(c.app, now);
    const Texture* t = covers.texture(c.app, 1, now);
    covers.end_frame(c.app);
    covers.decoder().wait_idle();
    return t;
  };
  EXPECT_EQ(frame(t0), nullptr);
  EXPECT_EQ(frame(t0 + 20ms), nullptr);  // the failed picture came back
  // Fixed on disk, but the failure rests for a second: not read again on every frame.
  test::write_text(c.app.paths.covers_dir / "1.png", png_bytes(8, 8));
  EXPECT_EQ(frame(t0 + 40ms), nullptr);
  EXPECT_FALSE(covers.busy());
  EXPECT_EQ(frame(t0 + 900ms), nullptr);
  EXPECT_FALSE(covers.busy());
  EXPECT_EQ(frame(t0 + 1100ms), nullptr);  // asked again
  EXPECT_NE(frame(t0 + 1120ms), nullptr);

  // A cover replaced under the same name while its old picture is decoded: the old picture is
  // dropped and the new file loaded.
  c.app.carousel_textures.clear();
  const size_t uploads = test::fake_textures().uploaded.size();
  EXPECT_EQ(frame(t0 + 2s), nullptr);  // decoded, not uploaded yet
  forget_cover_textures(c.app, 1);
  EXPECT_EQ(frame(t0 + 2s + 20ms), nullptr);
  EXPECT_EQ(test::fake_textures().uploaded.size(), uploads);
  EXPECT_NE(frame(t0 + 2s + 40ms), nullptr);
  EXPECT_EQ(test::fake_textures().uploaded.size(), uploads + 1);

  // A ROM without a cover loses its texture.
  c.app.db.roms[0].cover.clear();
  EXPECT_EQ(frame(t0 + 3s), nullptr);
  EXPECT_FALSE(c.app.carousel_textures.contains(1));
}

// Every view's textures share one budget: the covers shown longest ago go first, whichever
// view showed them, and none a view shows in its latest frame.
TEST(ViewCoversBudget, OneBudgetForEveryViewLeastRecentlyShownFirst) {
  Carousel c(80);
  std::filesystem::create_directories(c.app.paths.covers_dir);
  const std::string square = png_bytes(640, 640);
  for (uint64_t id = 1; id <= 80; ++id) c.cover_file(id, square);
  const auto now = FrameClock::now();
  // One frame of `view` showing `ids`, then frames until their pictures are in.
  auto show = [&](ViewCovers& view, std::initializer_list<uint64_t> ids) {
    for (int i = 0; i < 10; ++i) {
      view.begin_frame(c.app, now);
      for (uint64_t id : ids) view.texture(c.app, id, now);
      view.end_frame(c.app);
      for (uint64_t id : ids) {  // in view: never released
        if (i > 0) {
          EXPECT_TRUE(view.textures(c.app).contains(id)) << id;
        }
      }
      view.decoder().wait_idle();
      if (!view.busy() && i > 0) break;
    }
  };
  ViewCovers& list = list_covers(c.app);
  ViewCovers& gallery = gallery_covers(c.app);
  ViewCovers& carousel = carousel_covers(c.app);
  for (uint64_t id = 1; id <= 60; id += 3) show(list, {id, id + 1, id + 2});
  for (uint64_t id = 1; id <= 60; id += 3) show(gallery, {id, id + 1, id + 2});
  EXPECT_EQ(c.app.thumb_textures.size(), 60u);  // 60 x 96 x 96 and 60 x 256 x 256: within
  EXPECT_EQ(c.app.gallery_textures.size(), 60u);
  uint64_t most = 0;
  for (uint64_t id = 1; id <= 80; id += 2) {
    show(carousel, {id, id + 1});
    most = std::max(most, cover_texture_bytes(c.app));
  }
  EXPECT_LE(most, COVER_TEXTURE_BUDGET);
  // The list's thumbnails were shown first, then the gallery's tiles, then the carousel's.
  EXPECT_TRUE(c.app.thumb_textures.empty());
  EXPECT_TRUE(c.app.gallery_textures.empty());
  EXPECT_TRUE(c.app.carousel_textures.contains(80));
  EXPECT_FALSE(c.app.carousel_textures.contains(1));
  EXPECT_GT(cover_texture_bytes(c.app), COVER_TEXTURE_BUDGET - 2 * 640 * 640 * 4);
}

}  // namespace
}  // namespace orvel
