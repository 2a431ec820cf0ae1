/*
 * Formats strings and numbers as JSON text and manages the buffer behind the JsonOut cursor. While
 * a writer is alive its string is stretched to the whole writable room, so the string's size says
 * nothing about the text: p_ marks the end of the text and end_ the end of the room. When the room
 * runs out, grow() enlarges the string or, with a sink, first hands the text over through flush().
 * finish() cuts the string back to the real text, so its content counts only after that. Floats
 * pass through the scientific form of to_chars and are then laid out again from their digits and
 * exponent.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "library/json.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvel {

namespace {

// Writes the shortest digits of a finite value laid out as: plain up to 10^max_plain_exp,
// "0.000ddd" down to 10^min_plain_exp, otherwise with an exponent. `out` holds 48 bytes;
// returns the length.
template <class F>
size_t float_chars(F v, char* out, int max_plain_exp, int min_plain_exp, bool plus_sign) {
  char* o = out;
  if (std::signbit(v)) *o++ = '-';
  // Zero has no useful exponent, so it is written directly; negative zero gives "-0.0".
  if (v == 0) {
    std::memcpy(o, "0.0", 3);
    return static_cast<size_t>(o + 3 - out);
  }
  char buf[48];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  const char* ep = std::find(buf, res.ptr, 'e');
  char d[32];
  int n = 0;
  // Splits the scientific text into digits and exponent: 1500 arrives as "1.5e+03" and leaves d =
  // "15", n = 2, e = 3.
  for (const char* c = buf; c < ep; ++c)
    if (*c != '.') d[n++] = *c;
  while (n > 1 && d[n - 1] == '0') --n;
  int e = 0;
  // from_chars accepts a minus sign but no plus, so a plus is stepped over.
  std::from_chars(ep + (ep[1] == '+' ? 2 : 1), res.ptr, e);
  if (e >= 0 && e <= max_plain_exp) {
    // All digits lie before the point: for 1500, "15" gets e + 1 - n = 2 zeros and then ".0".
    if (n <= e + 1) {
      std::memcpy(o, d, static_cast<size_t>(n));
      o += n;
      std::memset(o, '0', static_cast<size_t>(e + 1 - n));
      o += e + 1 - n;
      *o++ = '.';
      *o++ = '0';
    } else {
      // The point falls inside the digits: 12.5 has d = "125" and e = 1, so two digits go before
      // it and one after.
      std::memcpy(o, d, static_cast<size_t>(e + 1));
      o += e + 1;
      *o++ = '.';
      std::memcpy(o, d + e + 1, static_cast<size_t>(n - e - 1));
      o += n - e - 1;
    }
  } else if (e < 0 && e >= min_plain_exp) {
    *o++ = '0';
    *o++ = '.';
    // 0.00025 has e = -4: three zeros follow the point, then "25".
    std::memset(o, '0', static_cast<size_t>(-e - 1));
    o += -e - 1;
    std::memcpy(o, d, static_cast<size_t>(n));
    o += n;
  } else {
    *o++ = d[0];
    if (n > 1) {
      *o++ = '.';
      std::memcpy(o, d + 1, static_cast<size_t>(n - 1));
      o += n - 1;
    }
    *o++ = 'e';
    if (e < 0)
      *o++ = '-';
    else if (plus_sign)
      *o++ = '+';
    // Written from the number, so the two-digit padding of to_chars is gone: "e-07" becomes "e-7".
    o = std::to_chars(o, o + 8, e < 0 ? -e : e).ptr;
  }
  return static_cast<size_t>(o - out);
}

// The db.json form of a float. Not a number cannot come from reading and is written as 0.0;
// an infinity (read from a number beyond the float range) as a number that reads back as the
// same infinity.
size_t f32_chars(float v, char* out) {
  if (std::isnan(v)) {
    std::memcpy(out, "0.0", 3);
    return 3;
  }
  if (std::isinf(v)) {
    std::string_view s = v < 0 ? "-1e+39" : "1e+39";
    std::memcpy(out, s.data(), s.size());
    return s.size();
  }
  return float_chars(v, out, 12, -6, true);
}

// Bytes a JSON string escapes: '"', '\\' and the control characters.
constexpr std::array<bool, 256> NEEDS_ESCAPE = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  t['"'] = true;
  t['\\'] = true;
  return t;
}();

}  // namespace

// `v` must be finite; only f32_chars handles NaN and infinity.
std::string json_f64_text(double v) {
  char buf[48];
  return std::string(buf, float_chars(v, buf, 15, -5, true));
}

JsonOut::JsonOut(std::string& out) : out_(out) {
  size_t used = out_.size();
  // Text already in the string is kept and writing continues after it.
  size_t cap = std::max<size_t>(out_.capacity(), used + 128);
  out_.resize_and_overwrite(cap, [](char*, size_t n) { return n; });
  p_ = out_.data() + used;
  end_ = out_.data() + out_.size();
}

JsonOut::JsonOut(std::string& buffer, size_t chunk, Sink sink, void* context)
    : out_(buffer), sink_(sink), chunk_(std::max<size_t>(chunk, 4096)), context_(context) {
  // Unlike the appending constructor, this one writes from the start, over whatever the buffer
  // held.
  out_.resize_and_overwrite(chunk_, [](char*, size_t n) { return n; });
  p_ = out_.data();
  end_ = out_.data() + out_.size();
}

bool JsonOut::flush() {
  size_t used = static_cast<size_t>(p_ - out_.data());
  out_.resize(used);
  if (used && sink_ok_) sink_ok_ = sink_(context_, out_);
  // The sink may have swapped the string, so the room is set up afresh and both pointers are taken
  // again. After a failed hand-over the text is dropped, but the cursor stays usable.
  out_.resize_and_overwrite(std::max(chunk_, out_.capacity()), [](char*, size_t n) { return n; });
  p_ = out_.data();
  end_ = out_.data() + out_.size();
  return sink_ok_;
}

bool JsonOut::finish() {
  // Lets the destructor run harmlessly after an explicit finish() or abandon().
  if (finished_) return sink_ok_;
  finished_ = true;
  if (sink_) {
    flush();
    out_.resize(0);
  } else {
    out_.resize(static_cast<size_t>(p_ - out_.data()));
  }
  return sink_ok_;
}

void JsonOut::grow(size_t n) {
  if (sink_) {
    flush();
    // Emptying the buffer is often enough. A single token larger than the buffer goes on to
    // enlarge it: a 1000-byte string asks for 6018 bytes, so 4096 become 8192.
    if (static_cast<size_t>(end_ - p_) >= n) return;
  }
  size_t used = static_cast<size_t>(p_ - out_.data());
  size_t cap = std::max(out_.size() * 2, used + n);
  out_.resize_and_overwrite(cap, [](char*, size_t k) { return k; });
  p_ = out_.data() + used;
  end_ = out_.data() + out_.size();
}

void JsonOut::string(std::string_view s) {
  static constexpr char HEX[] = "0123456789abcdef";
  ensure(s.size() * 6 + 2 + 16);  // 16 more: whole blocks are stored before they are checked
  *p_++ = '"';
  const char* d = s.data();
  const size_t n = s.size();
  size_t i = 0;
  for (;;) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // The unsigned minimum of x and 0x1F equals x just for bytes up to 0x1F; a signed comparison
    // would also catch non-ASCII bytes.
    const __m128i ctl = _mm_set1_epi8(0x1F);
    bool found = false;
    while (i + 16 <= n) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p_), x);
      __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                               _mm_cmpeq_epi8(_mm_min_epu8(x, ctl), x));
      unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(m));
      if (bits) {
        // The lowest set bit is the first byte to escape. Only the k bytes before it count; the
        // rest of the stored block is overwritten.
        size_t k = static_cast<size_t>(__builtin_ctz(bits));
        p_ += k;
        i += k;
        found = true;
        break;
      }
      p_ += 16;
      i += 16;
    }
    if (!found)
#endif
      while (i < n && !NEEDS_ESCAPE[static_cast<unsigned char>(d[i])]) *p_++ = d[i++];
    if (i == n) break;
    unsigned char c = static_cast<unsigned char>(d[i++]);
    *p_++ = '\\';
    switch (c) {
      case '"':
        *p_++ = '"';
        break;
      case '\\':
        *p_++ = '\\';
        break;
      case '\b':
        *p_++ = 'b';
        break;
      case '\t':
        *p_++ = 't';
        break;
      case '\n':
        *p_++ = 'n';
        break;
      case '\f':
        *p_++ = 'f';
        break;
      case '\r':
        *p_++ = 'r';
        break;
      default:
        *p_++ = 'u';
        *p_++ = '0';
        *p_++ = '0';
        *p_++ = HEX[c >> 4];
        *p_++ = HEX[c & 15];
    }
  }
  *p_++ = '"';
}

void JsonOut::f32(float v) {
  ensure(48);
  p_ += f32_chars(v, p_);
}

void append_json_string(std::string& out, std::string_view s) {
  // The destructor of `o` trims `out` to the text on return.
  JsonOut o(out);
  o.string(s);
}

std::string json_f32_text(float v) {
  char buf[48];
  return std::string(buf, f32_chars(v, buf));
}

}  // namespace orvel
