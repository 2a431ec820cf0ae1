// The two looks of the interface (dark and light), the palette every drawing function picks
// its colours from, the text styles, and the toolkit style built from them.
#pragma once

#include <imgui.h>

#include "ui/color.h"
#include "ui/fonts.h"

namespace orvel {

// The theme flag: true draws the dark look. Written at start-up, by the theme switch and by the
// frame loop while it follows the system theme, each time followed by apply_theme(). Read by
// every drawing function when it draws. GUI thread only.
inline bool dark_theme = false;

struct Palette {
  Color32 text;            // all text without a colour of its own
  Color32 text_muted;      // secondary text, chips, badges, hints, the status line
  Color32 accent;          // accent fills, selected glyphs, hover glow, links
  Color32 on_accent;       // text and glyphs on an accent fill
  Color32 danger;          // destructive buttons, error status
  Color32 success;         // progress, positive badges
  Color32 border;          // window outlines, separators
  Color32 chip_fill;       // chips, badges, segmented selectors, progress track
  Color32 surface;         // window and text-field background, central panels
  Color32 panel;           // top bar, status bar, side panel
  Color32 selection_fill;  // selected text and items
  Color32 gold;            // underline of the selected view and system, favourite marks
};

// The palette of the dark (true) or light look.
const Palette& palette_for(bool dark);
// The palette of the current look (by dark_theme).
inline const Palette& palette() { return palette_for(dark_theme); }

// Colours that have no palette name but are the same in every place that uses them.
inline constexpr Color32 WARNING_TEXT_DARK = rgba(0xFF8F00FF);
inline constexpr Color32 WARNING_TEXT_LIGHT = rgba(0xFF6400FF);
inline Color32 warning_text() { return dark_theme ? WARNING_TEXT_DARK : WARNING_TEXT_LIGHT; }
inline constexpr Color32 ERROR_TEXT = rgba(0xFF0000FF);
inline constexpr Color32 CODE_BG_DARK = rgba(0x404040FF);
inline constexpr Color32 CODE_BG_LIGHT = rgba(0xE6E6E6FF);
inline constexpr Color32 WINDOW_SHADOW_DARK = rgba(0x00000060);
inline constexpr Color32 WINDOW_SHADOW_LIGHT = rgba(0x00000019);
inline constexpr Color32 TEXT_CURSOR_DARK = rgba(0xC0DEFFFF);
inline constexpr Color32 TEXT_CURSOR_LIGHT = rgba(0x00537DFF);
inline constexpr float TEXT_CURSOR_WIDTH = 2.0f;  // points

enum class TextStyle : uint8_t { Heading, Body, Button, Small, Monospace };

struct TextStyleFont {
  FontFamily family;
  float size;  // points
};

// The five text styles: Heading 22 SemiBold, Body 15, Button 15, Small 12.5 (proportional),
// Monospace 13.5.
TextStyleFont text_style_font(TextStyle style);
inline ImFont* text_style(TextStyle style) {
  TextStyleFont f = text_style_font(style);
  return font(f.family, f.size);
}

// How a widget is drawn in one of its states.
struct WidgetVisuals {
  Color32 bg_fill;
  float outline_width;
  Color32 outline;
  float fg_width;  // width of the non-text marks: check marks, arrows, handles
  Color32 fg;
};

enum class WidgetState : uint8_t { Static, Rest, Hovered, Pressed, Open };

// The look of a widget state in the dark (true) or light look; corner radius is always 3.
WidgetVisuals widget_visuals(bool dark, WidgetState state);
inline WidgetVisuals widget_visuals(WidgetState state) { return widget_visuals(dark_theme, state); }

inline constexpr float WIDGET_ROUNDING = 3.0f;
inline constexpr float WINDOW_ROUNDING = 4.0f;

// Fills `style` (sizes in points) with the spacing, colours and corner radii of the dark (true)
// or light look. Fields the look does not name keep their values.
void build_style(bool dark, ImGuiStyle& style);

// Installs the look of dark_theme in the current toolkit context: the toolkit's own default
// look for that theme, build_style over it, and every size scaled by ui_scale().
void apply_theme();

}  // namespace orvel
