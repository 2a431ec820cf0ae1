// What the toolkit does not draw the way the look wants it around windows: the soft shadow under
// floating windows and pop-ups (the toolkit has none) and the resize grip in a window's corner
// (the toolkit sizes it by the font).
#pragma once

#include <imgui.h>

#include "ui/color.h"

namespace orvel {

struct Shadow {
  ImVec2 offset;  // points right and down
  float blur;     // points over which the edge fades out, centred on the shape's edge
  float spread;   // points the shape grows by on every side
  Color32 color;
};

// The shadow of floating windows and the one of menus, drop-downs, tooltips and other pop-ups,
// for the dark (true) or light look.
Shadow window_shadow(bool dark);
Shadow popup_shadow(bool dark);

// Appends to `dl` the shadow of a shape `min`..`max` with corner radius `rounding` (toolkit
// units): the shape moved by the offset and grown by the spread, in the shadow's colour, its
// edge fading linearly to nothing over the blur width.
void add_shadow(ImDrawList& dl, ImVec2 min, ImVec2 max, float rounding, const Shadow& shadow);

// Puts the shadow of every floating window and pop-up shown in this frame at the start of that
// window's own draw list: it lies over what is behind the window and under the window itself,
// and a window in front covers it. The main panels (windows without a title bar) and child
// regions get none. Called once a frame, after the last window ended and before rendering.
void draw_window_shadows();

// The size of the resize grip in a window's corner, in points.
inline constexpr float RESIZE_GRIP_SIZE = 12.0f;

// Around the toolkit's Begin of a floating window: the toolkit's own grip is kept invisible while
// the window begins, and the grip is drawn afterwards at its own size in the window's corner, in
// the grip colour of its state (at rest, under the pointer, dragged). The toolkit still takes
// the drag in its own grip area.
void hide_toolkit_resize_grip();
void draw_resize_grip();

}  // namespace orvel
