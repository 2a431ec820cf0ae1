// Sizes of the interface are given in points; the toolkit lays out in its own coordinates.
// On a plain 96-dpi screen the two are equal; on a scaled display one point covers
// `ui_scale()` toolkit units. Every size handed to the toolkit goes through `px`.
#pragma once

#include <imgui.h>

namespace orvel {

namespace detail {
inline float ui_scale_value = 1.0f;
}

// Toolkit units per point (1 until the window shell sets the display's scale).
inline float ui_scale() { return detail::ui_scale_value; }
inline void set_ui_scale(float s) { detail::ui_scale_value = s > 0.0f ? s : 1.0f; }

inline float px(float points) { return points * detail::ui_scale_value; }
inline ImVec2 px(float x_points, float y_points) { return ImVec2(px(x_points), px(y_points)); }

// Moves the layout cursor down by `points` (a gap on top of the normal item spacing).
inline void add_space(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + px(points)); }

}  // namespace orvel
