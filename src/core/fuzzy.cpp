// Fuzzy search score. The folded forms hold only a-z, 0-9 and single blanks, so everything
// after normalisation works on bytes; scoring a prepared query against a text allocates
// nothing once the per-thread buffers have grown.
#include "core/fuzzy.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "core/unicode.h"

namespace orvel {

namespace {

// Folded form of each character below U+0100 after lower-casing; 0 means a blank. Lower-casing
// in this range is simple (every capital maps to its small letter 0x20 above, "ß" stays), so
// the table applies it directly.
constexpr std::array<char, 256> make_latin1_table() {
  std::array<char, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<char>(c);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<char>(c - 'A' + 'a');
  auto range = [&t](int from, int to, char v) {
    for (int c = from; c <= to; ++c) {
      t[c] = v;
      t[c + 0x20] = v;  // the small letter
    }
  };
  range(0xC0, 0xC5, 'a');
  range(0xC7, 0xC7, 'c');
  range(0xC8, 0xCB, 'e');
  range(0xCC, 0xCF, 'i');
  range(0xD1, 0xD1, 'n');
  range(0xD2, 0xD6, 'o');
  range(0xD9, 0xDC, 'u');
  t[0xDF] = 's';
  return t;
}
constexpr std::array<char, 256> kLatin1 = make_latin1_table();

// Appends one folded character; blanks are held back so that none leads, trails or doubles.
struct Folder {
  std::string& out;
  bool blank = false;
  void put(char c) {
    if (c == 0) {
      blank = !out.empty();
      return;
    }
    if (blank) {
      out += ' ';
      blank = false;
    }
    out += c;
  }
};

void normalize_into(std::string_view text, std::string& out) {
  out.clear();
  Folder f{out};
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<uint8_t>(text[i]);
    if (b < 0x80) {
      f.put(kLatin1[b]);
      ++i;
      continue;
    }
    char32_t cp = next_code_point(text, i);
    if (cp < 0x100) {
      f.put(kLatin1[cp]);
    } else if (!u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_CHANGES_WHEN_LOWERCASED)) {
      f.put(0);  // its lower-case form is itself, which folds to a blank
    } else {
      // A capital outside Latin-1; its full lower-case form may reach the table (the Kelvin
      // sign gives "k", the capital sharp s gives "ß", the dotted capital I gives "i" and a
      // combining dot).
      std::string one;
      append_utf8(one, cp);
      std::string lower = to_lower_full(one);
      for (size_t k = 0; k < lower.size();) {
        char32_t lc = next_code_point(lower, k);
        f.put(lc < 0x100 ? kLatin1[lc] : 0);
      }
    }
  }
}

bool ascii_subsequence(std::string_view a, std::string_view b) {
  size_t j = 0;
  for (char c : a) {
    while (j < b.size() && b[j] != c) ++j;
    if (j == b.size()) return false;
    ++j;
  }
  return true;
}

// Levenshtein distance of `a` and `b` when it is at most `k`, else k + 1: two rows, and only
// the band of width 2k + 1 around the diagonal is filled.
size_t bounded_levenshtein(std::string_view a, std::string_view b, size_t k) {
  size_t m = a.size(), n = b.size();
  size_t far = k + 1;
  if ((m > n ? m - n : n - m) > k) return far;
  thread_local std::vector<size_t> prev_row, cur_row;
  prev_row.assign(n + 1, far);
  cur_row.assign(n + 1, far);
  for (size_t j = 0; j <= std::min(n, k); ++j) prev_row[j] = j;
  for (size_t i = 1; i <= m; ++i) {
    size_t lo = i > k ? i - k : 1;
    size_t hi = std::min(n, i + k);
    cur_row[lo - 1] = lo == 1 ? std::min(i, far) : far;
    size_t row_min = cur_row[lo - 1];
    for (size_t j = lo; j <= hi; ++j) {
      size_t v = prev_row[j - 1] + (a[i - 1] != b[j - 1] ? 1 : 0);
      v = std::min(v, prev_row[j] + 1);
      v = std::min(v, cur_row[j - 1] + 1);
      v = std::min(v, far);
      cur_row[j] = v;
      row_min = std::min(row_min, v);
    }
    if (hi < n) cur_row[hi + 1] = far;
    if (row_min > k) return far;
    std::swap(prev_row, cur_row);
  }
  return prev_row[n];
}

// The cost of one query word against the words of the folded text t, or none.
std::optional<uint32_t> word_cost(std::string_view w, std::string_view t) {
  if (t.find(w) != std::string_view::npos) return 0;  // inside one text word: w has no blanks
  size_t k = w.size() / 4 + 1;
  std::optional<uint32_t> best;
  size_t start = 0;
  while (start < t.size()) {
    size_t end = t.find(' ', start);
    if (end == std::string_view::npos) end = t.size();
    std::string_view v = t.substr(start, end - start);
    start = end + 1;
    if (v.size() >= w.size() && ascii_subsequence(w, v)) return 2;  // nothing cheaper is left
    if (best && *best <= 3) continue;
    size_t d = bounded_levenshtein(w, v, k);
    if (d <= k) {
      auto c = static_cast<uint32_t>(d + 3);
      if (!best || c < *best) best = c;
    }
  }
  return best;
}

}  // namespace

std::string normalize_search_text(std::string_view text) {
  std::string out;
  normalize_into(text, out);
  return out;
}

bool is_subsequence(std::string_view a, std::string_view b) {
  size_t j = 0;
  for (size_t i = 0; i < a.size();) {
    char32_t c = next_code_point(a, i);
    while (true) {
      if (j >= b.size()) return false;
      if (next_code_point(b, j) == c) break;
    }
  }
  return true;
}

FuzzyQuery::FuzzyQuery(std::string_view query) {
  normalize_into(query, norm_);
  size_t start = 0;
  while (start < norm_.size()) {
    size_t end = norm_.find(' ', start);
    if (end == std::string::npos) end = norm_.size();
    words_.emplace_back(start, end - start);
    compact_.append(norm_, start, end - start);
    start = end + 1;
  }
}

std::optional<int32_t> FuzzyQuery::score(std::string_view text) const {
  if (norm_.empty()) return 0;
  thread_local std::string t;
  normalize_into(text, t);
  if (t.empty()) return std::nullopt;

  size_t p = t.find(norm_);
  if (p != std::string::npos) return static_cast<int32_t>(1000u - static_cast<uint32_t>(p));

  uint32_t total = 0;
  bool every_word = true;
  for (auto [off, len] : words_) {
    auto c = word_cost(std::string_view(norm_).substr(off, len), t);
    if (!c) {
      every_word = false;
      break;
    }
    total += *c;
  }
  if (every_word) return static_cast<int32_t>(700u - 5u * total);

  size_t qi = 0, blanks = 0;
  for (char c : t) {
    if (c == ' ') {
      ++blanks;
    } else if (qi < compact_.size() && c == compact_[qi]) {
      ++qi;
    }
  }
  if (qi < compact_.size()) return std::nullopt;
  size_t extra = t.size() - blanks - compact_.size();
  return static_cast<int32_t>(400u - static_cast<uint32_t>(extra));
}

std::optional<int32_t> fuzzy_score(std::string_view query, std::string_view text) {
  return FuzzyQuery(query).score(text);
}

}  // namespace orvel
