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

// What the pointer did to a framed square in one frame.
struct FramingGesture {
  bool hovered = false;               // the pointer is over the square
  bool dragged = false;               // the square is being dragged
  ImVec2 drag_points = ImVec2(0, 0);  // pointer movement of this frame while dragged, points
  float wheel_points = 0;             // vertical wheel input of this frame, points (positive: up)
};
// The gesture on the square item just added (min..max): it counts as hovered also while it is
// held and the pointer stays inside. The pointer shows the move arrows while the square is
// dragged and the hand while it is over it.
FramingGesture framing_gesture(ImVec2 min, ImVec2 max);

// Points of scrolling per wheel step.
inline constexpr float WHEEL_STEP_POINTS = 50.0f;
// The vertical wheel input of this frame in points (positive when scrolling up).
float wheel_points();
// Takes the frame's wheel input on both axes, so that widgets drawn later see none.
void consume_wheel();

}  // namespace orvel
