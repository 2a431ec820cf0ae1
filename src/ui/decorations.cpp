#include "ui/decorations.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/scale.h"
#include "ui/style.h"

namespace orvel {
namespace {

constexpr int CORNER_STEPS = 8;  // segments of each rounded corner of a shadow
constexpr int RING = 4 * (CORNER_STEPS + 1);

// The outline of a rounded rectangle as RING points, clockwise from the top-left corner.
void rounded_outline(ImVec2 min, ImVec2 max, float r, ImVec2* out) {
  const ImVec2 centres[4] = {ImVec2(min.x + r, min.y + r), ImVec2(max.x - r, min.y + r),
                             ImVec2(max.x - r, max.y - r), ImVec2(min.x + r, max.y - r)};
  constexpr float quarter = std::numbers::pi_v<float> * 0.5f;
  for (int c = 0; c < 4; ++c) {
    const float start = std::numbers::pi_v<float> + quarter * static_cast<float>(c);
    for (int k = 0; k <= CORNER_STEPS; ++k) {
      const float a = start + quarter * static_cast<float>(k) / CORNER_STEPS;
      *out++ = ImVec2(centres[c].x + std::cos(a) * r, centres[c].y + std::sin(a) * r);
    }
  }
}

// Appends `src` (one frame's commands over its own buffers) to `dst` so that its commands are
// drawn before everything already in `dst`.
void prepend_commands(ImDrawList& dst, const ImDrawList& src) {
  const int base_vtx = dst.VtxBuffer.Size, base_idx = dst.IdxBuffer.Size;
  for (const ImDrawVert& v : src.VtxBuffer) dst.VtxBuffer.push_back(v);
  // Indices that still fit the index type count from the buffer's start, so the command does
  // not rely on a vertex offset; otherwise the offset carries the base.
  const bool absolute =
      sizeof(ImDrawIdx) > 2 || base_vtx + src.VtxBuffer.Size <= (1 << (8 * sizeof(ImDrawIdx)));
  for (ImDrawIdx i : src.IdxBuffer)
    dst.IdxBuffer.push_back(absolute ? static_cast<ImDrawIdx>(i + base_vtx) : i);
  ImVector<ImDrawCmd> cmds;
  for (const ImDrawCmd& c : src.CmdBuffer) {
    if (c.ElemCount == 0 && !c.UserCallback) continue;
    ImDrawCmd moved = c;
    moved.IdxOffset += static_cast<unsigned>(base_idx);
    if (!absolute) moved.VtxOffset += static_cast<unsigned>(base_vtx);
    cmds.push_back(moved);
  }
  for (const ImDrawCmd& c : dst.CmdBuffer) cmds.push_back(c);
  dst.CmdBuffer.swap(cmds);
  // The list's write state as the renderer's checks expect it after the buffers grew.
  dst._VtxWritePtr = dst.VtxBuffer.Data + dst.VtxBuffer.Size;
  dst._IdxWritePtr = dst.IdxBuffer.Data + dst.IdxBuffer.Size;
  dst._VtxCurrentIdx += static_cast<unsigned>(src.VtxBuffer.Size);
}

enum class ShadowKind : uint8_t { None, Window, Popup };

ShadowKind shadow_kind(const ImGuiWindow& w) {
  if (!w.Active || w.Hidden || w.IsFallbackWindow) return ShadowKind::None;
  if (w.Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip)) return ShadowKind::Popup;
  if (w.Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_NoTitleBar))
    return ShadowKind::None;
  return ShadowKind::Window;
}

}  // namespace

Shadow window_shadow(bool dark) {
  return {ImVec2(10, 20), 15, 0, dark ? WINDOW_SHADOW_DARK : WINDOW_SHADOW_LIGHT};
}

Shadow popup_shadow(bool dark) {
  return {ImVec2(6, 10), 8, 0, dark ? WINDOW_SHADOW_DARK : WINDOW_SHADOW_LIGHT};
}

void add_shadow(ImDrawList& dl, ImVec2 min, ImVec2 max, float rounding, const Shadow& shadow) {
  const float spread = px(shadow.spread), half = px(shadow.blur) * 0.5f;
  const ImVec2 a(min.x + px(shadow.offset.x) - spread, min.y + px(shadow.offset.y) - spread);
  const ImVec2 b(max.x + px(shadow.offset.x) + spread, max.y + px(shadow.offset.y) + spread);
  const float r = std::max(0.0f, rounding + spread);
  // Full colour from half the blur inside the shape's edge, nothing from half the blur outside;
  // a shape narrower than the blur keeps a full core of no width.
  const float in_x = std::min(half, (b.x - a.x) * 0.5f), in_y = std::min(half, (b.y - a.y) * 0.5f);
  ImVec2 inner[RING], outer[RING];
  rounded_outline(ImVec2(a.x + in_x, a.y + in_y), ImVec2(b.x - in_x, b.y - in_y),
                  std::max(0.0f, r - std::max(in_x, in_y)), inner);
  rounded_outline(ImVec2(a.x - half, a.y - half), ImVec2(b.x + half, b.y + half), r + half, outer);

  const ImU32 full = to_imgui(shadow.color);
  const ImU32 none = full & ~IM_COL32_A_MASK;
  const ImVec2 uv = dl._Data->TexUvWhitePixel;
  dl.PrimReserve(3 * (RING - 2) + 6 * RING, 2 * RING);
  const auto first = static_cast<ImDrawIdx>(dl._VtxCurrentIdx);
  for (int i = 0; i < RING; ++i) dl.PrimWriteVtx(inner[i], uv, full);
  for (int i = 0; i < RING; ++i) dl.PrimWriteVtx(outer[i], uv, none);
  auto idx = [&](int i) { return static_cast<ImDrawIdx>(first + i); };
  for (int i = 1; i + 1 < RING; ++i) {
    dl.PrimWriteIdx(idx(0));
    dl.PrimWriteIdx(idx(i));
    dl.PrimWriteIdx(idx(i + 1));
  }
  for (int i = 0; i < RING; ++i) {
    const int j = (i + 1) % RING;
    dl.PrimWriteIdx(idx(i));
    dl.PrimWriteIdx(idx(RING + i));
    dl.PrimWriteIdx(idx(RING + j));
    dl.PrimWriteIdx(idx(i));
    dl.PrimWriteIdx(idx(RING + j));
    dl.PrimWriteIdx(idx(j));
  }
}

void draw_window_shadows() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  for (ImGuiWindow* w : g.Windows) {
    const ShadowKind kind = shadow_kind(*w);
    if (kind == ShadowKind::None) continue;
    ImDrawList shadow(ImGui::GetDrawListSharedData());
    shadow._ResetForNewFrame();
    shadow.PushTextureID(g.IO.Fonts->TexID);
    shadow.PushClipRectFullScreen();
    add_shadow(shadow, w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y),
               w->WindowRounding,
               kind == ShadowKind::Window ? window_shadow(dark_theme) : popup_shadow(dark_theme));
    prepend_commands(*w->DrawList, shadow);
  }
}

void hide_toolkit_resize_grip() {
  for (ImGuiCol slot : {ImGuiCol_ResizeGrip, ImGuiCol_ResizeGripHovered, ImGuiCol_ResizeGripActive})
    ImGui::PushStyleColor(slot, IM_COL32(0, 0, 0, 0));
}

void draw_resize_grip() {
  ImGui::PopStyleColor(3);
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // Where the toolkit would not let the window be resized by hand it shows no grip either.
  if ((w->Flags & (ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize)) ||
      w->AutoFitFramesX > 0 || w->AutoFitFramesY > 0 || !w->WasActive || w->Collapsed)
    return;
  const ImGuiID id = ImGui::GetWindowResizeCornerID(w, 0);
  const ImGuiCol slot = g.ActiveId == id    ? ImGuiCol_ResizeGripActive
                        : g.HoveredId == id ? ImGuiCol_ResizeGripHovered
                                            : ImGuiCol_ResizeGrip;
  const ImVec2 corner(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y);
  const float border = w->WindowBorderSize, r = w->WindowRounding, size = px(RESIZE_GRIP_SIZE);
  ImDrawList* dl = w->DrawList;
  dl->PushClipRect(w->Pos, corner, false);
  dl->PathLineTo(ImVec2(corner.x - border, corner.y - size));
  dl->PathArcTo(ImVec2(corner.x - border - r, corner.y - border - r), r, 0.0f,
                std::numbers::pi_v<float> * 0.5f);
  dl->PathLineTo(ImVec2(corner.x - size, corner.y - border));
  dl->PathFillConvex(ImGui::GetColorU32(slot));
  dl->PopClipRect();
}

}  // namespace orvel
