/*
 * Reads JSON text as a stream, straight into the caller's variables, without building a tree. The
 * caller drives it: begin opens an array or object, next_element or next_key with colon steps
 * through it, a read or skip call takes each value, and the matching end call closes it. All of
 * them share the position in the text, the nesting depth, one scratch buffer for unescaped strings
 * and the error state. The first error sticks and makes later read and structure calls return
 * false, so a caller can chain calls and ask for error_text once.
 */
#include "library/json.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "core/text.h"
#include "core/unicode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvel {

namespace {

// Bytes that end the plain run of a string: '"', '\\' and the control characters.
constexpr std::array<bool, 256> STRING_STOP = [] {
  std::array<bool, 256> t{};
  // Bytes from 0x80 up are no stops: they pass as part of the run and are checked as UTF-8 once
  // the string is complete.
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  t['"'] = true;
  t['\\'] = true;
  return t;
}();

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The -1 for any other character is what hex4 turns into an error.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Code points an error text shows escaped rather than as they are: every space other than
// the blank, line and paragraph separators, control and format characters, surrogates,
// private-use and unassigned code points, and the marks that extend the character before them.
bool shown_escaped(char32_t c) {
  // ASCII is settled without ICU, which also keeps the blank out of the space separators below.
  if (c < 0x80) return c < 0x20 || c == 0x7F;
  UChar32 u = static_cast<UChar32>(c);
  switch (u_charType(u)) {
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
      return true;
    default:
      // A combining mark would merge with the character before it, even with the opening quote;
      // U+0301 is therefore shown as its number.
      return u_hasBinaryProperty(u, UCHAR_GRAPHEME_EXTEND) != 0;
  }
}

// A value found in the file is quoted in an error text with at most this many code points:
// the text reaches the status line, and a damaged file may hold a value of any length.
constexpr size_t QUOTE_MAX_CODE_POINTS = 40;

// The part of `s` an error text quotes: its first QUOTE_MAX_CODE_POINTS code points.
std::string_view quoted_part(std::string_view s) {
  size_t pos = 0;
  // Steps by whole code points, so the cut cannot fall inside a multi-byte character.
  for (size_t n = 0; n < QUOTE_MAX_CODE_POINTS && pos < s.size(); ++n) next_code_point(s, pos);
  return s.substr(0, pos);
}
// "…" when the quoted part leaves something out.
std::string_view cut_mark(std::string_view s, std::string_view part) {
  return part.size() < s.size() ? "…" : "";
}

// A string inside an error text: in double quotes, with quote, backslash, \t \r \n \0 and
// every code point that cannot be shown as "\u{hex}"; a long one cut short with "…".
std::string quoted(std::string_view whole) {
  static constexpr char HEX[] = "0123456789abcdef";
  const std::string_view s = quoted_part(whole);
  std::string out = "\"";
  for (size_t pos = 0; pos < s.size();) {
    const size_t start = pos;
    const char32_t c = next_code_point(s, pos);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case 0:
        out += "\\0";
        continue;
      default:
        break;
    }
    if (!shown_escaped(c)) {
      out.append(s, start, pos - start);
      continue;
    }
    out += "\\u{";
    bool digits = false;
    // Six hex digits are enough for 0x10FFFF. Leading zeros are dropped: 0x200B gives 0 at shifts
    // 20 and 16, which are skipped, then 200b. Shift 0 writes its digit in any case.
    for (int shift = 20; shift >= 0; shift -= 4) {
      unsigned d = (c >> shift) & 15;
      if (d || digits || shift == 0) {
        out += HEX[d];
        digits = true;
      }
    }
    out += '}';
  }
  out += cut_mark(whole, s);
  out += '"';
  return out;
}

}  // namespace

std::string JsonNumber::describe() const {
  switch (kind) {
    case Kind::U64:
      return fmt("integer `{}`", u);
    case Kind::I64:
      return fmt("integer `{}`", i);
    case Kind::F64:
      break;
  }
  return "floating point `" + json_f64_text(f) + "`";
}

std::string JsonReader::error_text() const {
  size_t off = error_offset_ < text_.size() ? error_offset_ : text_.size();
  size_t line = 1, line_start = 0;
  for (size_t k = 0; k < off; ++k)
    if (text_[k] == '\n') {
      ++line;
      line_start = k + 1;
    }
  return fmt("{} at line {} column {}", message_, line, off - line_start);
}

// The first error wins, since later ones are mostly its consequences. The result is false in every
// case, so callers can return the call directly.
bool JsonReader::fail_at(size_t offset, std::string message) {
  if (!failed_) {
    failed_ = true;
    error_offset_ = offset;
    message_ = std::move(message);
  }
  return false;
}

// For callers that have already stepped past the offending byte; fail_next is for those still
// standing on it. Both lead to the same column for the same byte.
bool JsonReader::fail(std::string message) { return fail_at(pos_, std::move(message)); }

bool JsonReader::fail_next(std::string message) {
  return fail_at(pos_ < text_.size() ? pos_ + 1 : text_.size(), std::move(message));
}

// Returns the next other byte without consuming it, or -1 at the end of the text. Bytes are
// widened as unsigned, otherwise 0xFF would look like the end.
int JsonReader::skip_white_space() {
  const size_t n = text_.size();
  const char* t = text_.data();
#if defined(__SSE2__)
  // A line end and its indentation at one go.
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i cr = _mm_set1_epi8('\r');
  // Loads only where 16 whole bytes remain; the byte loop below handles the rest.
  while (pos_ + 16 <= n) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos_));
    __m128i ws = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, blank), _mm_cmpeq_epi8(x, lf)),
                              _mm_or_si128(_mm_cmpeq_epi8(x, tab), _mm_cmpeq_epi8(x, cr)));
    // A set bit marks a byte that is not white space, and the lowest one is the first: a line end
    // and four blanks before a quote give 5. Cutting to 16 bits is needed because the inversion
    // also sets the upper half, which would make a block of pure white space look like a hit.
    unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(ws)) & 0xFFFFu;
    if (other) {
      pos_ += static_cast<size_t>(__builtin_ctz(other));
      return static_cast<unsigned char>(t[pos_]);
    }
    pos_ += 16;
  }
#endif
  while (pos_ < n) {
    char c = t[pos_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
    ++pos_;
  }
  return -1;
}

// The caller has consumed the first letter, so null arrives here as its last three. Each byte is
// consumed before it is compared, which puts the error on the wrong letter. What follows the word
// is left to the next call.
bool JsonReader::parse_ident(std::string_view rest) {
  for (char want : rest) {
    if (pos_ >= text_.size()) return fail("EOF while parsing a value");
    if (text_[pos_++] != want) return fail("expected ident");
  }
  return true;
}

namespace {

// From `p`, the first byte that is a quote, a backslash or a control character; `high` gets
// the top bit of every byte passed.
inline size_t scan_plain(const char* t, size_t p, size_t n, unsigned char& high) {
#if defined(__SSE2__)
  // Sixteen bytes at a time up to the first byte that is a quote, a backslash, a control
  // character or non-ASCII (signed below 0x20 catches both of the last two).
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (p + 16 <= n) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p));
    __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                             _mm_cmplt_epi8(x, space));
    int bits = _mm_movemask_epi8(m);
    if (!bits) {
      p += 16;
      continue;
    }
    p += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
    // A non-ASCII byte does not end the run: it is noted in high and the next load starts right
    // behind it. An ASCII byte that stopped the search is a true end.
    if (!(static_cast<unsigned char>(t[p]) & 0x80)) return p;
    high = 0x80;
    ++p;
  }
#endif
  while (p < n && !STRING_STOP[static_cast<unsigned char>(t[p])]) high |= t[p++];
  // The result is n when the text ends within the run, so callers must compare it with n before
  // they read the byte there.
  return p;
}

}  // namespace

bool JsonReader::parse_string(std::string_view& out) {
  // pos_ is just past the opening quote. Most strings hold no escape.
  const char* t = text_.data();
  const size_t n = text_.size();
  unsigned char high = 0;
  size_t p = scan_plain(t, pos_, n, high);
  // pos_ has not moved yet, so the slow path starts over from the first byte of the string. It
  // also words the errors for a missing end and for control characters.
  if (p >= n || t[p] != '"') return parse_string_slow(out);
  // Points into the text itself; nothing is copied.
  out = std::string_view(t + pos_, p - pos_);
  pos_ = p + 1;
  // Pure ASCII is valid UTF-8, so the check runs only when some byte had its top bit set.
  if ((high & 0x80) && !is_valid_utf8(out)) return fail("invalid unicode code point");
  return true;
}

// Copies the plain runs between escapes into scratch_, where start is the first byte not yet
// copied. For a, an escaped line end and b, it appends a, then the line end, moves start to b and
// appends b at the closing quote. The result then points into scratch_ and must be used or copied
// before another string with an escape is parsed.
bool JsonReader::parse_string_slow(std::string_view& out) {
  const char* t = text_.data();
  const size_t n = text_.size();
  size_t start = pos_;
  bool escaped = false;
  unsigned char high = 0;  // OR of all plain bytes: non-ASCII needs UTF-8 checking
  for (;;) {
    size_t p = scan_plain(t, pos_, n, high);
    if (p >= n) {
      pos_ = n;
      return fail("EOF while parsing a string");
    }
    char c = t[p];
    if (c == '"') {
      if (escaped) scratch_.append(t + start, p - start);
      pos_ = p + 1;
      out = escaped ? std::string_view(scratch_) : std::string_view(t + start, p - start);
      if ((high & 0x80) && !is_valid_utf8(out)) return fail("invalid unicode code point");
      return true;
    }
    // The scan stops at a quote, a backslash or a control character, so only the last is left
    // here.
    if (c != '\\') {
      pos_ = p + 1;
      return fail("control character (\\u0000-\\u001F) found while parsing a string");
    }
    // Cleared at the first escape and not at the start: a string without escapes leaves the
    // buffer, and an earlier view into it, untouched.
    if (!escaped) {
      scratch_.clear();
      escaped = true;
    }
    scratch_.append(t + start, p - start);
    pos_ = p + 1;
    if (pos_ >= n) return fail("EOF while parsing a string");
    char e = t[pos_++];
    switch (e) {
      case '"':
        scratch_ += '"';
        break;
      case '\\':
        scratch_ += '\\';
        break;
      case '/':
        scratch_ += '/';
        break;
      case 'b':
        scratch_ += '\b';
        break;
      case 'f':
        scratch_ += '\f';
        break;
      case 'n':
        scratch_ += '\n';
        break;
      case 'r':
        scratch_ += '\r';
        break;
      case 't':
        scratch_ += '\t';
        break;
      case 'u': {
        // Takes exactly four digits, so the value stays within 0xFFFF. Each byte is consumed
        // before the test, which puts the error on the bad digit.
        auto hex4 = [&](uint32_t& v) {
          v = 0;
          for (int k = 0; k < 4; ++k) {
            if (pos_ >= n) return fail("EOF while parsing a string");
            int h = hex_value(t[pos_++]);
            if (h < 0) return fail("unexpected end of hex escape");
            v = v * 16 + static_cast<uint32_t>(h);
          }
          return true;
        };
        uint32_t cp;
        if (!hex4(cp)) return false;
        // The second half of a surrogate pair with no first half before it stands for no
        // character.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("invalid unicode code point");
        // A first half must be followed at once by another such escape holding the second half.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          for (char want : {'\\', 'u'}) {
            if (pos_ >= n) return fail("EOF while parsing a string");
            if (t[pos_++] != want) return fail("lone leading surrogate in hex escape");
          }
          uint32_t lo;
          if (!hex4(lo)) return false;
          if (lo < 0xDC00 || lo > 0xDFFF) return fail("lone leading surrogate in hex escape");
          // Each half carries ten bits. For D83D and DE00 that is 0x3D shifted to 0xF400, plus
          // 0x200, plus 0x10000, which makes 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        }
        append_utf8(scratch_, cp);
        break;
      }
      default:
        return fail("invalid escape");
    }
    // Without this the characters of the escape would be copied again with the next run.
    start = pos_;
  }
}

// Checks the JSON form by hand and decides the kind on the way: 5 is U64, -5 is I64, and a point,
// an exponent or too many digits make it F64. The caller must have seen a byte at pos_, as the
// first one is read without a bounds check.
bool JsonReader::parse_number(JsonNumber& out, bool skipping) {
  const char* t = text_.data();
  const size_t n = text_.size();
  size_t start = pos_;
  // A number that is only skipped is checked for its form alone, and a text that ends inside
  // it is a malformed number rather than a missing value.
  const char* eof_text = skipping ? "invalid number" : "EOF while parsing a value";
  bool negative = false;
  if (t[pos_] == '-') {
    negative = true;
    ++pos_;
  }
  if (pos_ >= n) return fail(eof_text);
  uint64_t mag = 0;
  bool too_long = false;  // more integer digits than 64 bits hold: read as a float
  bool nonzero = false;   // a digit other than 0 in the integer or fraction part
  char c = t[pos_];
  if (c == '0') {
    ++pos_;
    // A leading zero must stand alone, so 01 is refused, with the error on the 1.
    if (pos_ < n && is_digit(t[pos_])) return fail_next("invalid number");
  } else if (c >= '1' && c <= '9') {
    nonzero = true;
    while (pos_ < n && is_digit(t[pos_])) {
      uint64_t d = static_cast<uint64_t>(t[pos_] - '0');
      // 18446744073709551616 overflows when its last 6 is added. From then on mag is meaningless,
      // but the digits are still consumed and from_chars reads the whole number again from start.
      if (!too_long &&
          (__builtin_mul_overflow(mag, 10u, &mag) || __builtin_add_overflow(mag, d, &mag)))
        too_long = true;
      ++pos_;
    }
  } else {
    ++pos_;
    return fail("invalid number");
  }
  bool is_float = too_long;
  if (pos_ < n && t[pos_] == '.') {
    ++pos_;
    is_float = true;
    size_t digits = pos_;
    while (pos_ < n && is_digit(t[pos_])) nonzero |= t[pos_++] != '0';
    // At least one digit must follow the point, so 1. and 1.e5 are both refused.
    if (pos_ == digits) return fail_next(pos_ >= n ? eof_text : "invalid number");
  }
  if (pos_ < n && (t[pos_] == 'e' || t[pos_] == 'E')) {
    ++pos_;
    is_float = true;
    bool exp_negative = false;
    if (pos_ < n && (t[pos_] == '+' || t[pos_] == '-')) exp_negative = t[pos_++] == '-';
    if (pos_ >= n) return fail(eof_text);
    if (!is_digit(t[pos_++])) return fail("invalid number");
    // The exponent is counted in 32 bits: a growing value beyond that is out of range at the
    // digit that overflows it (a zero or a shrinking value just becomes zero).
    int64_t exp = t[pos_ - 1] - '0';
    while (pos_ < n && is_digit(t[pos_])) {
      // Counting stops once the limit is passed, so exp stays below about 2.2e10 and cannot
      // overflow; the remaining digits are only consumed.
      if (exp <= INT32_MAX) {
        exp = exp * 10 + (t[pos_] - '0');
        if (exp > INT32_MAX && !skipping && nonzero && !exp_negative) {
          ++pos_;
          return fail("number out of range");
        }
      }
      ++pos_;
    }
  }
  // Leaves out unset and the size unjudged: 1e400 can be skipped but not read.
  if (skipping) return true;
  if (!is_float) {
    if (!negative) {
      out.kind = JsonNumber::Kind::U64;
      out.u = mag;
    } else if (mag == 0 || mag > (uint64_t{1} << 63)) {
      out.kind = JsonNumber::Kind::F64;  // "-0" and integers below the 64-bit range
      out.f = -static_cast<double>(mag);
    } else {
      out.kind = JsonNumber::Kind::I64;
      // The subtraction is done unsigned, because for a magnitude of 2^63 negating a signed value
      // would overflow; the conversion gives the smallest int64_t.
      out.i = static_cast<int64_t>(0 - mag);
    }
    return true;
  }
  out.kind = JsonNumber::Kind::F64;
  auto res = std::from_chars(t + start, t + pos_, out.f);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow is an error; a value too small for a double is zero.
    std::string_view num(t + start, pos_ - start);
    // from_chars gives the same code for too large and too small, so mag10, the power of ten of
    // the first nonzero digit, tells them apart. 12e400 gives 1 + 400 = 401 and is an error;
    // 0.001e-400 gives -2 - 1 - 400 = -403 and becomes zero.
    size_t epos = num.find_first_of("eE");
    std::string_view mant = num.substr(0, epos);
    long long exp = 0;
    if (epos != std::string_view::npos) {
      std::string_view es = num.substr(epos + 1);
      bool eneg = !es.empty() && es[0] == '-';
      if (!es.empty() && (es[0] == '-' || es[0] == '+')) es.remove_prefix(1);
      // The cap keeps an exponent with very many digits from overflowing the sum.
      for (char d : es) exp = std::min<long long>(exp * 10 + (d - '0'), 1'000'000'000'000LL);
      if (eneg) exp = -exp;
    }
    // The sign must go before the integer part is compared with a single 0 and its digits are
    // counted.
    if (negative) mant.remove_prefix(1);
    size_t dot = mant.find('.');
    std::string_view ip = mant.substr(0, dot);
    long long mag10;
    if (ip != "0") {
      mag10 = static_cast<long long>(ip.size()) - 1 + exp;
    } else {
      std::string_view fp = dot == std::string_view::npos ? "" : mant.substr(dot + 1);
      size_t nz = fp.find_first_not_of('0');
      if (nz == std::string_view::npos)
        mag10 = -1;  // all zeros cannot overflow
      else
        mag10 = -static_cast<long long>(nz) - 1 + exp;
    }
    // The sign is enough to decide: a double runs out only around powers of 308 and beyond, far
    // from 0 on either side.
    if (mag10 > 0) return fail("number out of range");
    out.f = negative ? -0.0 : 0.0;
  } else if (res.ec != std::errc() || !std::isfinite(out.f)) {
    return fail("number out of range");
  }
  return true;
}

// Reads the value that was found in order to name it: a 5 where a string was wanted gives integer
// `5`, expected a string. If that value is itself malformed, its own error is reported instead.
// Arrays and objects are named by their opening bracket alone and not read.
bool JsonReader::invalid_type(std::string_view what) {
  int c = peek();
  std::string found;
  if (c < 0) return fail_next("EOF while parsing a value");
  switch (c) {
    case 'n':
      bump();
      if (!parse_ident("ull")) return false;
      found = "null";
      break;
    case 't':
      bump();
      if (!parse_ident("rue")) return false;
      found = "boolean `true`";
      break;
    case 'f':
      bump();
      if (!parse_ident("alse")) return false;
      found = "boolean `false`";
      break;
    case '"': {
      bump();
      std::string_view s;
      if (!parse_string(s)) return false;
      found = "string " + quoted(s);
      break;
    }
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default: {
      if (c != '-' && !is_digit(static_cast<char>(c))) return fail_next("expected value");
      JsonNumber num;
      if (!parse_number(num)) return false;
      found = num.describe();
    }
  }
  return fail("invalid type: " + found + ", expected " + std::string(what));
}

// The view may point into scratch_, so it holds only until the next string with an escape;
// read_string copies it for callers that keep the text.
bool JsonReader::read_string_view(std::string_view& out) {
  if (failed_) return false;
  int c = peek();
  if (c == '"') {
    bump();
    return parse_string(out);
  }
  return invalid_type("a string");
}

bool JsonReader::read_string(std::string& out) {
  std::string_view v;
  if (!read_string_view(v)) return false;
  out.assign(v);
  return true;
}

// Accepts only what parse_number classed as U64. -5 is an invalid value, while 1.0 and -0 are
// floating point and so an invalid type.
bool JsonReader::read_u64(uint64_t& out) {
  if (failed_) return false;
  int c = peek();
  if (c != '-' && !(c >= '0' && c <= '9')) return invalid_type("u64");
  JsonNumber num;
  if (!parse_number(num)) return false;
  if (num.kind == JsonNumber::Kind::U64) {
    out = num.u;
    return true;
  }
  if (num.kind == JsonNumber::Kind::I64)
    return fail("invalid value: " + num.describe() + ", expected u64");
  return fail("invalid type: " + num.describe() + ", expected u64");
}

bool JsonReader::read_u8(uint8_t& out) {
  if (failed_) return false;
  int c = peek();
  if (c != '-' && !(c >= '0' && c <= '9')) return invalid_type("u8");
  JsonNumber num;
  if (!parse_number(num)) return false;
  // 256 and -1 are whole numbers out of range and reported as invalid values; 1.0 is an invalid
  // type.
  if (num.kind == JsonNumber::Kind::U64 && num.u <= 255) {
    out = static_cast<uint8_t>(num.u);
    return true;
  }
  if (num.kind == JsonNumber::Kind::F64)
    return fail("invalid type: " + num.describe() + ", expected u8");
  return fail("invalid value: " + num.describe() + ", expected u8");
}

bool JsonReader::read_f32(float& out) {
  if (failed_) return false;
  int c = peek();
  if (c != '-' && !(c >= '0' && c <= '9')) return invalid_type("f32");
  JsonNumber num;
  if (!parse_number(num)) return false;
  switch (num.kind) {
    case JsonNumber::Kind::U64:
      out = static_cast<float>(num.u);
      break;
    case JsonNumber::Kind::I64:
      out = static_cast<float>(num.i);
      break;
    case JsonNumber::Kind::F64:
      // Beyond the float range the value becomes an infinity (IEEE conversion).
      out = static_cast<float>(num.f);
      break;
  }
  return true;
}

bool JsonReader::read_bool(bool& out) {
  if (failed_) return false;
  int c = peek();
  if (c == 't') {
    bump();
    // Set before the rest of the word is checked, so out counts only when the call returns true.
    out = true;
    return parse_ident("rue");
  }
  if (c == 'f') {
    bump();
    out = false;
    return parse_ident("alse");
  }
  return invalid_type("a boolean");
}

bool JsonReader::read_null_if_present(bool& was_null) {
  if (failed_) return false;
  // Anything other than null is left unread, for the read call that follows.
  was_null = peek() == 'n';
  if (!was_null) return true;
  bump();
  return parse_ident("ull");
}

// Takes a variant either as a plain string or as an object with that name as its single key and
// null as its value. index receives the position in names, so the order of names must match the
// caller's numbering.
bool JsonReader::read_variant(std::span<const std::string_view> names, size_t& index) {
  if (failed_) return false;
  auto lookup = [&](std::string_view v) {
    for (size_t k = 0; k < names.size(); ++k)
      if (names[k] == v) {
        index = k;
        return true;
      }
    std::string list;
    for (size_t k = 0; k < names.size(); ++k) {
      if (k) list += ", ";
      list += '`';
      list += names[k];
      list += '`';
    }
    const std::string_view part = quoted_part(v);
    return fail("unknown variant `" + std::string(part) + std::string(cut_mark(v, part)) +
                "`, expected one of " + list);
  };
  int c = peek();
  if (c == '"') {
    bump();
    std::string_view v;
    return parse_string(v) && lookup(v);
  }
  if (c == '{') {
    if (!begin()) return false;
    c = peek();
    std::string_view v;
    if (c != '"') return invalid_type("variant identifier");
    bump();
    if (!parse_string(v) || !lookup(v) || !colon()) return false;
    c = peek();
    if (c != 'n') return invalid_type("unit");
    bump();
    if (!parse_ident("ull")) return false;
    leave();
    c = peek();
    // Only the closing brace may follow the null; a comma and a second key are refused.
    if (c == '}') {
      bump();
      return true;
    }
    return fail(c < 0 ? "EOF while parsing an object" : "expected value");
  }
  return fail_next(c < 0 ? "EOF while parsing a value" : "expected value");
}

// Checks the syntax of a value of any kind while dropping it, strings included with their escapes
// and UTF-8. It calls itself for nested values, and the depth limit in begin bounds that
// recursion.
bool JsonReader::skip_value() {
  if (failed_) return false;
  int c = peek();
  switch (c) {
    case -1:
      return fail_next("EOF while parsing a value");
    case 'n':
      bump();
      return parse_ident("ull");
    case 't':
      bump();
      return parse_ident("rue");
    case 'f':
      bump();
      return parse_ident("alse");
    case '"': {
      bump();
      std::string_view s;
      return parse_string(s);
    }
    case '[': {
      if (!begin()) return false;
      bool first = true, more;
      for (;;) {
        if (!next_element(first, more)) return false;
        if (!more) break;
        if (!skip_value()) return false;
      }
      return end_array();
    }
    case '{': {
      if (!begin()) return false;
      bool first = true, more;
      std::string_view key;
      for (;;) {
        if (!next_key(first, more, key)) return false;
        if (!more) break;
        if (!colon() || !skip_value()) return false;
      }
      return end_object();
    }
    default: {
      if (c != '-' && !is_digit(static_cast<char>(c))) return fail_next("expected value");
      JsonNumber num;
      return parse_number(num, /*skipping=*/true);
    }
  }
}

// The caller has already seen the bracket, which is not checked again here. The depth is tested
// before the bracket is consumed, so the error lands on the bracket that goes too deep.
bool JsonReader::begin() {
  if (failed_) return false;
  if (++depth_ >= DEPTH_LIMIT) return fail_next("recursion limit exceeded");
  bump();
  return true;
}

// Called before each element, with first set to true by the caller ahead of the first call. At the
// closing bracket more becomes false and the bracket stays for end_array. From the second call on
// a comma is required, and [1,] fails because a bracket follows it.
bool JsonReader::next_element(bool& first, bool& more) {
  if (failed_) return false;
  int c = peek();
  if (c == ']') {
    more = false;
    return true;
  }
  if (c < 0) return fail_next("EOF while parsing a list");
  if (first) {
    first = false;
  } else {
    if (c != ',') return fail_next("expected `,` or `]`");
    bump();
    c = peek();
    if (c == ']') return fail_next("trailing comma");
    if (c < 0) return fail_next("EOF while parsing a value");
  }
  more = true;
  return true;
}

// Works as next_element does and also reads the key. Use the key before reading its value: if it
// held an escape, an escaped string in the value overwrites it.
bool JsonReader::next_key(bool& first, bool& more, std::string_view& key) {
  if (failed_) return false;
  int c = peek();
  if (c == '}') {
    more = false;
    return true;
  }
  if (c < 0) return fail_next("EOF while parsing an object");
  if (first) {
    first = false;
  } else {
    if (c != ',') return fail_next("expected `,` or `}`");
    bump();
    c = peek();
    if (c == '}') return fail_next("trailing comma");
    if (c < 0) return fail_next("EOF while parsing a value");
  }
  if (c != '"') return fail_next("key must be a string");
  bump();
  more = true;
  return parse_string(key);
}

bool JsonReader::colon_slow() {
  if (failed_) return false;
  int c = peek();
  if (c == ':') {
    bump();
    return true;
  }
  return fail_next(c < 0 ? "EOF while parsing an object" : "expected `:`");
}

// After next_element has reported the end, the bracket is waiting here. A caller that reads a
// fixed number of elements may also come here directly, and then surplus ones are caught.
bool JsonReader::end_array() {
  if (failed_) return false;
  --depth_;
  int c = peek();
  if (c == ']') {
    bump();
    return true;
  }
  if (c < 0) return fail_next("EOF while parsing a list");
  // With [1,2,3] closed after two elements, the comma is consumed and the error points at the 3;
  // with [1,2,] the bracket after the comma makes it a trailing comma.
  if (c == ',') {
    bump();
    if (peek() == ']') return fail_next("trailing comma");
  }
  return fail_next("trailing characters");
}

bool JsonReader::end_object() {
  if (failed_) return false;
  --depth_;
  int c = peek();
  if (c == '}') {
    bump();
    return true;
  }
  if (c < 0) return fail_next("EOF while parsing an object");
  return fail_next(c == ',' ? "trailing comma" : "trailing characters");
}

// Call it after the top-level value; without it, text left over behind that value would go
// unnoticed.
bool JsonReader::end_document() {
  if (failed_) return false;
  if (peek() >= 0) return fail_next("trailing characters");
  return true;
}

}  // namespace orvel
