// The carousel's motion and layout as plain arithmetic, free of the toolkit: the damped spring
// that glides the row between whole positions, the wheel, drag and key inputs that push it, the
// smoothed pointer parallax, and the place, size, turn and shading of each cover.
//
// Positions are fractional indices into the carousel's id list. Lengths are in toolkit units;
// `unit` is the number of toolkit units per point, for the few fixed point sizes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace orvel {

struct Vec2f {
  float x = 0, y = 0;
  bool operator==(const Vec2f&) const = default;
};

// The rectangle the covers are drawn in.
struct Stage {
  float left = 0, top = 0, width = 0, height = 0;

  float centre_x() const { return left + width * 0.5f; }
  float centre_y() const { return top + height * 0.5f; }
  // Where the covers stand: 1 / 1.4 of the way down.
  float horizon() const { return top + height / 1.4f; }
  bool contains(Vec2f p) const {
    return p.x >= left && p.x <= left + width && p.y >= top && p.y <= top + height;
  }
};

inline constexpr float CAROUSEL_WHEEL_LIMIT = 26;  // indices per second
inline constexpr float CAROUSEL_DRAG_LIMIT = 30;
inline constexpr size_t CAROUSEL_REACH = 4;  // covers drawn on each side of the centred one

// The state the carousel keeps between frames.
struct CarouselMotion {
  float pos = 0;
  float vel = 0;
  std::optional<float> target;
};

// The position held to [0, n - 1] (0 for an empty list).
float clamp_position(float pos, size_t n);
// The centred index: the position rounded (halves away from zero), held to [0, n - 1].
size_t focus_of(float pos, size_t n);

// The target after this frame's arrow keys: Right aims at the next cover, then Left at the one
// before the focused cover (so both together aim one back). Unchanged without keys.
std::optional<float> key_target(std::optional<float> target, size_t focus, size_t n, bool right,
                                bool left);

// Whether a wheel delta (dx + dy, points) is large enough to count.
bool wheel_counts(float delta);
// A wheel delta that counts clears the target and pushes the velocity (wheel up, delta > 0,
// moves towards the first cover), within ±CAROUSEL_WHEEL_LIMIT.
void apply_wheel(CarouselMotion& m, float delta);

// Indices per horizontal pixel of drag: one cover per `drag_spacing`.
float drag_spacing(float stage_width, float unit);
// A dragged frame: the row follows the pointer by `delta` (the frame's horizontal drag
// distance) and keeps the speed of that move, within ±CAROUSEL_DRAG_LIMIT; the target goes.
void apply_drag(CarouselMotion& m, float delta, float spacing, float step);

// Where the parallax heads: the pointer's offset from the stage centre in half-stage units,
// each held to [-1, 1]; (0, 0) while the pointer is outside the stage or unknown.
Vec2f parallax_goal(const Stage& stage, std::optional<Vec2f> pointer);
struct ParallaxStep {
  Vec2f value;
  bool moving = false;  // the parallax was more than 0.002 from its goal on either axis
};
// One frame of easing towards the goal (time constant 1/8 s).
ParallaxStep ease_parallax(Vec2f parallax, Vec2f goal, float step);

// The spring's frame when nothing is dragged: pulls towards the target (or the nearest whole
// index), bounces softly off both ends and settles on a target (held to the list) once it has
// nearly arrived.
// Returns whether another frame is needed: false only once the row rests on a whole index with
// the parallax at rest.
bool spring_step(CarouselMotion& m, size_t n, float step, bool parallax_moving);

// The caption's opacity: full on a whole position, fading to 0.12 half-way between two.
float caption_opacity(float pos);

// The indices drawn around the focused one: [first, last], both included.
std::pair<size_t, size_t> visible_range(size_t focus, size_t n);

// Sorts `indices` so that the one farthest from `centre` comes first; equal distances keep
// their order (a stable sort).
void sort_draw_order(std::span<size_t> indices, float centre);

// Where and how one cover is drawn.
struct CoverGeometry {
  float scale = 1;
  float centre_x = 0;
  float width = 0, height = 0;
  float left = 0, top = 0, right = 0, bottom = 0;  // the upright cover rectangle
  float turn = 0;
  float brightness = 1;
  float shade = 0;
  // The turned and parallax-shifted cover: top-left, top-right, bottom-right, bottom-left.
  std::array<Vec2f, 4> quad;
};

// The aspect ratio used for a cover image (0.72 without one or for an image of height 0).
float cover_aspect(uint32_t width, uint32_t height);

// The cover at index `i` with the row at `pos`, an image of `aspect`, and the parallax.
CoverGeometry cover_geometry(size_t i, float pos, const Stage& stage, float aspect, Vec2f parallax,
                             float unit);

// Alpha bytes (premultiplied white or black) of a cover's layers.
struct CoverPaint {
  uint8_t image = 255;       // the picture at this opacity
  uint8_t reflection = 0;    // the mirrored strip's top edge (it fades to 0 below)
  uint8_t shade = 0;         // black over the picture; 0: no shade layer
  uint8_t gloss_corner = 0;  // white at the top-left corner; 0: no gloss layer
  uint8_t gloss_side = 0;    // white at the top-right and bottom-left corners
  bool operator==(const CoverPaint&) const = default;
};
// The layers of a cover of `g`; `centred` for the focused cover; `speed` the row's speed at
// the start of the covers (indices per second).
CoverPaint cover_paint(const CoverGeometry& g, bool centred, float speed);

}  // namespace orvel
