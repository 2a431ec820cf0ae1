/*
 * Computes which part of a picture fills a square and reads the pointer input that moves or zooms
 * it. Drag and wheel amounts are only reported here; the caller turns them into offsets and zoom
 * for the crop.
 */
#include "ui/framing.h"

#include <algorithm>

#include "ui/scale.h"

namespace orvel {

TexRect square_crop_rect(uint32_t width, uint32_t height, float zoom, float off_x, float off_y) {
  const float a = height == 0 ? 1.0f : static_cast<float>(width) / static_cast<float>(height);
  float fx = 1.0f, fy = 1.0f;
  if (a > 1.0f)
    fx = 1.0f / a;
  else
    fy = a;
  const float z = std::max(zoom, 1.0f);
  fx /= z;
  fy /= z;
  // 1 - fx is the room left to move. A 200 x 100 image at zoom 2 has fx = 0.25, so off_x = 1 puts
  // cx at 0.875 and the crop spans 0.75 to 1.
  float cx = 0.5f + 0.5f * (1.0f - fx) * off_x;
  float cy = 0.5f + 0.5f * (1.0f - fy) * off_y;
  // Lower bound first, then upper.
  cx = std::max(cx, fx / 2);
  cx = std::min(cx, 1.0f - fx / 2);
  cy = std::max(cy, fy / 2);
  cy = std::min(cy, 1.0f - fy / 2);
  return {ImVec2(cx - fx / 2, cy - fy / 2), ImVec2(cx + fx / 2, cy + fy / 2)};
}

FramingGesture framing_gesture(ImVec2 min, ImVec2 max) {
  FramingGesture g;
  g.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) ||
              (ImGui::IsItemActive() && ImGui::IsMouseHoveringRect(min, max));
  g.dragged = ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
  if (g.dragged) {
    const ImVec2 d = ImGui::GetIO().MouseDelta;
    g.drag_points = ImVec2(d.x / ui_scale(), d.y / ui_scale());
    ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
  } else if (g.hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  // Filled in even when the square is not hovered, so callers must check `hovered` before using
  // it.
  g.wheel_points = wheel_points();
  return g;
}

float wheel_points() { return ImGui::GetIO().MouseWheel * WHEEL_STEP_POINTS; }

void consume_wheel() {
  ImGuiIO& io = ImGui::GetIO();
  io.MouseWheel = 0.0f;
  io.MouseWheelH = 0.0f;
}

}  // namespace orvel
