// Framing of a picture in a square (covers, gallery tiles, emulator icons): the square window
// of the image, and the wheel input the zoom gesture reads and consumes.
#pragma once

#include <imgui.h>

#include <cstdint>

namespace orvel {

// A rectangle in texture coordinates (0 to 1 on both axes).
struct TexRect {
  ImVec2 min, max;
};

// The square crop of a `width` x `height` image: the longer side is cut so that the square
// fills, the visible part is divided by `zoom` (below 1 counts as 1), and the offsets (-1 left
// or top edge, 0 middle, +1 right or bottom edge) place it; it never leaves the image.
TexRect square_crop_rect(uint32_t width, uint32_t height, float zoom, float off_x, float off_y);

// Points of scrolling per wheel step.
inline constexpr float WHEEL_STEP_POINTS = 50.0f;
// The vertical wheel input of this frame in points (positive when scrolling up).
float wheel_points();
// Takes the frame's wheel input on both axes, so that widgets drawn later see none.
void consume_wheel();

}  // namespace orvel
