// Pieces shared by the gallery, the carousel and the 3D view: their extra colours, the empty
// state, the arrow buttons over a stage, and the per-frame key and time helpers.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <string>

#include "ui/color.h"

namespace orvel {

// Colours of the cover views that the palette has no name for (dark / light by the theme).
struct ViewColors {
  Color32 well;             // placeholder squares
  Color32 backdrop_top;     // stage gradient
  Color32 backdrop_bottom;  // stage gradient
};
const ViewColors& view_colors();

// What an empty view says: the no-ROMs text naming the import when the system has none, else
// the no-match text.
std::string empty_view_text(size_t system_total);
// The glyph at 40 points in border and the empty text below it, centred in the panel.
void empty_view(ImWchar glyph, size_t system_total, float space_above);

// A time step held to [0.001, 0.05] seconds, so that a stalled frame does not fling a spring
// and a zero step still moves it.
float clamp_step(float dt);
// The frame's time step, clamped so.
float clamped_dt();
// Whether a text field holds the keyboard, so that arrow keys belong to it.
bool text_field_has_keyboard();
// Whether the key was pressed in this frame (repeats included).
bool arrow_pressed(bool right);

// A 36-point arrow button centred at `centre` (previous when `previous`), under `salt`.
// True when it was clicked while enabled.
bool stage_arrow_button(const char* salt, bool previous, bool enabled, ImVec2 centre);

}  // namespace orvel
