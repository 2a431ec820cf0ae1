#include "ui/layout.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <cmath>
#include <vector>

#include "ui/harness.h"

namespace orvel {
namespace {

struct Caret {
  ImRect rect;
  const ImDrawList* list;
};

// The filled rectangles in the caret colour of the look that the last frame drew.
std::vector<Caret> carets() {
  const ImU32 col = to_imgui(dark_theme ? TEXT_CURSOR_DARK : TEXT_CURSOR_LIGHT);
  std::vector<Caret> found;
  const ImDrawData* dd = ImGui::GetDrawData();
  for (int l = 0; l < dd->CmdListsCount; ++l) {
    const ImDrawList* dl = dd->CmdLists[l];
    for (int i = 0; i + 3 < dl->VtxBuffer.Size; ++i) {
      if (dl->VtxBuffer[i].col != col) continue;
      ImRect r(dl->VtxBuffer[i].pos, dl->VtxBuffer[i].pos);
      for (int k = 1; k < 4; ++k) r.Add(dl->VtxBuffer[i + k].pos);
      found.push_back({r, dl});
      i += 3;
    }
  }
  return found;
}

bool toolkit_caret_shown() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const float anim = g.InputTextState.CursorAnim;
  return anim <= 0.0f || std::fmod(anim, 1.2f) <= 0.8f;
}

// In a field the caret is 2 points wide, in the caret colour of the look, one line high at the
// end of the text the click put it after, and it blinks with the toolkit's own caret.
TEST(TextCaret, WideColouredAndBlinkingWithTheToolkit) {
  const bool kept = dark_theme;
  for (const bool dark : {true, false}) {
    dark_theme = dark;
    test::UiHarness ui;
    std::string text = "abc";
    auto draw = [&] { ui.window([&] { text_field("##field", text, 200); }); };
    ui.frame(draw);
    EXPECT_TRUE(carets().empty()) << "no caret before the field has the focus";
    ASSERT_TRUE(ui.click("##field", draw));
    ui.frame(draw);
    const RecordedItem* field = ui.find("##field");
    ASSERT_NE(field, nullptr);
    std::vector<Caret> shown = carets();
    ASSERT_EQ(shown.size(), 1u) << (dark ? "dark" : "light");
    const ImRect r = shown[0].rect;
    const float font_size = ImGui::GetFontSize();
    EXPECT_FLOAT_EQ(r.GetWidth(), TEXT_CURSOR_WIDTH);
    EXPECT_FLOAT_EQ(r.GetHeight(), font_size - 2);
    const float text_end =
        field->min.x + ImGui::GetStyle().FramePadding.x + ImGui::CalcTextSize("abc").x;
    EXPECT_NEAR(r.Min.x, text_end, 1.0f);
    EXPECT_GE(r.Min.y, field->min.y);
    EXPECT_LE(r.Max.y, field->max.y);

    bool seen_on = false, seen_off = false;
    ui.delta_time = 0.1f;
    for (int i = 0; i < 15; ++i) {
      ui.frame(draw);
      const bool on = toolkit_caret_shown();
      EXPECT_EQ(carets().size(), on ? 1u : 0u) << i;
      (on ? seen_on : seen_off) = true;
    }
    EXPECT_TRUE(seen_on && seen_off);
  }
  dark_theme = kept;
}

// A multi-line field scrolled down to its last line shows the caret on that line, inside the
// field, drawn into the field's own scroll region.
TEST(TextCaret, FollowsTheCaretIntoAScrolledMultiLineField) {
  test::UiHarness ui;
  std::string text = "1\n2\n3\n4\n5\n6\n7\nlast";
  float line = 0;
  auto draw = [&] {
    ui.window([&] {
      line = ImGui::GetTextLineHeight();
      const ImVec2 size(200, line * 2 + ImGui::GetStyle().FramePadding.y * 2);
      edit_text("##notes", text, [&] { return ImGui::InputTextMultiline("##notes", &text, size); });
      record_last_item("##notes");
    });
  };
  ui.frame(draw);
  ASSERT_TRUE(ui.click("##notes", draw));
  // As Ctrl+End would: the caret to the end of the text, the field scrolls after it.
  ImGuiInputTextState& st = ImGui::GetCurrentContext()->InputTextState;
  st.Stb.cursor = st.Stb.select_start = st.Stb.select_end = st.CurLenW;
  st.CursorFollow = true;
  st.CursorAnimReset();
  ui.frame(draw);
  ui.frame(draw);
  const RecordedItem* field = ui.find("##notes");
  ASSERT_NE(field, nullptr);
  const std::vector<Caret> shown = carets();
  ASSERT_EQ(shown.size(), 1u);
  const ImRect r = shown[0].rect;
  EXPECT_GE(r.Min.y, field->min.y);
  EXPECT_LE(r.Max.y, field->max.y);
  EXPECT_GT(r.Min.y, field->min.y + line * 0.5f) << "on the second visible line";
  EXPECT_NEAR(r.Min.x,
              field->min.x + ImGui::GetStyle().FramePadding.x + ImGui::CalcTextSize("last").x,
              1.0f);
  EXPECT_NE(shown[0].list, ImGui::FindWindowByName("##test")->DrawList)
      << "drawn in the field's region, under what lies over it";
}

}  // namespace
}  // namespace orvel
