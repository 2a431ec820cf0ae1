/*
 * Holds the colours and sizes of both looks and turns them into a toolkit style. The palettes are
 * constants, and widget_visuals adds the faces of each widget state to them. build_style writes
 * both into a style in unscaled points, and apply_theme scales the result and installs it. A
 * change of dark_theme therefore reaches toolkit widgets only after apply_theme has run, while
 * code that asks for the palette sees it at once.
 */
#include "ui/style.h"

#include "ui/scale.h"

namespace orvel {
namespace {

// The initialisers have to follow the field order of Palette, and a field left out would silently
// get a default Color32. Keep the same set of names in both palettes.
constexpr Palette DARK{
    .text = rgba(0xE8E3D8FF),
    .text_muted = rgba(0xA7ADB8FF),
    .accent = rgba(0xDCB963FF),
    .on_accent = rgba(0x0D1118FF),
    .danger = rgba(0xE0654FFF),
    .success = rgba(0x8CBB73FF),
    .border = rgba(0x2A3344FF),
    .chip_fill = rgba(0x1F2737FF),
    .surface = rgba(0x141A24FF),
    .panel = rgba(0x0D1118FF),
    .selection_fill = rgba(0x2A2A22FF),
    .gold = rgba(0xCBA34DFF),
};

constexpr Palette LIGHT{
    .text = rgba(0x3D352AFF),
    .text_muted = rgba(0x766653FF),
    .accent = rgba(0x8A6420FF),
    .on_accent = rgba(0xFFFEFCFF),
    .danger = rgba(0xB23A26FF),
    .success = rgba(0x4F7A3AFF),
    .border = rgba(0xE2D5BAFF),
    .chip_fill = rgba(0xF1E6CFFF),
    .surface = rgba(0xFFFDF8FF),
    .panel = rgba(0xF7F0E1FF),
    .selection_fill = rgba(0xF6EBD2FF),
    .gold = rgba(0xCBA34DFF),
};

}  // namespace

// Refers to constants that live as long as the program, so callers may keep the reference.
const Palette& palette_for(bool dark) { return dark ? DARK : LIGHT; }

TextStyleFont text_style_font(TextStyle style) {
  switch (style) {
    case TextStyle::Heading:
      return {FontFamily::SemiBold, 22.0f};
    case TextStyle::Body:
    case TextStyle::Button:
      return {FontFamily::Proportional, 15.0f};
    case TextStyle::Small:
      return {FontFamily::Proportional, 12.5f};
    case TextStyle::Monospace:
      return {FontFamily::Monospace, 13.5f};
  }
  // Reached only by a value outside the enumeration, which gets the body font. With no default
  // label in the switch, a compiler can warn when a new style has no case.
  return {FontFamily::Proportional, 15.0f};
}

// The values are listed by position: fill, outline width, outline, mark width, mark colour. The
// two widths are both floats, so swapping them would compile.
WidgetVisuals widget_visuals(bool dark, WidgetState state) {
  const Palette& p = palette_for(dark);
  // Dark value first, light value second.
  auto pick = [dark](uint32_t d, uint32_t l) { return rgba(dark ? d : l); };
  switch (state) {
    case WidgetState::Static:
      return {pick(0x1B1B1BFF, 0xF8F8F8FF), 1.0f, p.border, 1.0f, pick(0x8C8C8CFF, 0x505050FF)};
    case WidgetState::Rest:
      // At rest the outline width is 0, in line with the FrameBorderSize of 0 in build_style.
      return {pick(0x1A2130FF, 0xF1E6CFFF), 0.0f, Color32{}, 1.0f, pick(0xD7D7D7FF, 0x3C3C3CFF)};
    case WidgetState::Hovered:
      return {pick(0x1F2737FF, 0xF6EBD2FF), 1.0f, p.accent, 1.5f, pick(0xF5F5F5FF, 0x000000FF)};
    case WidgetState::Pressed:
      return {pick(0x262F41FF, 0xEFE1C2FF), 1.0f, pick(0xFFFFFFFF, 0x000000FF), 2.0f,
              pick(0xFFFFFFFF, 0x000000FF)};
    case WidgetState::Open:
      return {pick(0x262F41FF, 0xEFE1C2FF), 1.0f, pick(0x3C3C3CFF, 0xA0A0A0FF), 1.0f,
              pick(0xD2D2D2FF, 0x000000FF)};
  }
  // A value outside the enumeration gets zero widths and default colours.
  return {};
}

void build_style(bool dark, ImGuiStyle& style) {
  const Palette& p = palette_for(dark);
  const WidgetVisuals rest = widget_visuals(dark, WidgetState::Rest);
  const WidgetVisuals hovered = widget_visuals(dark, WidgetState::Hovered);
  const WidgetVisuals pressed = widget_visuals(dark, WidgetState::Pressed);
  const WidgetVisuals open = widget_visuals(dark, WidgetState::Open);

  // Plain points; scaling them here as well would apply the display scale twice, since apply_theme
  // scales the finished style.
  style.ItemSpacing = ImVec2(8, 8);
  style.FramePadding = ImVec2(10, 6);
  style.WindowPadding = ImVec2(12, 12);

  style.WindowRounding = WINDOW_ROUNDING;
  style.PopupRounding = WINDOW_ROUNDING;
  style.ChildRounding = 0;
  style.FrameRounding = WIDGET_ROUNDING;
  style.GrabRounding = WIDGET_ROUNDING;
  style.TabRounding = WIDGET_ROUNDING;
  style.WindowBorderSize = 1.0f;
  style.PopupBorderSize = 1.0f;
  // Widgets at rest have no outline; hovered and pressed outlines are drawn by the helpers.
  style.FrameBorderSize = 0.0f;

  // Slots take either a palette colour or the face of a widget state, so editing a state in
  // widget_visuals also recolours toolkit frames, buttons, tabs and slider grabs.
  ImVec4* c = style.Colors;
  auto set = [c](ImGuiCol slot, Color32 col) { c[slot] = to_imgui_vec4(col); };
  // Text keeps its colour in every widget state.
  set(ImGuiCol_Text, p.text);
  set(ImGuiCol_TextDisabled, p.text_muted);
  set(ImGuiCol_WindowBg, p.surface);
  set(ImGuiCol_ChildBg, Color32{});
  set(ImGuiCol_PopupBg, p.surface);
  set(ImGuiCol_Border, p.border);
  set(ImGuiCol_BorderShadow, Color32{});
  set(ImGuiCol_MenuBarBg, p.panel);
  set(ImGuiCol_TitleBg, p.panel);
  set(ImGuiCol_TitleBgActive, p.panel);
  set(ImGuiCol_TitleBgCollapsed, p.panel);
  // Boxes of check boxes, sliders and combo boxes share the button faces.
  set(ImGuiCol_FrameBg, rest.bg_fill);
  set(ImGuiCol_FrameBgHovered, hovered.bg_fill);
  set(ImGuiCol_FrameBgActive, pressed.bg_fill);
  set(ImGuiCol_Button, rest.bg_fill);
  set(ImGuiCol_ButtonHovered, hovered.bg_fill);
  set(ImGuiCol_ButtonActive, pressed.bg_fill);
  // Selected items and open menus.
  set(ImGuiCol_Header, p.selection_fill);
  set(ImGuiCol_HeaderHovered, hovered.bg_fill);
  set(ImGuiCol_HeaderActive, open.bg_fill);
  set(ImGuiCol_CheckMark, rest.fg);
  set(ImGuiCol_SliderGrab, rest.fg);
  set(ImGuiCol_SliderGrabActive, pressed.fg);
  set(ImGuiCol_ScrollbarBg, Color32{});
  set(ImGuiCol_Separator, p.border);
  set(ImGuiCol_SeparatorHovered, p.accent);
  set(ImGuiCol_SeparatorActive, p.accent);
  // The grip in the theme's own colours: a quiet border mark, the accent under the pointer.
  set(ImGuiCol_ResizeGrip, p.border);
  set(ImGuiCol_ResizeGripHovered, p.accent.scaled(0.67f));
  set(ImGuiCol_ResizeGripActive, p.accent);
  set(ImGuiCol_Tab, rest.bg_fill);
  set(ImGuiCol_TabHovered, hovered.bg_fill);
  set(ImGuiCol_TabActive, p.surface);
  set(ImGuiCol_TabUnfocused, rest.bg_fill);
  set(ImGuiCol_TabUnfocusedActive, p.surface);
  set(ImGuiCol_TableHeaderBg, p.panel);
  set(ImGuiCol_TableBorderStrong, p.border);
  set(ImGuiCol_TableBorderLight, p.border);
  set(ImGuiCol_TableRowBg, Color32{});
  set(ImGuiCol_TableRowBgAlt, p.panel);
  set(ImGuiCol_TextSelectedBg, p.selection_fill);
  set(ImGuiCol_NavHighlight, p.accent);
  set(ImGuiCol_DragDropTarget, p.accent);
}

void apply_theme() {
  const bool dark = dark_theme;
  // Starts from a fresh style because scaling multiplies whatever is there. Reusing the installed
  // one at a scale of 1.5 would take a spacing that build_style does not set from 4 to 6 and, at
  // the next switch, to 9.
  ImGuiStyle style;
  if (dark)
    ImGui::StyleColorsDark(&style);
  else
    ImGui::StyleColorsLight(&style);
  build_style(dark, style);
  // Comes after build_style so that its sizes are scaled too: a frame padding of 10 by 6 becomes
  // 15 by 9 at 1.5.
  style.ScaleAllSizes(ui_scale());
  // Replaces the whole style, so call this outside any push and pop of style values; a later pop
  // would write an old value into the new look.
  ImGui::GetStyle() = style;
}

}  // namespace orvel
