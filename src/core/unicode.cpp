/*
 * Decodes, checks, repairs and re-encodes UTF-8 text, ill-formed input included. decode_at is the
 * single judge of whether a sequence is well formed; validation, repair, trimming and splitting
 * rest on it, directly or through next_code_point, so they agree on where a damaged sequence ends.
 * Validation and repair jump over ASCII stretches with ascii_prefix and decode just the rest.
 * Trimming and splitting return views into the caller's bytes, which must outlive the results.
 * Full lower-casing goes through ICU and falls back to ASCII folding when ICU fails.
 */
#include "core/unicode.h"

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include <memory>

namespace orvel {

namespace {

// Length of the maximal subpart starting at s[i] (at least 1) and the decoded code point;
// returns false for an ill-formed sequence (cp is then unspecified).
bool decode_at(std::string_view s, size_t i, char32_t& cp, size_t& len) {
  // s[i] is read unchecked, so i must lie below s.size(); the loop further down checks the bounds
  // of the bytes after it.
  auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = b(i);
  if (c < 0x80) {
    cp = c;
    len = 1;
    return true;
  }
  size_t need;
  // Range of the second byte, narrowed below for four lead bytes: E0 and F0 would otherwise admit
  // overlong forms, ED the surrogates, and F4 values above 10FFFF.
  uint8_t lo = 0x80, hi = 0xBF;
  // C0 and C1 could start nothing but overlong ASCII, so they end in the last branch together with
  // stray continuation bytes.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    len = 1;
    return false;
  }
  // len counts the bytes accepted so far, which on failure is the maximal subpart: E2 82 41 stops
  // with len 2, and 41 is then decoded afresh.
  len = 1;
  for (size_t k = 0; k < need; ++k) {
    if (i + len >= s.size()) return false;
    uint8_t t = b(i + len);
    if (t < lo || t > hi) return false;
    lo = 0x80;
    hi = 0xBF;
    // E2 82 AC: cp goes from 2 to 82 to 20AC (hexadecimal).
    cp = (cp << 6) | (t & 0x3F);
    ++len;
  }
  return true;
}

}  // namespace

char32_t next_code_point(std::string_view s, size_t& pos) {
  char32_t cp = 0;
  size_t len = 1;
  // pos must be below s.size(). len is at least 1 even on failure, so a loop over pos moves
  // forward.
  bool ok = decode_at(s, pos, cp, len);
  pos += len;
  return ok ? cp : U'\uFFFD';
}

void append_utf8(std::string& out, char32_t cp) {
  // Surrogates and values past the Unicode range have no UTF-8 form; replacing them keeps the
  // appended bytes well formed.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {
// Length of the leading ASCII run, eight bytes at a time.
size_t ascii_prefix(std::string_view s, size_t from = 0) {
  // The result is an index into s, not a count from `from`; callers assign it straight to their
  // position.
  size_t i = from;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    __builtin_memcpy(&w, s.data() + i, 8);
    // A set top bit marks a non-ASCII byte somewhere in the eight; the byte loop below then finds
    // which one.
    if (w & 0x8080808080808080ull) break;
  }
  while (i < s.size() && static_cast<uint8_t>(s[i]) < 0x80) ++i;
  return i;
}
}  // namespace

bool is_valid_utf8(std::string_view s) {
  for (size_t i = ascii_prefix(s); i < s.size();) {
    if (static_cast<uint8_t>(s[i]) < 0x80) {
      i = ascii_prefix(s, i);
      continue;
    }
    char32_t cp;
    size_t len;
    if (!decode_at(s, i, cp, len)) return false;
    i += len;
  }
  return true;
}

std::string utf8_lossy(std::string_view s) {
  std::string out;
  size_t first = ascii_prefix(s);
  if (first == s.size()) return std::string(s);
  out.reserve(s.size());
  size_t run = 0;  // start of the current valid run, copied in one piece
  for (size_t i = first; i < s.size();) {
    if (static_cast<uint8_t>(s[i]) < 0x80) {
      i = ascii_prefix(s, i);
      continue;
    }
    char32_t cp;
    size_t len;
    if (decode_at(s, i, cp, len)) {
      i += len;
      continue;
    }
    // Valid bytes are not copied until a bad sequence or the end is met. For 61 FF 62 this appends
    // 61, then U+FFFD; run becomes 2 and the final append adds 62.
    out.append(s.substr(run, i - run));
    out += "\xEF\xBF\xBD";
    i += len;
    run = i;
  }
  out.append(s.substr(run));
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    size_t p = begin;
    // Decoding moves p, not begin, so the first character that is no space stays in the result.
    if (!is_white_space(next_code_point(s, p))) break;
    begin = p;
  }
  // Walk back from the end one code point at a time; a code point starts at a byte that is
  // not a continuation byte (ill-formed bytes count as one code point each, never as space).
  size_t end = s.size();
  while (end > begin) {
    size_t start = end - 1;
    // Steps back over at most three continuation bytes, the most a sequence can have.
    while (start > begin && end - start < 4 && (static_cast<uint8_t>(s[start]) & 0xC0) == 0x80)
      --start;
    size_t p = start;
    char32_t cp = next_code_point(s, p);
    // The sequence must end exactly at `end`. In 78 20 80 the walk reaches 20, which decodes to
    // one byte and leaves 80 uncovered, so the space before the stray byte is kept.
    if (p != end || !is_white_space(cp)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> words;
  size_t start = std::string_view::npos;
  for (size_t p = 0; p < s.size();) {
    // next_code_point moves p past the character, so its start is saved: a word ends before the
    // space, not after it.
    size_t at = p;
    bool ws = is_white_space(next_code_point(s, p));
    if (ws && start != std::string_view::npos) {
      words.push_back(s.substr(start, at - start));
      start = std::string_view::npos;
    } else if (!ws && start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) words.push_back(s.substr(start));
  return words;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string to_lower_full(std::string_view s) {
  bool ascii = true;
  for (char c : s)
    if (static_cast<uint8_t>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return ascii_lower(s);  // the common case needs no ICU round trip

  // Repair comes first, so ICU and the ASCII fallbacks below work on valid UTF-8.
  std::string in = is_valid_utf8(s) ? std::string(s) : utf8_lossy(s);
  UErrorCode err = U_ZERO_ERROR;
  // The root locale gives the default full case mapping, final sigma included.
  thread_local std::unique_ptr<UCaseMap, void (*)(UCaseMap*)> map(ucasemap_open("", 0, &err),
                                                                  ucasemap_close);
  // The map is opened once per thread, so a failed open is not retried and that thread keeps this
  // fallback.
  if (!map) return ascii_lower(in);
  // Lower-casing can lengthen text: U+0130 takes two bytes and becomes three. The spare half
  // covers such growth in the first attempt.
  std::string out(in.size() + in.size() / 2 + 4, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // ICU functions return at once when handed a failure code, so the overflow of the first
    // attempt must be cleared.
    err = U_ZERO_ERROR;
    int32_t n = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()),
                                     in.data(), static_cast<int32_t>(in.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow n is the full length needed, so the second attempt has room for it and a
      // terminator.
      out.assign(static_cast<size_t>(n) + 1, '\0');
      continue;
    }
    if (U_FAILURE(err)) return ascii_lower(in);
    out.resize(static_cast<size_t>(n));
    return out;
  }
  return ascii_lower(in);
}

}  // namespace orvel
