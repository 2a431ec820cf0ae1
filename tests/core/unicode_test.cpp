/*
 * Checks the UTF-8 helpers for decoding, trimming, splitting and lower case, with ill-formed input
 * among the cases. Expected strings are mostly written as bytes, so that invisible characters and
 * U+FFFD (EF BF BD) can be seen.
 */
#include <gtest/gtest.h>

#include "core/unicode.h"

namespace orvel {

TEST(Unicode, LossyDecodingReplacesMaximalSubparts) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                  // truncated 3-byte sequence: one U+FFFD
      {"\xF0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong lead: each byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xC3", "\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.want) << c.in;
    // Valid text is exactly what decoding leaves unchanged; this works as no input here contains a
    // broken sequence that maps to itself.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.want);
  }
}

TEST(Unicode, WhiteSpaceTrimAndSplit) {
  // U+3000 ideographic space and U+00A0 no-break space count; U+200B zero-width space does not.
  std::string s = "\xE3\x80\x80 Super\xC2\xA0Mario \t World\n";
  EXPECT_EQ(trim_white_space(s), "Super\xC2\xA0Mario \t World");
  auto words = split_white_space(s);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0], "Super");
  EXPECT_EQ(words[1], "Mario");
  EXPECT_EQ(words[2], "World");
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");
  EXPECT_TRUE(is_blank(" \t\xE2\x80\xA8"));
  EXPECT_TRUE(split_white_space("   ").empty());
}

TEST(Unicode, CaseRules) {
  EXPECT_EQ(ascii_lower("ÄBC"), "Äbc");
  EXPECT_TRUE(equals_ignore_ascii_case("RPG", "rpg"));
  // ASCII folding leaves bytes outside ASCII alone, so these two differ, while to_lower_full below
  // does convert Ä.
  EXPECT_FALSE(equals_ignore_ascii_case("Ä", "ä"));
  EXPECT_EQ(to_lower_full("ÄBC Ω"), "äbc ω");
  EXPECT_EQ(to_lower_full("ΟΔΟΣ"), "οδος");  // final sigma
  EXPECT_EQ(to_lower_full("\xC4\xB0"), "i\xCC\x87");  // U+0130 becomes two code points
  EXPECT_EQ(to_lower_full("A\xFF"), "a\xEF\xBF\xBD");
}

}  // namespace orvel

namespace orvel {
TEST(Unicode, TrimEndsAroundIllFormedBytes) {
  // The stray byte is not white space, so trimming from the end stops there.
  EXPECT_EQ(trim_white_space("x\x80 "), "x\x80");
  EXPECT_EQ(trim_white_space(" \xE2\x80\xA8"), "");
  // The cut sequence at the end also protects the U+2028 before it, which would otherwise be
  // trimmed.
  EXPECT_EQ(trim_white_space("a\xE2\x80\xA8\xE2\x80"), "a\xE2\x80\xA8\xE2\x80");
  EXPECT_EQ(trim_white_space("\xC2\xA0z\xC2\xA0"), "z");
  std::string longer(100, 'a');
  longer += "\xFF";
  EXPECT_EQ(utf8_lossy(longer), std::string(100, 'a') + "\xEF\xBF\xBD");
  EXPECT_TRUE(is_valid_utf8(std::string(100, 'b') + "\xC3\xA9" + std::string(20, 'c')));
}
}  // namespace orvel
