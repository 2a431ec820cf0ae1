/*
 * Pins the look as tables of expected values: palette colours, colour arithmetic, text styles,
 * widget states and the toolkit style built from them. Most tests call functions that take the
 * look as an argument and need no toolkit context. The last one uses the harness, because
 * apply_theme writes into the current context's style and picks the look from the dark_theme flag.
 */
#include "ui/style.h"

#include <gtest/gtest.h>

#include "ui/harness.h"

namespace orvel {
namespace {

TEST(Palette, DarkAndLightValues) {
  struct Row {
    // A pointer to member lets one row read the same field from both palettes.
    Color32 Palette::*field;
    uint32_t dark, light;
  };
  const Row rows[] = {
      {&Palette::text, 0xE8E3D8FF, 0x3D352AFF},
      {&Palette::text_muted, 0xA7ADB8FF, 0x766653FF},
      {&Palette::accent, 0xDCB963FF, 0x8A6420FF},
      {&Palette::on_accent, 0x0D1118FF, 0xFFFEFCFF},
      {&Palette::danger, 0xE0654FFF, 0xB23A26FF},
      {&Palette::success, 0x8CBB73FF, 0x4F7A3AFF},
      {&Palette::border, 0x2A3344FF, 0xE2D5BAFF},
      {&Palette::chip_fill, 0x1F2737FF, 0xF1E6CFFF},
      {&Palette::surface, 0x141A24FF, 0xFFFDF8FF},
      {&Palette::panel, 0x0D1118FF, 0xF7F0E1FF},
      {&Palette::selection_fill, 0x2A2A22FF, 0xF6EBD2FF},
      {&Palette::gold, 0xCBA34DFF, 0xCBA34DFF},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(palette_for(true).*r.field, rgba(r.dark));
    EXPECT_EQ(palette_for(false).*r.field, rgba(r.light));
  }
}

// Straight alpha divides each channel by the alpha and rounds to nearest. For 0x7A622E99 the alpha
// is 153, so red 122 * 255 / 153 = 203.3 gives 0xCB, and blue 46 * 255 / 153 = 76.7 gives 0x4D.
TEST(Palette, PremultipliedColoursBecomeStraightAlpha) {
  // The header's gold line at 60 % is gold again with alpha 0x99.
  EXPECT_EQ(straight_alpha(rgba(0x7A622E99)), rgba(0xCBA34D99));
  EXPECT_EQ(straight_alpha(rgba(0x00000060)), rgba(0x00000060));
  // Full alpha divides by one, so an opaque colour comes back unchanged.
  EXPECT_EQ(straight_alpha(rgba(0xE8E3D8FF)), rgba(0xE8E3D8FF));
  // With alpha zero there is nothing to divide by; the result is all zero whatever the channels
  // held.
  EXPECT_EQ(straight_alpha(rgba(0x12345600)), rgba(0x00000000));
  // The drop overlay: the accent times 0.1 in every channel.
  EXPECT_EQ(rgba(0xDCB963FF).scaled(0.1f), rgba(0x16130A1A));
  // Alpha is scaled along with the colour: 138 becomes 13.8 and rounds to 0x0E, 255 becomes 25.5
  // and rounds up to 0x1A.
  EXPECT_EQ(rgba(0x8A6420FF).scaled(0.1f), rgba(0x0E0A031A));
  // The toolkit blends straight alpha, so to_imgui must undo the premultiplication as well as
  // repack the channels.
  EXPECT_EQ(to_imgui(rgba(0x7A622E99)), IM_COL32(0xCB, 0xA3, 0x4D, 0x99));
}

TEST(TextStyles, Table) {
  struct Row {
    TextStyle style;
    FontFamily family;
    float size;
  };
  const Row rows[] = {
      {TextStyle::Heading, FontFamily::SemiBold, 22},
      {TextStyle::Body, FontFamily::Proportional, 15},
      {TextStyle::Button, FontFamily::Proportional, 15},
      {TextStyle::Small, FontFamily::Proportional, 12.5f},
      {TextStyle::Monospace, FontFamily::Monospace, 13.5f},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(text_style_font(r.style).family, r.family);
    EXPECT_EQ(text_style_font(r.style).size, r.size);
  }
}

TEST(WidgetStates, Table) {
  struct Row {
    WidgetState state;
    bool dark;
    uint32_t fill;
    float outline_width;
    uint32_t outline;
    float fg_width;
    uint32_t fg;
  };
  const Row rows[] = {
      {WidgetState::Static, true, 0x1B1B1BFF, 1.0f, 0x2A3344FF, 1.0f, 0x8C8C8CFF},
      {WidgetState::Static, false, 0xF8F8F8FF, 1.0f, 0xE2D5BAFF, 1.0f, 0x505050FF},
      {WidgetState::Rest, true, 0x1A2130FF, 0.0f, 0x00000000, 1.0f, 0xD7D7D7FF},
      {WidgetState::Rest, false, 0xF1E6CFFF, 0.0f, 0x00000000, 1.0f, 0x3C3C3CFF},
      {WidgetState::Hovered, true, 0x1F2737FF, 1.0f, 0xDCB963FF, 1.5f, 0xF5F5F5FF},
      {WidgetState::Hovered, false, 0xF6EBD2FF, 1.0f, 0x8A6420FF, 1.5f, 0x000000FF},
      {WidgetState::Pressed, true, 0x262F41FF, 1.0f, 0xFFFFFFFF, 2.0f, 0xFFFFFFFF},
      {WidgetState::Pressed, false, 0xEFE1C2FF, 1.0f, 0x000000FF, 2.0f, 0x000000FF},
      {WidgetState::Open, true, 0x262F41FF, 1.0f, 0x3C3C3CFF, 1.0f, 0xD2D2D2FF},
      {WidgetState::Open, false, 0xEFE1C2FF, 1.0f, 0xA0A0A0FF, 1.0f, 0x000000FF},
  };
  for (const Row& r : rows) {
    WidgetVisuals v = widget_visuals(r.dark, r.state);
    // The trace number is unique per row: halve it for the state's value, and an odd number means
    // the dark look.
    SCOPED_TRACE(static_cast<int>(r.state) * 2 + r.dark);
    EXPECT_EQ(v.bg_fill, rgba(r.fill));
    EXPECT_EQ(v.outline_width, r.outline_width);
    EXPECT_EQ(v.outline, rgba(r.outline));
    EXPECT_EQ(v.fg_width, r.fg_width);
    EXPECT_EQ(v.fg, rgba(r.fg));
  }
}

TEST(BuildStyle, SpacingRadiiAndColoursOfEachLook) {
  for (bool dark : {true, false}) {
    ImGuiStyle s;
    s.IndentSpacing = 99;  // not named by the look: kept
    build_style(dark, s);
    const Palette& p = palette_for(dark);
    EXPECT_EQ(s.ItemSpacing.x, 8);
    EXPECT_EQ(s.ItemSpacing.y, 8);
    EXPECT_EQ(s.FramePadding.x, 10);
    EXPECT_EQ(s.FramePadding.y, 6);
    EXPECT_EQ(s.WindowPadding.x, 12);
    EXPECT_EQ(s.WindowPadding.y, 12);
    EXPECT_EQ(s.FrameRounding, 3);
    EXPECT_EQ(s.WindowRounding, 4);
    EXPECT_EQ(s.PopupRounding, 4);
    EXPECT_EQ(s.WindowBorderSize, 1);
    EXPECT_EQ(s.IndentSpacing, 99);
    // Style colours are floats; packing them back to 8 bits per channel allows an exact comparison
    // with the palette.
    auto col = [&](ImGuiCol slot) { return ImGui::ColorConvertFloat4ToU32(s.Colors[slot]); };
    EXPECT_EQ(col(ImGuiCol_Text), to_imgui(p.text));
    EXPECT_EQ(col(ImGuiCol_WindowBg), to_imgui(p.surface));
    EXPECT_EQ(col(ImGuiCol_Border), to_imgui(p.border));
    // Button fills must agree with widget_visuals, so that toolkit buttons and widgets drawn from
    // that table share one look.
    EXPECT_EQ(col(ImGuiCol_Button), to_imgui(widget_visuals(dark, WidgetState::Rest).bg_fill));
    EXPECT_EQ(col(ImGuiCol_ButtonHovered),
              to_imgui(widget_visuals(dark, WidgetState::Hovered).bg_fill));
    EXPECT_EQ(col(ImGuiCol_ButtonActive),
              to_imgui(widget_visuals(dark, WidgetState::Pressed).bg_fill));
    EXPECT_EQ(col(ImGuiCol_TextSelectedBg), to_imgui(p.selection_fill));
    EXPECT_EQ(col(ImGuiCol_MenuBarBg), to_imgui(p.panel));
    // The window grip is drawn in the theme's colours in every state, never black or white.
    for (ImGuiCol grip :
         {ImGuiCol_ResizeGrip, ImGuiCol_ResizeGripHovered, ImGuiCol_ResizeGripActive}) {
      const ImVec4 c = s.Colors[grip];
      // Equal red, green and blue make a grey, so a themed colour needs at least one channel to
      // differ. For the hovered grip this is the only check, as just the resting and active grips
      // are compared with exact colours below.
      EXPECT_GT(c.w, 0.0f) << grip;
      EXPECT_FALSE(c.x == c.y && c.y == c.z) << grip << " is grey, black or white";
    }
    EXPECT_EQ(col(ImGuiCol_ResizeGrip), to_imgui(p.border));
    EXPECT_EQ(col(ImGuiCol_ResizeGripActive), to_imgui(p.accent));
  }
}

TEST(ApplyTheme, InstallsTheLookOfTheFlagOnly) {
  test::UiHarness ui;
  // The harness has already applied the look of whatever value the flag held before, so the flag
  // is set and the theme applied again.
  dark_theme = true;
  apply_theme();
  const ImU32 dark_bg = ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_WindowBg]);
  EXPECT_EQ(dark_bg, to_imgui(palette_for(true).surface));
  // Flipping the flag alone recolours only what reads the palette when it draws.
  dark_theme = false;
  // The style keeps the colours copied in by the last apply_theme, so the window background is
  // still the dark one.
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_WindowBg]), dark_bg);
  // palette() looks at the flag on each call and therefore gives the light surface at once, before
  // the style follows.
  EXPECT_EQ(palette().surface, rgba(0xFFFDF8FF));
  apply_theme();
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_WindowBg]),
            to_imgui(palette_for(false).surface));
}

}  // namespace
}  // namespace orvel
