#include "ui/panels.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "ui/harness.h"

namespace orvel {
namespace {

// A grid like the ROM info: labels in an auto-sized column, values in the rest.
void label_grid(const char* id) {
  if (!ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit)) return;
  ImGui::TableSetupColumn("##label", ImGuiTableColumnFlags_WidthFixed);
  ImGui::TableSetupColumn("##value", ImGuiTableColumnFlags_WidthStretch);
  for (const char* label : {"Interner Titel", "Region", "CRC32", "Verifikation"}) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(label);
    ImGui::TableNextColumn();
    ImGui::TextUnformatted("value");
  }
  ImGui::EndTable();
}

// Idle, the window draws only the frames asked for: a grid that appears asks for the frames
// its columns need to take their widths, and once they have, no more.
TEST(LayoutSettling, ANewGridAsksForTheFramesItsColumnsNeedAndNoMore) {
  test::UiHarness ui;
  auto draw = [&] { ui.window([] { label_grid("##grid"); }); };
  ui.frame([&] { ui.window([] {}); });
  EXPECT_FALSE(layout_settling()) << "nothing new";

  int frames = 1;
  ui.frame(draw);
  while (layout_settling() && frames < 20) {
    ui.frame(draw);
    ++frames;
  }
  EXPECT_GT(frames, 1) << "the grid's first frame cannot be its last";
  EXPECT_LE(frames, 4);
  const ImGuiTable* table = ImGui::GetCurrentContext()->Tables.GetByIndex(0);
  ASSERT_NE(table, nullptr);
  EXPECT_GE(table->Columns[0].WidthGiven + 0.5f, ImGui::CalcTextSize("Interner Titel").x)
      << "the labels are whole once the frames asked for are drawn";

  ui.frame(draw);
  EXPECT_FALSE(layout_settling());
}

// The room between the bars is measured in font heights and can end between pixels; the
// toolkit puts windows on whole pixels. A window kept at such an edge stays inside it, so the
// shell stops asking for frames; with no room at all (a minimised window) nothing is moved.
TEST(FloatingWindowRoom, AWindowAtAnEdgeBetweenPixelsIsInsideOnceItIsPlaced) {
  test::UiHarness ui;
  const ImVec2 min(0.0f, 95.7f), max(800.0f, 560.6f);
  auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(10.0f, 20.0f), ImGuiCond_Once);
    ImGui::SetNextWindowSize(ImVec2(300.0f, 900.0f), ImGuiCond_Once);
    keep_window_within("Tall", min, max);
    ImGui::Begin("Tall");
    ImGui::End();
  };
  for (int i = 0; i < 4; ++i) ui.frame(draw);
  const ImGuiWindow* w = ImGui::FindWindowByName("Tall");
  ASSERT_NE(w, nullptr);
  EXPECT_GE(w->Pos.y, min.y);
  EXPECT_LE(w->Pos.y + w->Size.y, max.y);
  ui.frame([&] {
    draw();
    EXPECT_FALSE(window_leaves("Tall", min, max)) << "a window kept inside does not leave";
  });

  const ImVec2 pos = w->Pos, size = w->Size;
  ui.frame([&] {
    keep_window_within("Tall", ImVec2(0, 0), ImVec2(0, 0));
    ImGui::Begin("Tall");
    ImGui::End();
    EXPECT_FALSE(window_leaves("Tall", ImVec2(0, 0), ImVec2(0, 0)));
  });
  EXPECT_EQ(w->Pos.x, pos.x);
  EXPECT_EQ(w->Pos.y, pos.y);
  EXPECT_EQ(w->Size.x, size.x);
  EXPECT_EQ(w->Size.y, size.y);
}

}  // namespace
}  // namespace orvel
