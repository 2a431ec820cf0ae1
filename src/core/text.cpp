/*
 * Turns single values into text for the fmt template, which selects an overload by argument type
 * and hands over the placeholder's form without its colon. The numeric overloads print through a
 * fixed stack buffer with snprintf, so overlong output is cut off instead of overrunning it.
 */
#include "core/text.h"

#include <cstdio>

namespace orvel {
namespace detail {

std::string format_arg(std::string_view, std::string_view v) { return std::string(v); }

std::string format_arg(std::string_view form, long double v) {
  char buf[64];
  if (form.size() >= 2 && form[0] == '.') {
    int prec = form[1] - '0';
    // A non-digit after the point falls back to two decimals.
    if (prec < 0 || prec > 9) prec = 2;
    std::snprintf(buf, sizeof buf, "%.*Lf", prec, v);
  } else {
    std::snprintf(buf, sizeof buf, "%Lg", v);
  }
  return buf;
}

std::string format_arg(std::string_view form, unsigned long long v) {
  char buf[32];
  if (!form.empty() && (form.back() == 'X' || form.back() == 'x')) {
    int width = 0;
    // "04X" gives width 4; its leading zero adds nothing, since the padding comes from the printf
    // format.
    for (char c : form.substr(0, form.size() - 1))
      if (c >= '0' && c <= '9') width = width * 10 + (c - '0');
    std::snprintf(buf, sizeof buf, form.back() == 'X' ? "%0*llX" : "%0*llx", width, v);
  } else {
    std::snprintf(buf, sizeof buf, "%llu", v);
  }
  return buf;
}

std::string format_arg(std::string_view form, long long v) {
  // Negative values print as 64-bit two's complement, so -1 gives sixteen F digits.
  if (!form.empty() && (form.back() == 'X' || form.back() == 'x'))
    return format_arg(form, static_cast<unsigned long long>(v));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld", v);
  return buf;
}

// Used by fmt for calls without arguments: "{{}}" becomes "{}", and a lone "{}" stays.
std::string format_impl(std::string_view tmpl, const std::string*, size_t) {
  std::string out;
  for (size_t i = 0; i < tmpl.size(); ++i) {
    if ((tmpl[i] == '{' || tmpl[i] == '}') && i + 1 < tmpl.size() && tmpl[i + 1] == tmpl[i]) ++i;
    out += tmpl[i];
  }
  return out;
}

}  // namespace detail

std::string crc_hex(uint32_t crc) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", crc);
  return buf;
}

}  // namespace orvel
