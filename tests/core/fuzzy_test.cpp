#include "core/fuzzy.h"

#include <gtest/gtest.h>

#include <string>

namespace orvel {

TEST(Fuzzy, NormalizeSearchText) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"Space Pilot Deluxe (USA)", "space pilot deluxe usa"},
      {"Crème Brûlée – Édition", "creme brulee edition"},
      {"Straße", "strase"},
      {"Ærø", "r"},
      {" - -- -", ""},
      {"", ""},
      {"ÀÁÂÃÄÅ Ç ÈÉÊË ÌÍÎÏ Ñ ÒÓÔÕÖ ÙÚÛÜ", "aaaaaa c eeee iiii n ooooo uuuu"},
      {"ðýÿØ×÷µ", ""},
      {"\xE2\x84\xAA"
       "elvin",
       "kelvin"},                        // KELVIN SIGN lower-cases to "k"
      {"\xE1\xBA\x9E", "s"},             // CAPITAL SHARP S -> "ß"
      {"\xC4\xB0stanbul", "i stanbul"},  // "İ" -> "i" and a combining dot
      {"Ωmega Σ2", "mega 2"},            // other scripts are blanks
      {"ポケモン Red", "red"},
      {"a\tb\xC2\xA0"
       "c\n",
       "a b c"},
      {"ab\xFF"
       "cd",
       "ab cd"},  // ill-formed bytes are blanks
      {"MiXeD123", "mixed123"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_search_text(c.in), c.want) << c.in;
}

TEST(Fuzzy, ScoreExamples) {
  const char* text = "Space Pilot Deluxe";
  struct Case {
    const char* query;
    const char* text;
    std::optional<int32_t> want;
  } cases[] = {
      {"", "anything", 0},
      {"", "", 0},
      {"  ", "--", 0},
      {"pilot", "!!! ...", std::nullopt},
      {"space", text, 1000},
      {"pilot", text, 994},
      {"SPACE-pilot", text, 1000},
      {"deluxe pilot", text, 700},
      {"plot", text, 690},
      {"pilxx", text, 675},
      {"pixxx", text, std::nullopt},
      {"spd", text, 387},
      {"plot deluxe", text, 690},  // 2 + 0
      {"pilxx plot", text, 665},   // 5 + 2
      {"ep", text, 386},           // no word fits "ep": compact, 400 - (16 - 2)
      {"sp ep", text, 388},        // one word fits, the other not: compact as a whole
      {"zzz", text, std::nullopt},
      {"creme", "Crème Brûlée", 1000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fuzzy_score(c.query, c.text), c.want) << c.query << " / " << c.text;
    EXPECT_EQ(FuzzyQuery(c.query).score(c.text), c.want) << c.query << " / " << c.text;
  }
}

TEST(Fuzzy, ScoresWrapForLongTexts) {
  // The query first occurs at byte 1500: 1000 - 1500.
  std::string far(1499, 'x');
  far += " pilot";
  EXPECT_EQ(fuzzy_score("pilot", far), -500);
  // Compact band with a text 500 bytes longer than the query.
  std::string longer = "a b c " + std::string(500, 'x') + " d";
  EXPECT_EQ(fuzzy_score("abcd", longer), 400 - 500);
  std::string huge(3'000'000, 'y');
  huge += " needle";
  EXPECT_EQ(fuzzy_score("needle", huge), 1000 - 3'000'001);
}

TEST(Fuzzy, LevenshteinLimitFollowsWordLength) {
  // Allowed distance: floor(len / 4) + 1. "abcdefgh" (8) allows 3.
  struct Case {
    const char* query;
    const char* text;
    std::optional<int32_t> want;
  } cases[] = {
      {"abcdefgh", "abcxyzgh", 700 - 5 * 6},   // three substitutions
      {"abcdefgh", "axyzwfgh", std::nullopt},  // four
      {"abcdefgh", "abcfgh", 700 - 5 * 5},     // two deletions
      {"abcdefgh", "abcgh", 700 - 5 * 6},
      {"abcdefgh", "abgh", std::nullopt},
      {"abcdefgh", "bcdefghij", 700 - 5 * 6},           // one deletion, two insertions
      {"abcdefgh", "zz abcfgh abcdefxh", 700 - 5 * 4},  // the cheapest text word counts
      {"kitten", "sitting", std::nullopt},              // distance 3 over the limit 2
      {"kitten", "sittn", 700 - 5 * 5},
  };
  for (const Case& c : cases) EXPECT_EQ(fuzzy_score(c.query, c.text), c.want) << c.text;
}

TEST(Fuzzy, IsSubsequence) {
  struct Case {
    const char* a;
    const char* b;
    bool want;
  } cases[] = {
      {"", "", true},
      {"", "abc", true},
      {"ab", "ba", false},
      {"ac", "abc", true},
      {"abc", "ab", false},
      {"é", "xéy", true},
      {"é", "\xC3\x83\xC2\xA9", false},  // the bytes of "é" spread over two other characters
  };
  for (const Case& c : cases) EXPECT_EQ(is_subsequence(c.a, c.b), c.want) << c.a << " in " << c.b;
}

}  // namespace orvel
