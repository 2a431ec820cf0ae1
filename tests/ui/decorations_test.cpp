#include "ui/decorations.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "ui/harness.h"

namespace orvel {
namespace {

// The alpha (0..255) that the first command of `dl` leaves at `p`: interpolated over the
// triangle that covers it, 0 where none does.
float first_command_alpha(const ImDrawList& dl, ImVec2 p) {
  if (dl.CmdBuffer.empty()) return 0;
  const ImDrawCmd& cmd = dl.CmdBuffer[0];
  float best = 0;
  for (unsigned t = 0; t + 2 < cmd.ElemCount; t += 3) {
    const ImDrawVert* v[3];
    for (int k = 0; k < 3; ++k)
      v[k] = &dl.VtxBuffer[static_cast<int>(cmd.VtxOffset + dl.IdxBuffer[cmd.IdxOffset + t + k])];
    const float d = (v[1]->pos.y - v[2]->pos.y) * (v[0]->pos.x - v[2]->pos.x) +
                    (v[2]->pos.x - v[1]->pos.x) * (v[0]->pos.y - v[2]->pos.y);
    if (std::abs(d) < 1e-6f) continue;
    const float l0 = ((v[1]->pos.y - v[2]->pos.y) * (p.x - v[2]->pos.x) +
                      (v[2]->pos.x - v[1]->pos.x) * (p.y - v[2]->pos.y)) /
                     d;
    const float l1 = ((v[2]->pos.y - v[0]->pos.y) * (p.x - v[2]->pos.x) +
                      (v[0]->pos.x - v[2]->pos.x) * (p.y - v[2]->pos.y)) /
                     d;
    const float l2 = 1 - l0 - l1;
    constexpr float eps = -1e-4f;
    if (l0 < eps || l1 < eps || l2 < eps) continue;
    auto a = [](const ImDrawVert* x) { return static_cast<float>(x->col >> IM_COL32_A_SHIFT); };
    best = std::max(best, l0 * a(v[0]) + l1 * a(v[1]) + l2 * a(v[2]));
  }
  return best;
}

// The shadow's alpha at `distance` points outside an edge that it is moved `offset` beyond.
float expected_alpha(float full, float offset, float blur, float distance) {
  return full * std::clamp((offset + blur * 0.5f - distance) / blur, 0.0f, 1.0f);
}

struct Scene {
  test::UiHarness ui{ImVec2(900, 700)};
  std::function<void()> draw = [] {
    // A main panel: placed and undecorated.
    ImGui::SetNextWindowPos(ImVec2(20, 420));
    ImGui::SetNextWindowSize(ImVec2(200, 100));
    ImGui::Begin("##panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImGui::End();
    // A floating window with a child region in it, and a menu beside it.
    ImGui::SetNextWindowPos(ImVec2(100, 100));
    ImGui::SetNextWindowSize(ImVec2(300, 200));
    ImGui::Begin("Floating", nullptr, ImGuiWindowFlags_NoSavedSettings);
    ImGui::BeginChild("##region", ImVec2(100, 50), true);
    ImGui::EndChild();
    if (!ImGui::IsPopupOpen("menu")) ImGui::OpenPopup("menu");
    ImGui::SetNextWindowPos(ImVec2(500, 100));
    ImGui::SetNextWindowSize(ImVec2(120, 80));
    if (ImGui::BeginPopup("menu")) ImGui::EndPopup();
    ImGui::End();
    draw_window_shadows();
  };
};

ImGuiWindow* window_named(std::string_view part) {
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (std::string_view(w->Name).find(part) != std::string_view::npos) return w;
  return nullptr;
}

// Right of and below a window its shadow fades from full to nothing over the blur width,
// centred on the window's edge moved by the offset; in both looks, with the look's colour.
TEST(WindowShadows, FadeOverTheBlurBeyondTheOffsetEdge) {
  const bool kept = dark_theme;
  for (const bool dark : {true, false}) {
    dark_theme = dark;
    Scene s;
    for (int i = 0; i < 3; ++i) s.ui.frame(s.draw);
    struct Case {
      const char* window;
      Shadow shadow;
    } cases[] = {{"Floating", window_shadow(dark)}, {"##Popup_", popup_shadow(dark)}};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.window) + (dark ? " dark" : " light"));
      const ImGuiWindow* w = window_named(c.window);
      ASSERT_NE(w, nullptr);
      ASSERT_TRUE(w->Active);
      const float full = static_cast<float>(c.shadow.color.a);
      const ImVec2 max(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y);
      for (float d = 0; d <= c.shadow.offset.y + c.shadow.blur; d += 1.0f) {
        // Right edge at mid-height, bottom edge at mid-width.
        EXPECT_NEAR(first_command_alpha(*w->DrawList, ImVec2(max.x + d, w->Pos.y + w->Size.y / 2)),
                    expected_alpha(full, c.shadow.offset.x, c.shadow.blur, d), 0.6f)
            << "right +" << d;
        EXPECT_NEAR(first_command_alpha(*w->DrawList, ImVec2(w->Pos.x + w->Size.x / 2, max.y + d)),
                    expected_alpha(full, c.shadow.offset.y, c.shadow.blur, d), 0.6f)
            << "below +" << d;
      }
      // Under the window the shadow is whole, and it is black.
      EXPECT_NEAR(first_command_alpha(*w->DrawList, ImVec2(max.x - 20, max.y - 20)), full, 0.01f);
      EXPECT_EQ(w->DrawList
                        ->VtxBuffer[static_cast<int>(
                            w->DrawList->IdxBuffer[w->DrawList->CmdBuffer[0].IdxOffset])]
                        .col &
                    ~IM_COL32_A_MASK,
                0u);
    }
    // Neither the panel nor the child region casts one.
    for (const char* name : {"##panel", "##region"}) {
      const ImGuiWindow* w = window_named(name);
      ASSERT_NE(w, nullptr) << name;
      const ImVec2 max(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y);
      EXPECT_EQ(first_command_alpha(*w->DrawList, ImVec2(max.x + 5, max.y - 5)), 0) << name;
      EXPECT_EQ(first_command_alpha(*w->DrawList, ImVec2(max.x - 5, max.y + 10)), 0) << name;
    }
  }
  dark_theme = kept;
}

// The shadow is drawn with the window's own commands, before them: a window in front of it
// (drawn later) covers it, and it covers the windows behind.
TEST(WindowShadows, LieUnderTheirWindowAndOverThoseBehind) {
  Scene s;
  for (int i = 0; i < 3; ++i) s.ui.frame(s.draw);
  const ImDrawData* dd = ImGui::GetDrawData();
  auto order = [&](const char* name) {
    const ImDrawList* dl = window_named(name)->DrawList;
    return std::find(dd->CmdLists, dd->CmdLists + dd->CmdListsCount, dl) - dd->CmdLists;
  };
  EXPECT_LT(order("##panel"), order("Floating"));
  EXPECT_LT(order("Floating"), order("##Popup_"));
  // Once a frame: the window's list starts with one shadow, not one per frame drawn so far.
  const ImDrawList& dl = *window_named("Floating")->DrawList;
  int shadows = 0;
  for (const ImDrawCmd& c : dl.CmdBuffer) {
    const ImDrawVert& v = dl.VtxBuffer[static_cast<int>(c.VtxOffset + dl.IdxBuffer[c.IdxOffset])];
    shadows += c.ElemCount > 0 && (v.col & ~IM_COL32_A_MASK) == 0 &&
               (v.col >> IM_COL32_A_SHIFT) == window_shadow(dark_theme).color.a;
  }
  EXPECT_EQ(shadows, 1);
}

// A window that can be resized by hand shows a grip of 12 points in its lower right corner,
// in the grip colour; the toolkit's larger one is drawn in no colour.
TEST(ResizeGrip, TwelvePointsInTheCorner) {
  test::UiHarness ui;
  int from = 0, to = 0;  // the vertices drawn after the window began
  auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(100, 100));
    ImGui::SetNextWindowSize(ImVec2(300, 200));
    hide_toolkit_resize_grip();
    ImGui::Begin("Resizable", nullptr, ImGuiWindowFlags_NoSavedSettings);
    from = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    draw_resize_grip();
    to = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    ImGui::End();
  };
  for (int i = 0; i < 3; ++i) ui.frame(draw);
  const ImGuiWindow* w = window_named("Resizable");
  ASSERT_NE(w, nullptr);
  const ImU32 grip = ImGui::GetColorU32(ImGuiCol_ResizeGrip);
  ImVec2 min(FLT_MAX, FLT_MAX), max(-FLT_MAX, -FLT_MAX);
  ASSERT_GT(to, from);
  for (int i = from; i < to; ++i) {
    const ImDrawVert& v = w->DrawList->VtxBuffer[i];
    if (v.col != grip) continue;  // the fill's inner vertices, not its fading fringe
    min = ImVec2(std::min(min.x, v.pos.x), std::min(min.y, v.pos.y));
    max = ImVec2(std::max(max.x, v.pos.x), std::max(max.y, v.pos.y));
  }
  const float border = w->WindowBorderSize;
  EXPECT_NEAR(max.x, 400 - border, 0.6f);
  EXPECT_NEAR(max.y, 300 - border, 0.6f);
  // The fill's edge is pulled in by its anti-aliasing, most at the sharp tips.
  EXPECT_NEAR(min.x, 400 - RESIZE_GRIP_SIZE, 1.5f);
  EXPECT_NEAR(min.y, 300 - RESIZE_GRIP_SIZE, 1.5f);
}

}  // namespace
}  // namespace orvel
