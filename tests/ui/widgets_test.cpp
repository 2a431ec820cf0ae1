/*
 * Checks the widget helpers in two ways: plain functions are compared with tables of expected
 * results, and drawn widgets run inside simulated frames of the UI harness. A drawing test wraps
 * its widget calls in a lambda, passes it to ui.frame, and then reads what came out: recorded
 * items with label and rectangle, vertices added to the window's draw list, or the mouse cursor.
 * Tests that aim the pointer by a rectangle need one frame first, because that frame records it.
 * The theme flag is shared state, so the tests that switch it to dark set it back as their last
 * step.
 */
#include "ui/widgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

#include "core/image.h"
#include "core/text.h"
#include "core/unicode.h"
#include "ui/glyphs.h"
#include "ui/harness.h"
#include "ui/style.h"

namespace orvel {
namespace {

// The unit follows from the exact byte count, before rounding: 1048575 bytes are 1023.999 KB and
// print as 1024.0 KB, not as 1.00 MB. The megabit figure is likewise taken from the bytes and not
// from the rounded megabytes.
TEST(FormatSize, Table) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0 B"},
      {512, "512 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {1048575, "1024.0 KB"},
      {1048576, "1.00 MB  (8 Mbit)"},
      {4194304, "4.00 MB  (32 Mbit)"},
      {33554432, "32.00 MB  (256 Mbit)"},
      // 65,536 bytes past 1 MiB are half a megabit: halves round away from zero.
      {1048576 + 65536, "1.06 MB  (9 Mbit)"},
      {1048576 + 65535, "1.06 MB  (8 Mbit)"},
  };
  for (auto [bytes, text] : cases) EXPECT_EQ(format_size(bytes), text) << bytes;
}

TEST(RegionBadge, CodeTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"USA", "US"},           {"USA, Europa", "US"},  // the earlier word of the list wins
      {"Europa, Japan", "JP"}, {"Südkorea", "KR"},     {"EUROPA", "EU"},    {"Kanada", "US"},
      {"Deutschland", "DE"},   {"Skandinavien", "SE"}, {"Brasilien", "BR"}, {"", "??"},
      {"Unbekannt", "??"},
  };
  for (auto [region, code] : cases) EXPECT_EQ(region_code(region), code) << region;
}

TEST(RegionBadge, DrawsTheCodeInAFrame) {
  test::UiHarness ui;
  ui.frame([&] { ui.window([&] { region_badge("Japan"); }); });
  const RecordedItem* badge = ui.find("JP");
  ASSERT_NE(badge, nullptr);
  // The margins alone would make exactly 10, so only a strictly larger width proves that the
  // code's text takes up room.
  EXPECT_GT(badge->max.x - badge->min.x, 10.0f);  // code plus 5 + 5 points of margin
}

TEST(IconText, GlyphThenLabelAfterASpace) {
  test::UiHarness ui;
  ui.frame([&] {
    TextJob job = icon_text(glyph::PLUS, "", rgba(0xFFFFFFFF));
    // A failed ASSERT leaves only this lambda, which is enough to keep the indexing of both runs
    // below within range.
    ASSERT_EQ(job.runs.size(), 2u);
    EXPECT_EQ(job.runs[0].text.text, "\xEE\x84\xBD");  // U+E13D as UTF-8
    EXPECT_EQ(job.runs[0].text.family, FontFamily::Icons);
    EXPECT_EQ(job.runs[0].text.size, 15.0f);
    EXPECT_EQ(job.runs[1].leading_space, 7.0f);
    // An empty label still takes the glyph and the 7-point space.
    const float glyph_w = text_size(job.runs[0].text).x;
    EXPECT_NEAR(text_job_size(job).x, glyph_w + 7.0f, 0.01f);
  });
}

// A whole of zero gives 0 instead of a division by zero. The ratio itself is not limited to 1, as
// 8 of 4 gives 2.0; keeping the bar inside its track is left to the drawing, tested further down
// with 9 of 4.
TEST(ProgressBar, FractionTable) {
  EXPECT_EQ(progress_fraction(0, 0), 0.0f);
  EXPECT_EQ(progress_fraction(5, 0), 0.0f);
  EXPECT_EQ(progress_fraction(1, 4), 0.25f);
  EXPECT_EQ(progress_fraction(8, 4), 2.0f);
}

// The x range of opaque vertices of one colour in the window's draw list.
std::pair<float, float> x_range(const ImDrawList* dl, Color32 col, int from) {
  // Without a matching vertex the range stays inverted at {FLT_MAX, -FLT_MAX}, which callers use
  // to recognise that nothing was drawn in the colour.
  float lo = FLT_MAX, hi = -FLT_MAX;
  const ImU32 c = to_imgui(col);
  for (int i = from; i < dl->VtxBuffer.Size; ++i) {
    // Alpha is compared too, so the transparent outer vertices of the anti-aliasing fringe do not
    // widen the range.
    if (dl->VtxBuffer[i].col != c) continue;
    lo = std::min(lo, dl->VtxBuffer[i].pos.x);
    hi = std::max(hi, dl->VtxBuffer[i].pos.x);
  }
  return {lo, hi};
}

TEST(ProgressBar, TrackAndFilledPart) {
  test::UiHarness ui;
  dark_theme = true;
  const Palette& p = palette();
  struct Case {
    uint64_t part, whole;
    float filled;  // share of the track that is filled
  };
  for (Case c : {Case{0, 0, 0}, Case{1, 4, 0.25f}, Case{9, 4, 1.0f}, Case{0, 7, 0}}) {
    ui.frame([&] {
      ui.window([&] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // Taken before the bar is drawn, so that vertices already in the window's list are not
        // searched. The width and left edge are also read first, since placing an item moves the
        // layout cursor.
        const int from = dl->VtxBuffer.Size;
        const float width = ImGui::GetContentRegionAvail().x;
        const float left = ImGui::GetCursorScreenPos().x;
        progress_bar(c.part, c.whole);
        auto track = x_range(dl, p.chip_fill, from);
        EXPECT_NEAR(track.first, left, 1.0f);
        EXPECT_NEAR(track.second, left + width, 1.0f);
        auto fill = x_range(dl, p.success, from);
        if (c.filled == 0) {
          EXPECT_EQ(fill.first, FLT_MAX) << "nothing filled for " << c.part << "/" << c.whole;
        } else {
          EXPECT_NEAR(fill.second - left, c.filled * width, 1.5f) << c.part << "/" << c.whole;
        }
      });
    });
  }
  dark_theme = false;
}

TEST(HoverGlow, FadesInAndOutOverItsDuration) {
  test::UiHarness ui(ImVec2(800, 600), 0.02f);  // seven frames make 0.14 s
  int drawn = 0;
  float value = 0;
  auto draw = [&] {
    ui.window([&] {
      Response r = plain_button("Glow");
      ImDrawList* dl = ImGui::GetWindowDrawList();
      const int before = dl->VtxBuffer.Size;
      hover_glow(r, 3);
      drawn = dl->VtxBuffer.Size - before;
      // Read after the glow call, so the value includes this frame's step: the first hovered frame
      // already expects 1/7.
      value = hover_glow_value(r.id);
    });
  };
  ui.frame(draw);
  EXPECT_EQ(drawn, 0);
  const RecordedItem* b = ui.find("Glow");
  ASSERT_NE(b, nullptr);
  ui.move_mouse(ImVec2((b->min.x + b->max.x) / 2, (b->min.y + b->max.y) / 2));

  // Linear rise: one seventh per 0.02 s frame, full after 0.14 s.
  for (int i = 1; i <= 7; ++i) {
    ui.frame(draw);
    EXPECT_NEAR(value, std::min(1.0f, i / 7.0f), 1e-4f) << "frame " << i;
    EXPECT_GT(drawn, 0);
  }
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
  // An eighth hovered frame must not push the value past 1.
  ui.frame(draw);
  EXPECT_FLOAT_EQ(value, 1.0f);

  // Pointer gone: it fades out over the same time and then draws nothing.
  ui.move_mouse(ImVec2(-100, -100));
  // Stops at six, where 1/7 is left and something is still drawn; the seventh frame reaches the
  // end of the fade and is checked separately.
  for (int i = 1; i <= 6; ++i) {
    ui.frame(draw);
    EXPECT_NEAR(value, 1.0f - i / 7.0f, 1e-4f) << "frame " << i;
    EXPECT_GT(drawn, 0) << "frame " << i;
  }
  ui.frame(draw);
  // Repeated float steps may leave a tiny remainder instead of an exact zero, yet even then no
  // vertex may be added.
  EXPECT_LE(value, 0.001f);
  EXPECT_EQ(drawn, 0);
  EXPECT_NE(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
}

TEST(HoverGlow, ColoursAreTheAccentFadedAsPremultiplied) {
  // 0.85 x t and 0.14 x t of every channel, rounded to nearest.
  EXPECT_EQ(rgba(0xDCB963FF).scaled(0.85f), rgba(0xBB9D54D9));
  // Alpha shrinks along with the colours: 220 becomes 30.8, stored as 31 (0x1F), and 255 becomes
  // 35.7, stored as 36 (0x24).
  EXPECT_EQ(rgba(0xDCB963FF).scaled(0.14f), rgba(0x1F1A0E24));
  EXPECT_EQ(rgba(0xDCB963FF).scaled(0.0f), rgba(0x00000000));
}

TEST(TextureFromImageBytes, FitsTheSquareKeepingTheAspect) {
  test::UiHarness ui;
  Image img;
  img.width = 32;
  img.height = 16;
  img.channels = 4;
  img.pixels.assign(32 * 16 * 4, 200);
  auto png = encode_png(img);
  ASSERT_TRUE(png);
  auto tex = texture_from_image_bytes("thumb-1", *png, 96);
  ASSERT_TRUE(tex);
  // The longer side is brought to 96 even when that enlarges the picture: 32 x 16 grows threefold
  // to 96 x 48.
  EXPECT_EQ((*tex)->width(), 96u);
  EXPECT_EQ((*tex)->height(), 48u);
  EXPECT_EQ((*tex)->name(), "thumb-1");

  const uint8_t not_an_image[] = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_FALSE(texture_from_image_bytes("x", not_an_image, 96));
  EXPECT_EQ(test::fake_textures().uploaded.size(), 1u);  // nothing registered for the failure
}

TEST(Textures, ReleasedOnesAreDeletedOnlyAfterTheFrame) {
  test::UiHarness ui;
  const uint8_t px[4] = {1, 2, 3, 4};
  Texture t = make_texture("t", px, 1, 1);
  ASSERT_TRUE(t);
  // Kept now because the handle is empty after the reset, while the deletion is checked by this
  // name.
  const uint32_t name = t->gpu_name();
  t.reset();  // e.g. a cache entry replaced while the frame is drawn
  // Draw commands recorded earlier in the frame may still refer to the texture, so dropping the
  // handle only queues it.
  EXPECT_TRUE(test::fake_textures().destroyed.empty());
  EXPECT_EQ(released_texture_count(), 1u);
  delete_released_textures();  // the shell, after rendering
  EXPECT_EQ(test::fake_textures().destroyed, std::vector<uint32_t>{name});
  EXPECT_EQ(released_texture_count(), 0u);
}

TEST(Buttons, ClickReportsOnceOnRelease) {
  test::UiHarness ui;
  int clicks = 0;
  auto draw = [&] {
    ui.window([&] {
      if (accent_button("OK").clicked) ++clicks;
      // The weight of 100 lets one counter tell the buttons apart: 101 means one click on each,
      // while a second report from OK would give 102.
      if (danger_icon_button("Löschen").clicked) clicks += 100;
    });
  };
  ui.frame(draw);
  ASSERT_TRUE(ui.click("OK", draw));
  EXPECT_EQ(clicks, 1);
  ASSERT_TRUE(ui.click("Löschen", draw));
  EXPECT_EQ(clicks, 101);
}

TEST(Buttons, LabelKeepsTheTextColourWhenHoveredOrPressed) {
  test::UiHarness ui;
  dark_theme = true;
  const ImU32 text = to_imgui(palette().text);
  bool found_text_colour = false;
  auto draw = [&] {
    ui.window([&] {
      ImDrawList* dl = ImGui::GetWindowDrawList();
      const int from = dl->VtxBuffer.Size;
      plain_button("Plain");
      // Cleared on each draw, so the flag speaks for the latest frame and not for an earlier state
      // of the button.
      found_text_colour = false;
      for (int i = from; i < dl->VtxBuffer.Size; ++i)
        found_text_colour |= dl->VtxBuffer[i].col == text;
    });
  };
  ui.frame(draw);
  EXPECT_TRUE(found_text_colour);
  const RecordedItem* b = ui.find("Plain");
  ASSERT_NE(b, nullptr);
  ui.move_mouse(ImVec2(b->min.x + 3, b->min.y + 3));
  ui.frame(draw);
  EXPECT_TRUE(found_text_colour);
  // The pointer still rests on the button, so the next frame draws it pressed.
  ui.set_mouse_down(true);
  ui.frame(draw);
  EXPECT_TRUE(found_text_colour);
  dark_theme = false;
}

TEST(ElidedText, KeepsWhatFitsAndCutsTheRestBeforeAnEllipsis) {
  test::UiHarness ui;
  ui.frame([&] {
    const RichText sample{"Super Metroid (Japan, USA)", FontFamily::Proportional, 15, {}};
    const float whole = text_size(sample).x;
    auto shown = [&](std::string text, float width) {
      RichText t = sample;
      t.text = std::move(text);
      return elided_text(t, width);
    };
    auto width_of = [&](const std::string& text) {
      RichText t = sample;
      t.text = text;
      return text_size(t).x;
    };
    EXPECT_EQ(shown(sample.text, whole), sample.text);  // exactly as wide: unchanged
    // Empty text fits even a width of zero and therefore gets no ellipsis.
    EXPECT_EQ(shown("", 0), "");

    const std::string cut = shown(sample.text, whole * 0.6f);
    EXPECT_TRUE(cut.ends_with("…")) << cut;
    EXPECT_LE(width_of(cut), whole * 0.6f);
    // The ellipsis is three bytes long in UTF-8, hence the 3 taken off the end.
    EXPECT_TRUE(sample.text.starts_with(cut.substr(0, cut.size() - 3)));
    // The longest cut that fits: one more character would not.
    const std::string kept = cut.substr(0, cut.size() - 3);
    // Blanks before the cut were dropped, so the next visible character may lie further on. If
    // "Super…" were the result, next would move from 5 to 6 and the text tried would be "Super
    // M…", which must be too wide.
    size_t next = kept.size();
    while (sample.text[next] == ' ') ++next;
    EXPECT_GT(width_of(sample.text.substr(0, next + 1) + "…"), whole * 0.6f);

    // A cut never splits a character, and blanks before the ellipsis go.
    for (float w = 10; w < 200; w += 3) {
      // The small width steps move the cut across the two-byte letters; splitting one would leave
      // invalid UTF-8.
      const std::string s = shown("Pokémon Ömega Rüby Äpfel", w);
      EXPECT_TRUE(is_valid_utf8(s)) << w;
      EXPECT_EQ(s.find(" …"), std::string::npos) << s;
    }
    EXPECT_EQ(shown(sample.text, 1), "…");  // not even the ellipsis fits: it stands alone
  });
}

TEST(ElidedLabel, ShowsTheWholeTextOnHoverOnlyWhenCut) {
  test::UiHarness ui;
  const RichText long_text{
      "A very long name of a ROM hack that does not fit", FontFamily::Proportional, 15, {}};
  const RichText short_text{"Short", FontFamily::Proportional, 15, {}};
  auto draw = [&] {
    ui.window([&] {
      elided_label(long_text, 120);
      elided_label(short_text, 120);
    });
  };
  ui.frame(draw);
  const RecordedItem* cut = nullptr;
  // Where the cut falls depends on the font, so the item is found by its ending and not by a fixed
  // label.
  for (const RecordedItem& i : ui.items())
    if (i.label.ends_with("…")) cut = &i;
  ASSERT_NE(cut, nullptr);
  EXPECT_LE(cut->max.x - cut->min.x, 120.0f);
  const RecordedItem* whole = ui.find("Short");
  ASSERT_NE(whole, nullptr);

  // Both centres are worked out before another frame runs, because the item list describes only
  // the latest frame and the two pointers refer to entries of this one.
  const ImVec2 over_cut((cut->min.x + cut->max.x) * 0.5f, (cut->min.y + cut->max.y) * 0.5f);
  const ImVec2 over_whole((whole->min.x + whole->max.x) * 0.5f,
                          (whole->min.y + whole->max.y) * 0.5f);
  ui.move_mouse(over_cut);
  ui.frame(draw);
  // The tooltip carries the full text, not the shortened label.
  EXPECT_NE(ui.find("tooltip: " + long_text.text), nullptr);
  ui.move_mouse(over_whole);
  ui.frame(draw);
  for (const RecordedItem& i : ui.items()) EXPECT_FALSE(i.label.starts_with("tooltip: "));
}

}  // namespace
}  // namespace orvel
