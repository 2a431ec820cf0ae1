/*
 * Supplies what the cover views need while drawing a frame: theme colours, the empty state, input
 * checks and an arrow button. Theme and toolkit state are read anew on each call, so nothing is
 * carried from frame to frame. The arrow button adds an invisible toolkit item first and then
 * paints over its rectangle.
 */
#include "ui/view_common.h"

#include <imgui_internal.h>

#include <algorithm>

#include "core/text.h"
#include "ui/glyphs.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orvel {

// Both sets are built on the first call and live on, so the reference stays valid. A kept
// reference does not follow a theme change; call again when drawing.
const ViewColors& view_colors() {
  static const ViewColors DARK{rgba(0x0D1118FF), rgba(0x141A24FF), rgba(0x0A0E15FF)};
  static const ViewColors LIGHT{rgba(0xF7F0E1FF), rgba(0xFBF6ECFF), rgba(0xECE0C8FF)};
  return dark_theme ? DARK : LIGHT;
}

std::string empty_view_text(size_t system_total) {
  if (system_total == 0)
    return tr(
        "Noch keine ROMs in diesem System – ziehe welche ins Fenster oder nutze „ROM importieren“.",
        "No ROMs for this system yet – drop some into the window or use “Import ROM”.");
  return tr("Keine Treffer – Suche oder Filter lockern.",
            "No matches – loosen the search or filters.");
}

void empty_view(ImWchar glyph_code, size_t system_total, float space_above) {
  const Palette& p = palette();
  add_space(space_above);
  centred_label(icon_glyph(glyph_code, 40, p.border));
  centred_label(RichText{empty_view_text(system_total), FontFamily::Proportional,
                         text_style_font(TextStyle::Body).size, p.text_muted});
}

// A step of 0 becomes 0.001, 0.016 stays as it is, and a stall of 0.3 becomes 0.05.
float clamp_step(float dt) { return std::clamp(dt, 0.001f, 0.05f); }

float clamped_dt() { return clamp_step(ImGui::GetIO().DeltaTime); }

bool text_field_has_keyboard() {
  const ImGuiContext& g = *GImGui;
  // With nothing active and no field edited yet both ids are 0, so the first test keeps that from
  // counting as a match.
  return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

bool arrow_pressed(bool right) {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(right ? ImGuiKey_RightArrow : ImGuiKey_LeftArrow),
                             true);
}

bool stage_arrow_button(const char* salt, bool previous, bool enabled, ImVec2 centre) {
  const Palette& p = palette();
  const float half = px(18);
  // The button's own label is the same for both directions, so the salt and the direction together
  // make its id unique.
  ImGui::PushID(salt);
  ImGui::PushID(previous ? 1 : 0);
  ImGui::SetCursorScreenPos(ImVec2(centre.x - half, centre.y - half));
  const bool pressed = ImGui::InvisibleButton("##arrow", ImVec2(2 * half, 2 * half));
  record_last_item(previous ? "arrow:previous" : "arrow:next");
  ImGui::PopID();
  ImGui::PopID();
  // This asks about the last item, so no other item may be added between the invisible button and
  // here.
  const bool hovered = ImGui::IsItemHovered();
  const float opacity = !enabled ? 0.25f : hovered ? 1.0f : 0.7f;
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Color32 fill = p.surface.scaled(0.92f);  // alpha 235
  dl->AddRectFilled(min, max, to_imgui(fill), px(3));
  dl->AddRect(min, max, to_imgui(hovered && enabled ? p.accent : p.border), px(3), 0, px(1));
  const RichText g =
      icon_glyph(previous ? glyph::CHEVRON_LEFT : glyph::CHEVRON_RIGHT, 18, p.text.scaled(opacity));
  const ImVec2 s = text_size(g);
  draw_text(dl, ImVec2(centre.x - s.x * 0.5f, centre.y - s.y * 0.5f), g);
  if (enabled && hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  // A disabled arrow is still an item and takes the click; only the result is masked.
  return enabled && pressed;
}

}  // namespace orvel
