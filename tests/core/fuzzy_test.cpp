/*
 * Checks the search matcher: text normalization, the score bands, the edit distance limit and the
 * subsequence test. Fixed tables pin down single scores, and plain_score computes the same bands
 * in a slow, direct way so that random texts can be compared against fuzzy_score. Both sides of
 * that comparison share normalize_search_text and is_subsequence, so errors in those two can only
 * show up in their own tables.
 */
#include "core/fuzzy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace orvel {

// Letters are lowered and stripped of accents, whatever is left outside a-z and 0-9 becomes a
// blank, runs of blanks shrink to one and the ends are trimmed. So the dash between "Brûlée" and
// "Édition" leaves a single blank.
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

// Against "space pilot deluxe", "pilot" is found at byte 6 and scores 1000 - 6 = 994. "plot" is
// only a subsequence of a word, cost 2, so 700 - 5 * 2 = 690. "pilxx" has distance 2, cost 2 + 3,
// giving 675. "spd" fits no single word, but its 3 letters occur in order among the 16 without
// blanks: 400 - 13 = 387.
TEST(Fuzzy, ScoreExamples) {
  const char* text = "Space Pilot Deluxe";
  struct Case {
    const char* query;
    const char* text;
    // nullopt means no match, while 0 is a match: an empty query accepts every text.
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
    // The prepared query object must give the same score as the one-shot function.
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
  // No text word fits "abcd"; even "a" is at distance 3, over the limit of 2. That leaves the
  // compact band: 504 letters against 4, so the score is -100, not cut off at zero.
  EXPECT_EQ(fuzzy_score("abcd", longer), 400 - 500);
  // A position this large does not fit in 16 bits, so narrower arithmetic would show here.
  std::string huge(3'000'000, 'y');
  huge += " needle";
  EXPECT_EQ(fuzzy_score("needle", huge), 1000 - 3'000'001);
}

TEST(Fuzzy, LevenshteinLimitFollowsWordLength) {
  // Allowed distance: floor(len / 4) + 1. "abcdefgh" (8) allows 3.
  struct Case {
    const char* query;
    const char* text;
    // The factor after 5 is the distance plus 3: two deletions give 5, hence 700 - 25 = 675.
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

namespace {

std::vector<std::string> words_of(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < s.size()) {
    // Without a further blank, find returns npos and min turns it into the text's end. Normalized
    // text has single blanks and none at the ends, so no empty words arise.
    size_t end = std::min(s.find(' ', start), s.size());
    out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

size_t full_levenshtein(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  // Row for the empty prefix of a: reaching j letters of b takes j insertions.
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Keeps the previous row's value before it is overwritten; it becomes the diagonal for the
      // next column.
      size_t up = row[j];
      row[j] = std::min({up + 1, row[j - 1] + 1, diag + (a[i - 1] != b[j - 1])});
      diag = up;
    }
  }
  return row[b.size()];
}

// The score bands written out plainly, without any of the shortcuts of the real matcher.
std::optional<int32_t> plain_score(const std::string& query, const std::string& text) {
  std::string q = normalize_search_text(query), t = normalize_search_text(text);
  if (q.empty()) return 0;
  if (t.empty()) return std::nullopt;
  // The subtraction is unsigned and wraps for positions over 1000; the cast brings back the
  // negative score, so 1500 gives -500.
  if (size_t p = t.find(q); p != std::string::npos) return static_cast<int32_t>(1000 - p);
  uint32_t total = 0;
  bool all = true;
  for (const std::string& w : words_of(q)) {
    // Cheapest cost over all text words. A text word is not used up, so several query words may
    // match the same one.
    std::optional<uint32_t> best;
    for (const std::string& v : words_of(t)) {
      std::optional<uint32_t> c;
      if (v.find(w) != std::string::npos) {
        c = 0;
      } else if (is_subsequence(w, v)) {
        c = 2;
      } else if (size_t d = full_levenshtein(w, v); d <= w.size() / 4 + 1) {
        // Equal words were caught as substrings above, so d is at least 1 and this cost at least
        // 4, always worse than a subsequence.
        c = static_cast<uint32_t>(d + 3);
      }
      if (c && (!best || *c < *best)) best = c;
    }
    if (!best) {
      // One query word without a partner discards the word band as a whole, including costs
      // already added.
      all = false;
      break;
    }
    total += *best;
  }
  if (all) return static_cast<int32_t>(700 - 5 * total);
  std::string cq, ct;
  std::copy_if(q.begin(), q.end(), std::back_inserter(cq), [](char c) { return c != ' '; });
  std::copy_if(t.begin(), t.end(), std::back_inserter(ct), [](char c) { return c != ' '; });
  if (!is_subsequence(cq, ct)) return std::nullopt;
  // Being a subsequence guarantees that ct is at least as long as cq, so the inner difference
  // cannot wrap.
  return static_cast<int32_t>(400 - (ct.size() - cq.size()));
}

}  // namespace

TEST(Fuzzy, AgreesWithPlainBandsOnRandomTexts) {
  // A small alphabet makes near misses, repeated letters and every band common.
  std::mt19937 rng(7);
  auto random_text = [&](size_t max_len) {
    const char alphabet[] = "abcde AB-é";
    std::string s;
    size_t len = rng() % (max_len + 1);
    while (s.size() < len) {
      const char* pick = alphabet + rng() % 10;
      // The alphabet has 11 bytes, but only the first 10 are drawn. The tenth is the lead byte of
      // "é", which is replaced by the whole character, so no broken UTF-8 arises and a text can
      // end one byte over len.
      s += *pick == '\xC3' ? std::string("\xC3\xA9") : std::string(1, *pick);
    }
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string q = random_text(12), t = random_text(40);
    ASSERT_EQ(fuzzy_score(q, t), plain_score(q, t)) << "'" << q << "' / '" << t << "'";
  }
}

// Whole characters are compared, not bytes, as the last case shows: it holds C3 and A9 in order
// but no "é".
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
