// Fixed panels of the main window (top bands, bottom bar, side and central areas): toolkit
// windows without decoration, placed by the frame loop, with a fill and an inner margin.
#pragma once

#include <imgui.h>

#include "ui/color.h"

namespace orvel {

// Opens a panel over the rectangle `min`..`max` (toolkit units) with an inner margin of
// `margin_x` points left and right and `margin_y` points top and bottom. Pair with end_panel.
void begin_panel(const char* id, ImVec2 min, ImVec2 max, Color32 fill, float margin_x,
                 float margin_y);
void end_panel();

}  // namespace orvel
