// The one fuzzy matcher of the program: library search, cover picker and save matching.
// Pure functions; callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// The folded search form: full Unicode lower-casing, common Latin accents dropped ("é" -> "e",
// "ß" -> "s"), every other character but a-z and 0-9 a blank, words joined by single blanks.
std::string normalize_search_text(std::string_view text);

// True when every character of `a` occurs in `b` in the same order.
bool is_subsequence(std::string_view a, std::string_view b);

// How well `query` matches `text`, higher is better; none when it does not match.
//   1000 - position       the whole query occurs in the text
//   700 - 5 * total cost  every query word matches some text word
//   400 - extra length    the query's letters occur in order
// An empty query scores 0 against every text. Arithmetic wraps in 32 bits.
std::optional<int32_t> fuzzy_score(std::string_view query, std::string_view text);

// A query prepared once for scoring many texts; score(t) equals fuzzy_score(query, t).
class FuzzyQuery {
 public:
  explicit FuzzyQuery(std::string_view query);
  std::optional<int32_t> score(std::string_view text) const;
  bool empty() const { return norm_.empty(); }

 private:
  // False when a text with these folded characters can match in no band.
  bool could_match(uint64_t text_chars) const;

  struct Word {
    size_t offset, length;  // in norm_
    uint64_t chars;         // set of its characters
  };
  std::string norm_;     // normalised query
  std::string compact_;  // without blanks
  uint64_t chars_ = 0;   // set of its characters
  std::vector<Word> words_;
};

}  // namespace orvel
