// UTF-8 and Unicode text rules shared by every layer: lossy decoding, White_Space trimming
// and splitting, ASCII-only case folding for comparisons, full lower-casing for sort keys.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// `bytes` as valid UTF-8: every maximal ill-formed subsequence becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);
inline std::string utf8_lossy(std::span<const uint8_t> bytes) {
  return utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
bool is_valid_utf8(std::string_view bytes);

// Decodes the code point at `pos` of valid-or-not UTF-8 and advances `pos`; an ill-formed
// sequence yields U+FFFD and advances past its maximal subpart.
char32_t next_code_point(std::string_view s, size_t& pos);
void append_utf8(std::string& out, char32_t cp);

// The Unicode White_Space property.
bool is_white_space(char32_t cp);
// `s` without leading and trailing White_Space.
std::string_view trim_white_space(std::string_view s);
// The words of `s` between runs of White_Space (no empty words).
std::vector<std::string_view> split_white_space(std::string_view s);
// True when `s` holds nothing but White_Space (or nothing).
inline bool is_blank(std::string_view s) { return trim_white_space(s).empty(); }

// Lower-cases the ASCII letters only; other bytes stay.
std::string ascii_lower(std::string_view s);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

// The full Unicode lower-case form (default case mapping, with final sigma), as UTF-8; sort
// keys compare it byte-wise. Ill-formed input is decoded lossily first.
std::string to_lower_full(std::string_view s);

}  // namespace orvel
