#include "ui/panels.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ui/scale.h"

namespace orvel {

void begin_panel(const char* id, ImVec2 min, ImVec2 max, Color32 fill, float margin_x,
                 float margin_y) {
  ImGui::SetNextWindowPos(min);
  ImGui::SetNextWindowSize(ImVec2(max.x - min.x, max.y - min.y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, px(margin_x, margin_y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, to_imgui(fill));
  ImGui::Begin(id, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoFocusOnAppearing);
}

void end_panel() {
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
}

void fit_window_height(const char* name, float area_top, float area_bottom) {
  ImGuiWindow* w = ImGui::FindWindowByName(name);
  if (!w) return;  // never opened: the toolkit fits it as it appears
  ImGuiStorage& st = w->StateStorage;
  const ImGuiID fitted_key = ImHashStr("##fitted_height");
  const ImGuiID by_hand_key = ImHashStr("##height_by_hand");
  if (!w->WasActive) {  // opening again
    st.SetFloat(fitted_key, 0.0f);
    st.SetBool(by_hand_key, false);
    return;
  }
  const float fitted = st.GetFloat(fitted_key, 0.0f);
  if (fitted > 0.0f && std::fabs(w->SizeFull.y - fitted) > 0.5f) st.SetBool(by_hand_key, true);
  if (st.GetBool(by_hand_key, false)) return;
  const float room = std::max(0.0f, area_bottom - area_top);
  const float height = std::min(ImGui::CalcWindowNextAutoFitSize(w).y, room);
  ImGui::SetNextWindowSize(ImVec2(w->SizeFull.x, height));
  st.SetFloat(fitted_key, height);
  if (w->Pos.y + height > area_bottom)
    ImGui::SetNextWindowPos(ImVec2(w->Pos.x, std::max(area_top, area_bottom - height)));
}

void keep_window_within(const char* name, ImVec2 min, ImVec2 max, ImVec2 min_size) {
  // The toolkit puts windows on whole pixels: the area is taken in whole pixels too, or a
  // window at its edge would be found outside it in every frame.
  min = ImVec2(std::ceil(min.x), std::ceil(min.y));
  max = ImVec2(std::max(min.x, std::floor(max.x)), std::max(min.y, std::floor(max.y)));
  if (max.x - min.x < 1 || max.y - min.y < 1) return;  // minimised: windows keep their size
  const ImVec2 room(std::max(0.0f, max.x - min.x), std::max(0.0f, max.y - min.y));
  ImGui::SetNextWindowSizeConstraints(
      ImVec2(std::min(min_size.x, room.x), std::min(min_size.y, room.y)), room);
  ImGuiWindow* w = ImGui::FindWindowByName(name);
  if (!w || !w->WasActive) return;  // its first frame only measures it
  // The size it takes in this frame: a window that fits its content fits it now, and one whose
  // size was asked for gets that one. Placed for it, it does not stand over a bar for a frame.
  const ImGuiNextWindowData& next = ImGui::GetCurrentContext()->NextWindowData;
  ImVec2 size = w->SizeFull;
  if (w->Flags & ImGuiWindowFlags_AlwaysAutoResize) size = ImGui::CalcWindowNextAutoFitSize(w);
  if (next.Flags & ImGuiNextWindowDataFlags_HasSize) {
    if (next.SizeVal.x > 0) size.x = next.SizeVal.x;
    if (next.SizeVal.y > 0) size.y = next.SizeVal.y;
  }
  size = ImVec2(std::min(size.x, room.x), std::min(size.y, room.y));
  // Where it would stand: where it is, or where the toolkit is about to centre it.
  const bool centring = w->SetWindowPosVal.x != FLT_MAX;
  const ImVec2 at = centring ? ImVec2(w->SetWindowPosVal.x - size.x * w->SetWindowPosPivot.x,
                                      w->SetWindowPosVal.y - size.y * w->SetWindowPosPivot.y)
                             : w->Pos;
  const ImVec2 pos(std::clamp(at.x, min.x, std::max(min.x, std::floor(max.x - size.x))),
                   std::clamp(at.y, min.y, std::max(min.y, std::floor(max.y - size.y))));
  if (pos.x != at.x || pos.y != at.y) ImGui::SetNextWindowPos(pos);
}

bool window_leaves(const char* name, ImVec2 min, ImVec2 max) {
  const ImGuiWindow* w = ImGui::FindWindowByName(name);
  if (!w || !w->Active || w->HiddenFramesCannotSkipItems > 0) return false;
  // No room at all (a minimised window): nothing to keep a window within.
  if (max.x - min.x < 1 || max.y - min.y < 1) return false;
  constexpr float SLACK = 1.0f;  // whole pixels, as the toolkit places windows
  return w->Pos.x < min.x - SLACK || w->Pos.y < min.y - SLACK ||
         w->Pos.x + w->Size.x > max.x + SLACK || w->Pos.y + w->Size.y > max.y + SLACK;
}

bool layout_settling() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  for (const ImGuiWindow* w : g.Windows)
    if (w->Active && (w->HiddenFramesCanSkipItems > 0 || w->HiddenFramesCannotSkipItems > 0 ||
                      w->AutoFitFramesX > 0 || w->AutoFitFramesY > 0))
      return true;
  for (int n = 0; n < g.Tables.GetMapSize(); ++n) {
    const ImGuiTable* t = g.Tables.TryGetMapData(n);
    if (!t || t->LastFrameActive != g.FrameCount) continue;
    for (int c = 0; c < t->ColumnsCount; ++c)
      if (t->Columns[c].AutoFitQueue != 0 || t->Columns[c].CannotSkipItemsQueue != 0) return true;
  }
  return false;
}

}  // namespace orvel
