#include "ui/view_common.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

#include "ui/harness.h"
#include "ui/scale.h"
#include "ui/style.h"

namespace orvel {
namespace {

// The stage's arrow buttons are sized in points: on a display of two pixels per point the
// button and its one-point outline are twice as large.
TEST(StageArrowButton, SizedInPoints) {
  test::UiHarness ui;
  set_display_scale(2, 1);
  const ImVec2 centre(300, 200);
  auto draw = [&] { ui.window([&] { (void)stage_arrow_button("arrows", false, true, centre); }); };
  ui.move_mouse(centre);
  ui.frame(draw);
  ui.frame(draw);  // hovered: the accent outline
  const RecordedItem* button = ui.find("arrow:next");
  ASSERT_NE(button, nullptr);
  EXPECT_FLOAT_EQ(button->max.x - button->min.x, 72);

  // The outline's vertices reach half its width (plus the toolkit's one-unit fringe) past the
  // rectangle it strokes, which lies half a unit inside the button.
  const ImU32 accent = to_imgui(palette().accent);
  float left = FLT_MAX, right = -FLT_MAX;
  const ImDrawData* dd = ImGui::GetDrawData();
  for (int l = 0; l < dd->CmdListsCount; ++l)
    for (const ImDrawVert& v : dd->CmdLists[l]->VtxBuffer)
      if ((v.col | IM_COL32_A_MASK) == (accent | IM_COL32_A_MASK)) {
        left = std::min(left, v.pos.x);
        right = std::max(right, v.pos.x);
      }
  ASSERT_LT(left, right);
  const float stroke = (right - left) - (button->max.x - button->min.x - 1) - 2;
  EXPECT_NEAR(stroke, 2, 0.01f);
  set_display_scale(1, 1);
}

}  // namespace
}  // namespace orvel
