/*
 * Opens undecorated windows over given rectangles and keeps a floating window as tall as its
 * content until someone resizes it. begin_panel leaves three style variables and one colour
 * pushed, which end_panel pops after closing the window. The height fitting keeps its two values
 * in the window's own storage, so they last from frame to frame.
 */
#include "ui/panels.h"

#include <imgui_internal.h>

#include <algorithm>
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

void fit_window_height(const char* name) {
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
  // A height other than the one set last time means a resize by hand: fitted to 300 and now 340
  // stops the fitting. The half unit tolerates rounding.
  if (fitted > 0.0f && std::fabs(w->SizeFull.y - fitted) > 0.5f) st.SetBool(by_hand_key, true);
  if (st.GetBool(by_hand_key, false)) return;
  // The toolkit's fitting size keeps within the screen (less its safe-area margin).
  const float height = ImGui::CalcWindowNextAutoFitSize(w).y;
  ImGui::SetNextWindowSize(ImVec2(w->SizeFull.x, height));
  st.SetFloat(fitted_key, height);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const float bottom = vp->Pos.y + vp->Size.y - ImGui::GetStyle().DisplaySafeAreaPadding.y;
  // With the bottom at 700, a window at 500 that is 300 high moves up to 400, but not above the
  // viewport's top.
  if (w->Pos.y + height > bottom)
    ImGui::SetNextWindowPos(ImVec2(w->Pos.x, std::max(vp->Pos.y, bottom - height)));
}

}  // namespace orvel
