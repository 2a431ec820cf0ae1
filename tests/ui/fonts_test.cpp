/*
 * Checks that the icon code points match the names in the icon package's style sheet, and that the
 * font atlas holds the glyphs, sizes and pixel scale asked of it. The sheet is read from the
 * source tree, so the assets must be installed first. Most atlas tests go through the harness,
 * which bakes the fonts and rebuilds them between frames; the last one bakes an atlas of its own.
 */
#include "ui/fonts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/text.h"
#include "ui/glyphs.h"
#include "ui/harness.h"

namespace orvel {
namespace {

// The icon names the icon font's own style sheet gives our code points.
TEST(IconFont, CodePointsNameTheIconsTheyStandFor) {
  std::ifstream css(ORVEL_SOURCE_DIR "/assets/node_modules/lucide-static/font/lucide.css");
  ASSERT_TRUE(css) << "run scripts/setup: the icon font package is missing";
  std::stringstream ss;
  ss << css.rdbuf();
  const std::string sheet = ss.str();
  const std::pair<ImWchar, const char*> cases[] = {
      {glyph::CHEVRON_DOWN, "chevron-down"},
      {glyph::GAMEPAD, "gamepad-2"},
      {glyph::INFO, "info"},
      {glyph::WARNING, "triangle-alert"},
      {glyph::CHECK, "circle-check"},
      {glyph::TRASH, "trash-2"},
      {glyph::PLUS, "plus"},
      {glyph::SUN, "sun"},
      {glyph::MOON, "moon"},
      {glyph::DOWNLOAD, "download"},
      {glyph::EXTERNAL_LINK, "external-link"},
      {glyph::SEARCH, "search"},
      {glyph::ARCHIVE_RESTORE, "archive-restore"},
      {glyph::REFRESH, "refresh-cw"},
      {glyph::CHEVRON_RIGHT, "chevron-right"},
      {glyph::STAR, "star"},
  };
  for (auto [cp, name] : cases) {
    // The whole rule is searched for, so name and code point must stand together. For a name
    // "plus" and a code point 0xE0AB the text is .icon-plus::before { content: "\e0ab"; } once
    // lowered, since {:04X} writes capitals.
    const std::string rule =
        fmt(".icon-{}::before {{ content: \"\\{}\"; }}", name, fmt("{:04X}", cp));
    std::string lower = rule;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(sheet.find(lower), std::string::npos) << lower;
  }
}

TEST(FontAtlas, HoldsTheProgramGlyphsAndPunctuation) {
  test::UiHarness ui;
  ImFont* icons = font(FontFamily::Icons, 15);
  ASSERT_NE(icons, nullptr);
  // The lookup without fallback returns null for a missing glyph; FindGlyph would hand back the
  // fallback glyph and hide the gap.
  for (ImWchar g : PROGRAM_GLYPHS) EXPECT_NE(icons->FindGlyphNoFallback(g), nullptr) << g;
  for (FontFamily f :
       {FontFamily::Proportional, FontFamily::SemiBold, FontFamily::Medium, FontFamily::Italic}) {
    ImFont* text = font(f, f == FontFamily::Proportional ? 15.0f : 17.0f);
    ASSERT_NE(text, nullptr);
    for (ImWchar c : {0x201E, 0x201C, 0x2013, 0x2014, 0x2026, 0x2022, 0x2192, 0x00FC, 0x00B7})
      EXPECT_NE(text->FindGlyphNoFallback(c), nullptr) << std::hex << c;
  }
  EXPECT_NE(font(FontFamily::Monospace, 13.5f)->FindGlyphNoFallback('0'), nullptr);
}

TEST(FontAtlas, ASizeAskedForIsBakedForTheNextFrame) {
  test::UiHarness ui;
  EXPECT_FALSE(fonts_need_rebuild());
  ImFont* stand_in = nullptr;
  ui.frame([&] { stand_in = font(FontFamily::SemiBold, 31.0f); });
  ASSERT_NE(stand_in, nullptr);  // the nearest baked size meanwhile
  EXPECT_TRUE(fonts_need_rebuild());
  ImFont* baked = nullptr;
  // The harness rebuilds the atlas before NewFrame, so the size noted in the previous frame is
  // ready when this draw asks again.
  ui.frame([&] { baked = font(FontFamily::SemiBold, 31.0f); });
  EXPECT_FALSE(fonts_need_rebuild());
  EXPECT_FLOAT_EQ(baked->FontSize, 31.0f);
}

TEST(FontAtlas, BakedAtThePixelScale) {
  ImFontAtlas atlas;
  ASSERT_TRUE(build_font_atlas(atlas, 2.0f));
  bool found = false;
  for (ImFont* f : atlas.Fonts) found |= f->FontSize == 30.0f;  // body 15 at scale 2
  EXPECT_TRUE(found);
  // The harness' own atlas is rebuilt at scale 1 by the next UiHarness.
}

}  // namespace
}  // namespace orvel
