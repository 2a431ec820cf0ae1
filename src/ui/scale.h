// Sizes of the interface are given in points; the toolkit lays out in its own units, and fonts
// are rasterised in pixels. On a plain 96-dpi screen all three are equal. On a scaled display
// one point covers `pixel_scale()` pixels; where the window system already counts in logical
// units (a framebuffer larger than the window) one toolkit unit covers several pixels.
// Every size handed to the toolkit goes through `px`.
#pragma once

#include <imgui.h>

namespace orvel {

namespace detail {
inline float content_scale_value = 1.0f;      // pixels per point
inline float framebuffer_scale_value = 1.0f;  // pixels per toolkit unit
}  // namespace detail

// Set by the window shell from the display: `content` pixels per point, `framebuffer` pixels
// per toolkit unit. Both 1 until then (and in tests).
inline void set_display_scale(float content, float framebuffer) {
  detail::content_scale_value = content > 0.0f ? content : 1.0f;
  detail::framebuffer_scale_value = framebuffer > 0.0f ? framebuffer : 1.0f;
}

// Pixels per point: the size fonts are baked at.
inline float pixel_scale() { return detail::content_scale_value; }
// Toolkit units per point.
inline float ui_scale() { return detail::content_scale_value / detail::framebuffer_scale_value; }
// The toolkit draws text at this factor of a font's baked size.
inline float font_global_scale() { return 1.0f / detail::framebuffer_scale_value; }

inline float px(float points) { return points * ui_scale(); }
inline ImVec2 px(float x_points, float y_points) { return ImVec2(px(x_points), px(y_points)); }

// Moves the layout cursor down by `points` (a gap on top of the normal item spacing).
inline void add_space(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + px(points)); }

}  // namespace orvel
