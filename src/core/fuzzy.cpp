// Fuzzy search score. The folded forms hold only a-z, 0-9 and single blanks, so everything
// after normalisation works on bytes. Scoring a prepared query against a text allocates
// nothing once the per-thread buffers have grown (capitals outside Latin-1, lower-cased
// through ICU, are the exception).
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

// Bit of a folded character (a-z, 0-9) in a character set; 0 for anything else.
constexpr std::array<uint64_t, 256> make_char_bits() {
  std::array<uint64_t, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = uint64_t{1} << (c - 'a');
  for (int c = '0'; c <= '9'; ++c) t[c] = uint64_t{1} << (26 + c - '0');
  return t;
}
constexpr std::array<uint64_t, 256> kCharBit = make_char_bits();

// Set of the folded characters of an ASCII byte (upper case folded); 0 for others.
constexpr std::array<uint64_t, 256> make_fold_bits() {
  std::array<uint64_t, 256> t{};
  for (int b = 0; b < 0x80; ++b) t[b] = kCharBit[static_cast<uint8_t>(kLatin1[b])];
  return t;
}
constexpr std::array<uint64_t, 256> kFoldBit = make_fold_bits();

// The set of folded characters of `text` when it is pure ASCII (one pass, no stores), else
// none: the caller then folds it in full.
std::optional<uint64_t> ascii_folded_set(std::string_view text) {
  uint64_t set = 0;
  unsigned high = 0;
  for (char c : text) {
    auto b = static_cast<uint8_t>(c);
    set |= kFoldBit[b];
    high |= b;
  }
  if (high & 0x80) return std::nullopt;
  return set;
}

// One word of a folded text: where it lies and the set of its characters.
struct TextWord {
  size_t offset, length;
  uint64_t chars;
};

// A folded text in a buffer that is reused from call to call, with its words.
struct Folded {
  std::string buf;  // only grows; the first `len` bytes are the folded text
  size_t len = 0;
  uint64_t chars = 0;  // set of all its characters
  std::vector<TextWord> words;
  std::string_view text() const { return {buf.data(), len}; }
  std::string_view word(const TextWord& w) const { return {buf.data() + w.offset, w.length}; }
};

// Writes folded characters; a blank is held back until the next character, so that none
// leads, trails or doubles. Every table character consumes at least one input byte and the
// held-back blank stands for at least one more, so a buffer as long as the input is enough
// for them; only lower-casing through ICU asks for more room.
struct Folder {
  Folded& f;
  size_t len = 0;
  bool blank = false;
  size_t word_start = 0;
  uint64_t word_chars = 0;

  void end_word() {
    f.words.push_back(TextWord{word_start, len - word_start, word_chars});
    f.chars |= word_chars;
    word_chars = 0;
  }
  void letter(char c) {
    if (blank) {
      end_word();
      f.buf[len++] = ' ';
      blank = false;
      word_start = len;
    }
    f.buf[len++] = c;
    word_chars |= kCharBit[static_cast<uint8_t>(c)];
  }
  void put(char c) {
    if (c != 0)
      letter(c);
    else
      blank = len != 0;
  }
  void room(size_t n) {
    if (f.buf.size() < len + n) f.buf.resize(len + n);
  }
  void finish() {
    if (len != 0) end_word();
    f.len = len;
  }
};

void fold(std::string_view text, Folded& out) {
  out.words.clear();
  out.chars = 0;
  if (out.buf.size() < text.size()) out.buf.resize(text.size());
  Folder f{out};
  const char* s = text.data();
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    auto b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
      char c = kLatin1[b];
      ++i;
      if (c == 0) {
        f.put(0);
        continue;
      }
      // A run of ASCII letters and digits, the bulk of every name, copied in a tight loop.
      f.letter(c);
      char* d = out.buf.data() + f.len;
      uint64_t chars = f.word_chars;
      for (; i < n; ++i) {
        auto r = static_cast<uint8_t>(s[i]);
        char rc = kLatin1[r];
        if (r >= 0x80 || rc == 0) break;
        *d++ = rc;
        chars |= kCharBit[static_cast<uint8_t>(rc)];
      }
      f.len = static_cast<size_t>(d - out.buf.data());
      f.word_chars = chars;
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
      f.room(2 * lower.size() + (n - i));
      for (size_t k = 0; k < lower.size();) {
        char32_t lc = next_code_point(lower, k);
        f.put(lc < 0x100 ? kLatin1[lc] : 0);
      }
    }
  }
  f.finish();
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
  // Words are short: the rows live on the stack unless a word is very long.
  constexpr size_t kStackRow = 128;
  size_t stack_rows[2][kStackRow];
  thread_local std::vector<size_t> heap_rows[2];
  size_t* prev_row = stack_rows[0];
  size_t* cur_row = stack_rows[1];
  if (n + 1 > kStackRow) {
    heap_rows[0].resize(n + 1);
    heap_rows[1].resize(n + 1);
    prev_row = heap_rows[0].data();
    cur_row = heap_rows[1].data();
  }
  size_t first_hi = std::min(n, k);
  for (size_t j = 0; j <= first_hi; ++j) prev_row[j] = j;
  if (first_hi < n) prev_row[first_hi + 1] = far;
  for (size_t i = 1; i <= m; ++i) {
    size_t lo = i > k ? i - k : 1;
    size_t hi = std::min(n, i + k);
    cur_row[lo - 1] = lo == 1 ? std::min(i, far) : far;
    size_t row_min = cur_row[lo - 1];
    char ca = a[i - 1];
    for (size_t j = lo; j <= hi; ++j) {
      size_t v = prev_row[j - 1] + (ca != b[j - 1] ? 1 : 0);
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

uint64_t char_set(std::string_view s) {
  uint64_t m = 0;
  for (char c : s) m |= kCharBit[static_cast<uint8_t>(c)];
  return m;
}

// Positions of w whose character is not in the set: each needs an edit, so this is a lower
// bound on the distance of w to any word made of those characters.
size_t missing_chars(std::string_view w, uint64_t set) {
  size_t n = 0;
  for (char c : w) n += (kCharBit[static_cast<uint8_t>(c)] & set) == 0;
  return n;
}

// The cost of query word w against the words of the folded text t, or none.
std::optional<uint32_t> word_cost(std::string_view w, uint64_t w_chars, const Folded& t) {
  if (t.text().find(w) != std::string_view::npos) return 0;  // w has no blanks: in one word
  size_t k = w.size() / 4 + 1;
  std::optional<uint32_t> best;
  for (const TextWord& tw : t.words) {
    std::string_view v = t.word(tw);
    bool all_present = (w_chars & ~tw.chars) == 0;
    if (all_present && v.size() >= w.size() && ascii_subsequence(w, v))
      return 2;  // nothing cheaper is left
    if (best && *best <= 3) continue;
    // Only a distance below the best so far helps.
    size_t limit = best ? std::min<size_t>(k, *best - 4) : k;
    size_t len_diff = v.size() > w.size() ? v.size() - w.size() : w.size() - v.size();
    if (len_diff > limit) continue;
    if (!all_present && missing_chars(w, tw.chars) > limit) continue;
    size_t d = bounded_levenshtein(w, v, limit);
    if (d <= limit) best = static_cast<uint32_t>(d + 3);
  }
  return best;
}

}  // namespace

std::string normalize_search_text(std::string_view text) {
  Folded f;
  fold(text, f);
  f.buf.resize(f.len);
  return std::move(f.buf);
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
  norm_ = normalize_search_text(query);
  size_t start = 0;
  while (start < norm_.size()) {
    size_t end = norm_.find(' ', start);
    if (end == std::string::npos) end = norm_.size();
    std::string_view w = std::string_view(norm_).substr(start, end - start);
    words_.push_back(Word{start, w.size(), char_set(w)});
    compact_ += w;
    start = end + 1;
  }
  chars_ = char_set(compact_);
}

bool FuzzyQuery::could_match(uint64_t text_chars) const {
  if ((chars_ & ~text_chars) == 0) return true;  // the compact band stays possible
  for (const Word& w : words_)
    if (missing_chars(std::string_view(norm_).substr(w.offset, w.length), text_chars) >
        w.length / 4 + 1)
      return false;
  return true;
}

std::optional<int32_t> FuzzyQuery::score(std::string_view text) const {
  if (norm_.empty()) return 0;
  // Most texts miss characters the query needs; an ASCII text is ruled out by its character
  // set alone, before it is folded.
  if (auto set = ascii_folded_set(text); set && (*set == 0 || !could_match(*set)))
    return std::nullopt;
  thread_local Folded folded;
  fold(text, folded);
  std::string_view t = folded.text();
  if (t.empty()) return std::nullopt;

  size_t p = t.find(norm_);
  if (p != std::string::npos) return static_cast<int32_t>(1000u - static_cast<uint32_t>(p));

  // A query word with too many characters absent from the whole text has no cost against any
  // text word.
  bool every_word = true;
  for (const Word& w : words_) {
    if (missing_chars(std::string_view(norm_).substr(w.offset, w.length), folded.chars) >
        w.length / 4 + 1) {
      every_word = false;
      break;
    }
  }
  uint32_t total = 0;
  for (size_t i = 0; every_word && i < words_.size(); ++i) {
    const Word& w = words_[i];
    auto c = word_cost(std::string_view(norm_).substr(w.offset, w.length), w.chars, folded);
    if (!c) {
      every_word = false;
      break;
    }
    total += *c;
  }
  if (every_word) return static_cast<int32_t>(700u - 5u * total);

  if ((chars_ & ~folded.chars) != 0) return std::nullopt;
  // compact_ ends in its NUL terminator, which no folded text holds: no bounds test needed.
  size_t qi = 0;
  for (char c : t) qi += c == compact_[qi];
  if (qi < compact_.size()) return std::nullopt;
  size_t blanks = folded.words.size() - 1;
  size_t extra = t.size() - blanks - compact_.size();
  return static_cast<int32_t>(400u - static_cast<uint32_t>(extra));
}

std::optional<int32_t> fuzzy_score(std::string_view query, std::string_view text) {
  return FuzzyQuery(query).score(text);
}

}  // namespace orvel
