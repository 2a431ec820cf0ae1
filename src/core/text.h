// Process-wide language flag, bilingual texts and message formatting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace orvel {

// false: German (the value until start-up decides), true: English. Written once at start.
inline bool lang_english = false;

// Picks the German or English form of a message by the language flag.
inline std::string tr(std::string_view de, std::string_view en) {
  return std::string(lang_english ? en : de);
}

namespace detail {
std::string format_arg(std::string_view form, std::string_view v);
std::string format_arg(std::string_view form, long double v);
std::string format_arg(std::string_view form, unsigned long long v);
std::string format_arg(std::string_view form, long long v);

template <class T>
std::string format_one(std::string_view form, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return format_arg(form, std::string_view(v ? "true" : "false"));
  } else if constexpr (std::is_floating_point_v<T>) {
    return format_arg(form, static_cast<long double>(v));
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    return format_arg(form, static_cast<unsigned long long>(v));
  } else if constexpr (std::is_integral_v<T>) {
    return format_arg(form, static_cast<long long>(v));
  } else {
    return format_arg(form, std::string_view(v));
  }
}

std::string format_impl(std::string_view tmpl, const std::string* args, size_t n);
}  // namespace detail

// Fills "{}" placeholders in order. Supported forms: {} for any value, {:02X} {:04X} {:08X}
// (upper-case hexadecimal with leading zeros), {:.1} {:.2} (fixed decimals). "{{" and "}}"
// stand for braces. Placeholders without a value stay as they are.
template <class... Args>
std::string fmt(std::string_view tmpl, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return detail::format_impl(tmpl, nullptr, 0);
  } else {
    // Each argument keeps its form-less text; the form is applied when the template is read.
    struct Arg {
      std::string (*fn)(std::string_view, const void*);
      const void* p;
    };
    const Arg list[] = {Arg{[](std::string_view s, const void* p) {
                              return detail::format_one(s, *static_cast<const Args*>(p));
                            },
                            &args}...};
    std::string out;
    out.reserve(tmpl.size() + 16 * sizeof...(Args));
    size_t next = 0;
    for (size_t i = 0; i < tmpl.size(); ++i) {
      char c = tmpl[i];
      if (c == '{' && i + 1 < tmpl.size() && tmpl[i + 1] == '{') {
        out += '{';
        ++i;
      } else if (c == '}' && i + 1 < tmpl.size() && tmpl[i + 1] == '}') {
        out += '}';
        ++i;
      } else if (c == '{') {
        size_t close = tmpl.find('}', i);
        if (close == std::string_view::npos || next >= sizeof...(Args)) {
          out += c;
          continue;
        }
        std::string_view inner = tmpl.substr(i + 1, close - i - 1);
        std::string_view form = inner.starts_with(':') ? inner.substr(1) : inner;
        out += list[next].fn(form, list[next].p);
        ++next;
        i = close;
      } else {
        out += c;
      }
    }
    return out;
  }
}

// Eight upper-case hexadecimal digits, the form in which CRC-32 values are shown and stored.
std::string crc_hex(uint32_t crc);

}  // namespace orvel
