/*
 * Converts between UTF-8 text and the native path string, choosing the branch by the size of the
 * path's character type. Two-byte units go through the UTF-16 converters, one-byte names are
 * copied or checked as UTF-8. Lossy and exact variants share the same helpers: these report
 * through `exact` whether anything was replaced, and the exact functions return nullopt in that
 * case.
 */
#include "core/utf8path.h"

#include "core/unicode.h"

namespace orvel {

namespace fs = std::filesystem;

namespace {

// Decodes UTF-16 into UTF-8; an unpaired surrogate becomes U+FFFD, and `exact` is cleared.
template <class Unit>
std::string utf16_to_utf8(std::basic_string_view<Unit> text, bool& exact) {
  // `exact` is only ever cleared here, so the caller must set it to true first.
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t u = static_cast<char16_t>(text[i]);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size()) {
      const char32_t low = static_cast<char16_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // U+1F600.
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // Reached by a high half without its partner or by a stray low half. Only this one unit is
    // consumed, so the next is decoded normally.
    if (u >= 0xD800 && u <= 0xDFFF) {
      exact = false;
      u = 0xFFFD;
    }
    append_utf8(out, u);
  }
  return out;
}

template <class Unit>
std::basic_string<Unit> utf8_to_utf16(std::string_view text) {
  std::basic_string<Unit> out;
  // Enough for any input, as no sequence yields more UTF-16 units than it has bytes.
  out.reserve(text.size());
  // next_code_point moves `pos` forward, so the loop has no step of its own.
  for (size_t pos = 0; pos < text.size();) {
    const char32_t cp = next_code_point(text, pos);
    if (cp >= 0x10000) {
      out.push_back(static_cast<Unit>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<Unit>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<Unit>(cp));
    }
  }
  return out;
}

// Templates over the native string type, so that only the branch of this system's paths is
// compiled.
template <class Native>
Native native_from_utf8(std::string_view text) {
  if constexpr (sizeof(typename Native::value_type) == 2)
    return utf8_to_utf16<typename Native::value_type>(text);
  else
    return Native(text.begin(), text.end());
}

template <class Native>
std::string utf8_from_native(const Native& native, bool& exact) {
  if constexpr (sizeof(typename Native::value_type) == 2) {
    return utf16_to_utf8(std::basic_string_view(native), exact);
  } else {
    // Unlike the UTF-16 branch, this one overwrites `exact` in both directions.
    exact = is_valid_utf8(native);
    return exact ? native : utf8_lossy(native);
  }
}

}  // namespace

std::u16string utf16_from_utf8(std::string_view text) { return utf8_to_utf16<char16_t>(text); }

std::string utf8_from_utf16(std::u16string_view text) {
  bool exact = true;
  return utf16_to_utf8(text, exact);
}

std::optional<std::string> exact_utf8_from_utf16(std::u16string_view text) {
  bool exact = true;
  std::string out = utf16_to_utf8(text, exact);
  if (!exact) return std::nullopt;
  return out;
}

fs::path path_from_utf8(std::string_view text) {
  return fs::path(native_from_utf8<fs::path::string_type>(text));
}

std::string utf8_from_path(const fs::path& path) {
  bool exact = true;
  return utf8_from_native(path.native(), exact);
}

std::string path_bytes(const fs::path& path) {
  bool exact = true;
  // Outside a template both branches must compile on every system, hence the copy by iterators,
  // which is valid for either character type. Invalid bytes pass through unchanged, where
  // utf8_from_path would replace them.
  if constexpr (sizeof(fs::path::value_type) == 1)
    return std::string(path.native().begin(), path.native().end());
  else
    return utf8_from_native(path.native(), exact);
}

std::optional<std::string> exact_utf8_from_path(const fs::path& path) {
  bool exact = true;
  std::string out = utf8_from_native(path.native(), exact);
  if (!exact) return std::nullopt;
  return out;
}

}  // namespace orvel
