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

}  // namespace
}  // namespace orvel
