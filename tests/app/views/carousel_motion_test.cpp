#include "app/views/carousel_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/view_common.h"

namespace orvel {
namespace {

TEST(CarouselMotion, StepPositionAndFocus) {
  EXPECT_FLOAT_EQ(clamp_step(0), 0.001f);
  EXPECT_FLOAT_EQ(clamp_step(0.016f), 0.016f);
  EXPECT_FLOAT_EQ(clamp_step(0.5f), 0.05f);

  struct Case {
    float pos;
    size_t n;
    float clamped;
    size_t focus;
  } cases[] = {
      {-0.4f, 5, 0, 0}, {2.49f, 5, 2.49f, 2}, {2.5f, 5, 2.5f, 3},  // halves away from zero
      {7.3f, 5, 4, 4},  {3.0f, 1, 0, 0},      {1.0f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(clamp_position(c.pos, c.n), c.clamped) << c.pos << " of " << c.n;
    EXPECT_EQ(focus_of(c.pos, c.n), c.focus) << c.pos << " of " << c.n;
  }
}

TEST(CarouselMotion, ArrowKeysSetTheTarget) {
  struct Case {
    size_t focus, n;
    bool right, left;
    std::optional<float> target;
  } cases[] = {
      {2, 5, true, false, 3.0f},          {2, 5, false, true, 1.0f},
      {2, 5, true, true, 1.0f},  // Left comes after Right and starts from the focus
      {4, 5, true, false, 4.0f},          {0, 5, false, true, 0.0f},
      {0, 1, true, false, 0.0f},  // one ROM: the target is the one cover, nothing moves
      {2, 5, false, false, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(key_target(std::nullopt, c.focus, c.n, c.right, c.left), c.target)
        << c.focus << " " << c.right << c.left;
  EXPECT_EQ(key_target(1.0f, 3, 5, false, false), 1.0f);  // no key: the old target stays
}

TEST(CarouselMotion, WheelAndDragPushTheRow) {
  EXPECT_FALSE(wheel_counts(0.5f));
  EXPECT_FALSE(wheel_counts(-0.5f));
  EXPECT_TRUE(wheel_counts(0.51f));

  CarouselMotion m{2, 1, 4.0f};
  apply_wheel(m, 100);  // wheel up: towards the first cover
  EXPECT_FLOAT_EQ(m.vel, -1);
  EXPECT_EQ(m.target, std::nullopt);
  apply_wheel(m, -5000);
  EXPECT_FLOAT_EQ(m.vel, 26);
  apply_wheel(m, 5000);
  apply_wheel(m, 5000);
  EXPECT_FLOAT_EQ(m.vel, -26);

  EXPECT_FLOAT_EQ(drag_spacing(1000, 1), 200);
  EXPECT_FLOAT_EQ(drag_spacing(100, 1), 50);
  EXPECT_FLOAT_EQ(drag_spacing(100, 2), 100);
  // Dragging left by a fifth of a spacing moves the row a fifth of a cover on, at that speed.
  CarouselMotion d{2, 0, 1.0f};
  apply_drag(d, -40, 200, 0.02f);
  EXPECT_FLOAT_EQ(d.pos, 2.2f);
  EXPECT_FLOAT_EQ(d.vel, 10);
  EXPECT_EQ(d.target, std::nullopt);
  apply_drag(d, 200, 200, 0.02f);
  EXPECT_FLOAT_EQ(d.pos, 1.2f);
  EXPECT_FLOAT_EQ(d.vel, -30);
}

TEST(CarouselMotion, ParallaxFollowsThePointerInsideTheStage) {
  const Stage s{100, 50, 400, 200};  // centre (300, 150)
  struct Case {
    std::optional<Vec2f> pointer;
    Vec2f goal;
  } cases[] = {
      {Vec2f{300, 150}, {0, 0}},  {Vec2f{400, 200}, {0.5f, 0.5f}},
      {Vec2f{100, 50}, {-1, -1}},  // the edges belong to the stage
      {Vec2f{500, 250}, {1, 1}},  {Vec2f{501, 150}, {0, 0}},
      {Vec2f{300, 49}, {0, 0}},   {std::nullopt, {0, 0}},
  };
  for (const Case& c : cases) {
    const Vec2f g = parallax_goal(s, c.pointer);
    EXPECT_FLOAT_EQ(g.x, c.goal.x);
    EXPECT_FLOAT_EQ(g.y, c.goal.y);
  }
  const ParallaxStep eased = ease_parallax({0, 1}, {1, 0}, 0.05f);
  const float k = 1 - std::exp(-0.4f);
  EXPECT_FLOAT_EQ(eased.value.x, k);
  EXPECT_FLOAT_EQ(eased.value.y, 1 - k);
  EXPECT_TRUE(eased.moving);
  EXPECT_FALSE(ease_parallax({0.5f, 0}, {0.5019f, 0.001f}, 0.016f).moving);
  EXPECT_TRUE(ease_parallax({0.5f, 0}, {0.5f, -0.0021f}, 0.016f).moving);
}

TEST(CarouselMotion, SpringFrames) {
  struct Case {
    CarouselMotion before;
    size_t n;
    bool parallax_moving;
    CarouselMotion after;
    bool repaint;
  } cases[] = {
      // Pulled towards the target: vel += 0.02 * (68 * 3), pos += 0.02 * vel.
      {{0, 0, 3.0f}, 5, false, {0.0816f, 4.08f, 3.0f}, true},
      // Nearly there: settles exactly on the target and asks for nothing more.
      {{2.995f, 0.01f, 3.0f}, 5, false, {3, 0, std::nullopt}, false},
      // At rest on a whole index: idle, unless the parallax still moves.
      {{3, 0, std::nullopt}, 5, false, {3, 0, std::nullopt}, false},
      {{3, 0, std::nullopt}, 5, true, {3, 0, std::nullopt}, true},
      // Past the first cover: vel = -1 + 0.02 * (68 * 0.2 + 9) = -0.548, pos = -0.21096,
      // then pos * 0.55 and vel * 0.5.
      {{-0.2f, -1, std::nullopt}, 5, false, {-0.116028f, -0.274f, std::nullopt}, true},
      // Past the last: the overshoot beyond 4 shrinks the same way.
      {{4.2f, 1, std::nullopt}, 5, false, {4.116028f, 0.274f, std::nullopt}, true},
      // A target beyond the list pulls only to its end.
      {{3, 0, 9.0f}, 5, false, {3.0272f, 1.36f, 9.0f}, true},
      // ... and settles there: the target is gone, nothing more is asked for.
      {{3.997f, 0.01f, 9.0f}, 5, false, {4, 0, std::nullopt}, false},
  };
  for (const Case& c : cases) {
    CarouselMotion m = c.before;
    EXPECT_EQ(spring_step(m, c.n, 0.02f, c.parallax_moving), c.repaint) << c.before.pos;
    EXPECT_NEAR(m.pos, c.after.pos, 1e-5) << c.before.pos;
    EXPECT_NEAR(m.vel, c.after.vel, 1e-5) << c.before.pos;
    EXPECT_EQ(m.target, c.after.target) << c.before.pos;
  }
}

TEST(CarouselMotion, ARowLeftAloneComesToRestOnAWholeIndex) {
  // A flick coasts, snaps to a cover and then stops asking for frames.
  CarouselMotion m{2, 14, std::nullopt};
  int frames = 0;
  while (spring_step(m, 20, 1.0f / 60, false) && frames < 600) ++frames;
  EXPECT_LT(frames, 600);
  EXPECT_NEAR(m.pos, std::round(m.pos), 0.004f);
  EXPECT_GT(m.pos, 2.5f);
  // A target is reached and settled on exactly.
  CarouselMotion t{0, 0, 7.0f};
  frames = 0;
  while (spring_step(t, 20, 1.0f / 60, false) && frames < 600) ++frames;
  EXPECT_EQ(t.pos, 7.0f);
  EXPECT_EQ(t.target, std::nullopt);
}

TEST(CarouselMotion, CaptionOpacityAndVisibleRange) {
  EXPECT_FLOAT_EQ(caption_opacity(2), 1);
  EXPECT_NEAR(caption_opacity(2.1f), 0.76f, 1e-5);
  EXPECT_FLOAT_EQ(caption_opacity(1.75f), 0.4f);
  EXPECT_FLOAT_EQ(caption_opacity(2.5f), 0.12f);

  using Range = std::pair<size_t, size_t>;
  EXPECT_EQ(visible_range(0, 1), (Range{0, 0}));
  EXPECT_EQ(visible_range(2, 10), (Range{0, 6}));
  EXPECT_EQ(visible_range(10, 20000), (Range{6, 14}));
  EXPECT_EQ(visible_range(19999, 20000), (Range{19995, 19999}));
}

TEST(CarouselMotion, DrawOrderFarthestFirstStable) {
  struct Case {
    std::vector<size_t> in;
    float centre;
    std::vector<size_t> out;
  } cases[] = {
      {{0, 1, 2, 3, 4}, 2, {0, 4, 1, 3, 2}},
      // Half-way: equal distances keep their order, so the lower index is drawn first.
      {{0, 1, 2, 3, 4, 5}, 2.5f, {0, 5, 1, 4, 2, 3}},
      {{6, 7, 8, 9, 10}, 9.8f, {6, 7, 8, 9, 10}},
      {{}, 0, {}},
  };
  for (Case& c : cases) {
    sort_draw_order(c.in, c.centre);
    EXPECT_EQ(c.in, c.out) << c.centre;
  }
}

void expect_quad(const CoverGeometry& g, std::array<Vec2f, 4> want) {
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(g.quad[k].x, want[k].x, 0.01f) << "corner " << k;
    EXPECT_NEAR(g.quad[k].y, want[k].y, 0.01f) << "corner " << k;
  }
}

// A stage 1000 x 560 at the origin: centre (500, 280), horizon 400.
TEST(CarouselGeometry, CentredAndSideCovers) {
  const Stage s{0, 0, 1000, 560};
  // Centred, upright cover: the height limit 0.97 * 400 decides, 388 x 279.36.
  const CoverGeometry c = cover_geometry(2, 2, s, 0.72f, {}, 1);
  EXPECT_FLOAT_EQ(c.scale, 1);
  EXPECT_NEAR(c.width, 279.36f, 0.01f);
  EXPECT_NEAR(c.height, 388, 0.01f);
  EXPECT_NEAR(c.left, 360.32f, 0.01f);
  EXPECT_NEAR(c.top, 12, 0.01f);
  EXPECT_FLOAT_EQ(c.bottom, 400);
  EXPECT_FLOAT_EQ(c.brightness, 1);
  EXPECT_FLOAT_EQ(c.shade, 0);
  expect_quad(c, {Vec2f{360.32f, 12}, {639.68f, 12}, {639.68f, 400}, {360.32f, 400}});

  // One to the right: scale 1/1.9, centre 700, 147.03 x 204.21, turned by 0.5 with its left
  // edge whole and its right edge moved in by 22.05 and down by 16.34.
  const CoverGeometry r = cover_geometry(3, 2, s, 0.72f, {}, 1);
  EXPECT_NEAR(r.scale, 0.526316f, 1e-5);
  EXPECT_NEAR(r.centre_x, 700, 0.01f);
  EXPECT_NEAR(r.width, 147.03f, 0.01f);
  EXPECT_NEAR(r.height, 204.21f, 0.01f);
  EXPECT_FLOAT_EQ(r.turn, 0.5f);
  EXPECT_FLOAT_EQ(r.brightness, 0.84f);
  EXPECT_FLOAT_EQ(r.shade, 0.16f);
  expect_quad(r, {Vec2f{626.49f, 195.79f}, {751.46f, 212.13f}, {751.46f, 383.66f}, {626.49f, 400}});

  // Two to the left: centre 233.33, turn capped at 0.55, its left edge moved in.
  const CoverGeometry l = cover_geometry(0, 2, s, 0.72f, {}, 1);
  EXPECT_NEAR(l.centre_x, 233.33f, 0.01f);
  EXPECT_FLOAT_EQ(l.turn, 0.55f);
  EXPECT_FLOAT_EQ(l.brightness, 0.68f);
  expect_quad(l, {Vec2f{199.91f, 273.62f}, {283.22f, 261.43f}, {283.22f, 400}, {199.91f, 387.81f}});

  // Far away the fade and the shade stop at their limits.
  const CoverGeometry far = cover_geometry(8, 2, s, 0.72f, {}, 1);
  EXPECT_FLOAT_EQ(far.brightness, 0.35f);
  EXPECT_FLOAT_EQ(far.shade, 0.5f);
}

TEST(CarouselGeometry, AspectAndParallax) {
  EXPECT_FLOAT_EQ(cover_aspect(400, 200), 2);
  EXPECT_FLOAT_EQ(cover_aspect(400, 0), 0.72f);
  const Stage s{0, 0, 1000, 560};
  // A wide picture is held by the width limit: 420 x 210.
  const CoverGeometry wide = cover_geometry(0, 0, s, 2, {}, 1);
  EXPECT_NEAR(wide.width, 420, 0.01f);
  EXPECT_NEAR(wide.height, 210, 0.01f);

  // Parallax (1, -1) on the centred cover: every corner moves by (18, -7), then the tilt
  // (6, 4) spreads the corners.
  const CoverGeometry flat = cover_geometry(2, 2, s, 0.72f, {}, 1);
  const CoverGeometry tilted = cover_geometry(2, 2, s, 0.72f, {1, -1}, 1);
  const Vec2f moved[4] = {{12, -3}, {12, -11}, {24, -11}, {24, -3}};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(tilted.quad[k].x - flat.quad[k].x, moved[k].x, 1e-3) << k;
    EXPECT_NEAR(tilted.quad[k].y - flat.quad[k].y, moved[k].y, 1e-3) << k;
  }
  // The offsets are points: on a doubled display they double.
  const CoverGeometry doubled = cover_geometry(2, 2, s, 0.72f, {1, -1}, 2);
  EXPECT_NEAR(doubled.quad[0].x - flat.quad[0].x, 24, 1e-3);
  // The cover rectangle (the clickable area) does not move with the parallax.
  EXPECT_FLOAT_EQ(tilted.left, flat.left);
}

TEST(CarouselGeometry, LayerColours) {
  const Stage s{0, 0, 1000, 560};
  struct Case {
    size_t i;
    float speed;
    bool centred;
    CoverPaint paint;
  } cases[] = {
      // Centred at rest: full picture, reflection 255 * 0.38, gloss 0.05.
      {2, 0, true, {255, 96, 0, 12, 4}},
      // One aside while gliding at 12 per second or faster: 0.84 bright, shade 0.16 and the
      // strongest gloss, 0.526 * 0.19.
      {3, 12, false, {214, 64, 40, 25, 8}},
      {3, -30, false, {214, 64, 40, 25, 8}},
      // Four aside: faded to 0.36 with half shade.
      {6, 0, false, {92, 27, 127, 2, 0}},
  };
  for (const Case& c : cases) {
    const CoverGeometry g = cover_geometry(c.i, 2, s, 0.72f, {}, 1);
    EXPECT_EQ(cover_paint(g, c.centred, c.speed), c.paint) << c.i << " at " << c.speed;
  }
}

}  // namespace
}  // namespace orvel
