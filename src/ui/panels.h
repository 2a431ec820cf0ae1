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

// Call before ImGui::Begin of the floating window `name`. While the window is open and its
// height has not been changed by hand, its height follows its content (as measured in the
// last frame) within `area_top`..`area_bottom`, and it moves up where it would pass the
// area's bottom edge. Opening it again starts over.
void fit_window_height(const char* name, float area_top, float area_bottom);

// Call before ImGui::Begin of the floating window `name`: it keeps within `min`..`max`
// (toolkit units), at least `min_size` large where the area has room for that. A window
// larger than the area is cut to it; one moved out of it is put back at the edge.
void keep_window_within(const char* name, ImVec2 min, ImVec2 max, ImVec2 min_size = {});

// After ImGui::End: whether the window `name` lies (partly) outside `min`..`max` in this frame,
// as when it grew with its content; keep_window_within puts it back in the next frame.
bool window_leaves(const char* name, ImVec2 min, ImVec2 max);

// After a frame: whether its layout still needs more frames to settle without input. A window
// that has just appeared is laid out unseen and fits itself to its content over the next
// frames; a table's auto-sized columns take their widths from what the frames before
// measured. Idle, the shell draws only while this holds, so a frame whose layout changed gets
// the frames it needs and no more.
bool layout_settling();

}  // namespace orvel
