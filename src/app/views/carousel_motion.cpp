/*
 * Computes the row's movement and the look of its covers from plain numbers, without drawing
 * anything. Wheel and drag change the velocity and drop the target, key_target picks a new one,
 * and spring_step moves the row on by one time step. From the resulting position cover_geometry
 * derives a cover's place and corners, and cover_paint turns that geometry into layer opacities.
 * The motion state is passed in by the caller, who also supplies the step length in seconds.
 */
#include "app/views/carousel_motion.h"

#include <algorithm>
#include <cmath>

namespace orvel {
namespace {

float last_index(size_t n) { return n == 0 ? 0.0f : static_cast<float>(n - 1); }

// Clamps first, because converting a float outside the byte range is undefined.
uint8_t byte_truncated(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

}  // namespace

float clamp_position(float pos, size_t n) { return std::min(last_index(n), std::max(0.0f, pos)); }

size_t focus_of(float pos, size_t n) {
  if (n == 0) return 0;
  const float r = std::round(pos);
  // Written as a negation so that NaN also ends up at 0 instead of reaching the cast to size_t.
  if (!(r > 0.0f)) return 0;
  return std::min(static_cast<size_t>(r), n - 1);
}

std::optional<float> key_target(std::optional<float> target, size_t focus, size_t n, bool right,
                                bool left) {
  if (right) target = std::min(last_index(n), static_cast<float>(focus + 1));
  if (left) target = static_cast<float>(focus == 0 ? 0 : focus - 1);
  return target;
}

bool wheel_counts(float delta) { return std::fabs(delta) > 0.5f; }

void apply_wheel(CarouselMotion& m, float delta) {
  m.target.reset();
  // From rest, a delta of 500 points gives a velocity of -10; three in a row would give -30 and
  // are held to -26.
  m.vel = std::clamp(m.vel - 0.02f * delta, -CAROUSEL_WHEEL_LIMIT, CAROUSEL_WHEEL_LIMIT);
}

float drag_spacing(float stage_width, float unit) {
  return std::max(0.2f * stage_width, 50.0f * unit);
}

void apply_drag(CarouselMotion& m, float delta, float spacing, float step) {
  const float moved = delta / spacing;
  m.target.reset();
  // With a spacing of 200, a drag of 50 to the right moves the row back by 0.25; in a step of 1/60
  // s that is a velocity of -15. The step must be above zero.
  m.pos -= moved;
  m.vel = std::clamp(-moved / step, -CAROUSEL_DRAG_LIMIT, CAROUSEL_DRAG_LIMIT);
}

Vec2f parallax_goal(const Stage& stage, std::optional<Vec2f> pointer) {
  if (!pointer || !stage.contains(*pointer) || stage.width <= 0 || stage.height <= 0) return {};
  return {std::clamp((pointer->x - stage.centre_x()) / (0.5f * stage.width), -1.0f, 1.0f),
          std::clamp((pointer->y - stage.centre_y()) / (0.5f * stage.height), -1.0f, 1.0f)};
}

ParallaxStep ease_parallax(Vec2f p, Vec2f goal, float step) {
  ParallaxStep out;
  out.moving = std::fabs(goal.x - p.x) > 0.002f || std::fabs(goal.y - p.y) > 0.002f;
  // The exponential makes the easing independent of the frame rate: for a fixed goal, two half
  // steps end where one whole step does.
  const float k = 1.0f - std::exp(-8.0f * step);
  out.value = {p.x + k * (goal.x - p.x), p.y + k * (goal.y - p.y)};
  return out;
}

bool spring_step(CarouselMotion& m, size_t n, float step, bool parallax_moving) {
  const float end = last_index(n);
  // Without a target the nearest index is chosen anew on each step, so a fast row passes from one
  // cover's pull to the next until it slows.
  const float goal = m.target ? *m.target : std::round(m.pos);
  const float c = std::min(end, std::max(0.0f, goal));
  // The position uses the velocity just updated, which keeps the spring steadier than the reverse
  // order. At 2.3 with target 3, no speed and a step of 0.01, the velocity becomes 0.476 and the
  // position about 2.305.
  m.vel += step * (68.0f * (c - m.pos) - 9.0f * m.vel);
  m.pos += step * m.vel;
  // Past an end the row gives way only half as far and loses half its speed.
  if (m.pos < 0.0f) {
    m.pos *= 0.55f;
    m.vel *= 0.5f;
  } else if (m.pos > end) {
    m.pos = end + 0.55f * (m.pos - end);
    m.vel *= 0.5f;
  }
  if (m.target) {
    // Settles where the spring pulls: a target left past the end by a list that shrank
    // meanwhile would never be reached, and the row would ask for frames for ever.
    if (std::fabs(m.vel) >= 0.05f || std::fabs(c - m.pos) >= 0.008f) return true;
    m.pos = c;
    m.vel = 0.0f;
    m.target.reset();
  }
  return !(std::fabs(m.vel) < 0.02f && !parallax_moving &&
           std::fabs(m.pos - std::round(m.pos)) < 0.004f);
}

float caption_opacity(float pos) {
  return std::clamp(1.0f - 2.4f * std::fabs(pos - std::round(pos)), 0.12f, 1.0f);
}

std::pair<size_t, size_t> visible_range(size_t focus, size_t n) {
  if (n == 0) return {0, 0};
  // The comparison keeps the unsigned subtraction from wrapping: focus 2 of 20 gives 0 to 6.
  const size_t first = focus > CAROUSEL_REACH ? focus - CAROUSEL_REACH : 0;
  return {first, std::min(focus + CAROUSEL_REACH, n - 1)};
}

void sort_draw_order(std::span<size_t> indices, float centre) {
  std::stable_sort(indices.begin(), indices.end(), [centre](size_t a, size_t b) {
    return std::fabs(static_cast<float>(a) - centre) > std::fabs(static_cast<float>(b) - centre);
  });
}

float cover_aspect(uint32_t width, uint32_t height) {
  if (height == 0) return 0.72f;
  return static_cast<float>(width) / static_cast<float>(height);
}

CoverGeometry cover_geometry(size_t i, float pos, const Stage& stage, float aspect, Vec2f parallax,
                             float unit) {
  CoverGeometry g;
  const float d = static_cast<float>(i) - pos;
  const float ad = std::fabs(d);
  const float side = d < 0.0f ? -1.0f : 1.0f;
  const float w = stage.width, h = stage.height;
  g.scale = 1.0f / (0.9f * ad + 1.0f);
  // A neighbour one place away sits 0.2 of the stage width from the centre, the next about 0.27,
  // closing in on 0.4. The first distance equals drag_spacing on a wide stage, so there the drag
  // keeps pace with the cover.
  g.centre_x = stage.centre_x() + side * (1.0f - 1.0f / (ad + 1.0f)) * 0.4f * w;
  const float width_limit = 0.42f * w * g.scale;
  const float height_limit = 0.97f * (h / 1.4f) * g.scale;
  g.width = std::min(width_limit, height_limit * aspect);
  g.height = width_limit < height_limit * aspect ? width_limit / aspect : height_limit;
  g.left = g.centre_x - g.width * 0.5f;
  g.right = g.centre_x + g.width * 0.5f;
  g.bottom = stage.horizon();
  g.top = g.bottom - g.height;
  g.turn = std::min(0.5f * ad, 0.55f);
  g.brightness = std::min(1.0f, std::max(0.35f, 1.0f - 0.16f * ad));
  g.shade = std::min(0.16f * ad, 0.5f);

  // The edge towards the centre stays whole; the outer edge shrinks towards the middle.
  const float vi = 0.16f * g.height * g.turn;
  const float hi = 0.3f * g.width * g.turn;
  if (d >= 0.0f)
    g.quad = {Vec2f{g.left, g.top}, Vec2f{g.right - hi, g.top + vi},
              Vec2f{g.right - hi, g.bottom - vi}, Vec2f{g.left, g.bottom}};
  else
    g.quad = {Vec2f{g.left + hi, g.top + vi}, Vec2f{g.right, g.top}, Vec2f{g.right, g.bottom},
              Vec2f{g.left + hi, g.bottom - vi}};

  // Nearer covers follow the pointer further, and each tilts a little towards it.
  const float sx = 12.0f * (g.scale + 0.5f) * parallax.x * unit;
  const float sy = 5.0f * (g.scale + 0.4f) * parallax.y * unit;
  const float fx = 6.0f * parallax.x * g.scale * unit;
  const float fy = 4.0f * parallax.y * g.scale * unit;
  // In the corner order of the quad: the top edge moves by -fx and the bottom by fx, the left side
  // by -fy and the right by fy.
  const Vec2f tilt[4] = {{-fx, -fy}, {-fx, fy}, {fx, fy}, {fx, -fy}};
  for (size_t k = 0; k < 4; ++k) {
    g.quad[k].x += sx + tilt[k].x;
    g.quad[k].y += sy + tilt[k].y;
  }
  return g;
}

CoverPaint cover_paint(const CoverGeometry& g, bool centred, float speed) {
  CoverPaint p;
  p.image = byte_truncated(g.brightness * 255.0f + 0.5f);
  p.reflection = byte_truncated(255.0f * (centred ? 0.38f : 0.3f) * g.brightness);
  if (g.shade > 0.004f) p.shade = byte_truncated(255.0f * g.shade);
  // The gloss grows with speed up to 12: a centred cover's corner byte is 12 at rest and 48 from
  // that speed on.
  const float gloss = g.scale * (0.05f + 0.14f * std::min(1.0f, std::fabs(speed) / 12.0f));
  if (gloss > 0.004f) {
    p.gloss_corner = byte_truncated(255.0f * gloss);
    p.gloss_side = byte_truncated(255.0f * 0.35f * gloss);
  }
  return p;
}

}  // namespace orvel
