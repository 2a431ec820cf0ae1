#include "core/names.h"

#include <cstdint>

namespace orvel {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Length of the well-formed UTF-8 sequence starting at s[i], or 0 when it is not one.
size_t utf8_length(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = b(i);
  if (c < 0x80) return 1;
  size_t n;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (s.size() - i < n) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not text.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

bool valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t n = utf8_length(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// The last component of a path under Windows rules; empty when there is none.
std::string_view file_name(std::string_view path) {
  // A drive prefix ("C:") or a UNC prefix ("\\server\share") belongs to the root.
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    size_t i = 2;
    for (int part = 0; part < 2; ++part) {
      while (i < path.size() && !is_separator(path[i])) ++i;
      if (part == 0 && i < path.size()) ++i;
    }
    path.remove_prefix(i);
  } else if (path.size() >= 2 && path[1] == ':' &&
             ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.remove_prefix(2);
  }
  // Walk back over trailing separators and "." components.
  while (!path.empty()) {
    size_t end = path.size();
    while (end > 0 && is_separator(path[end - 1])) --end;
    size_t start = end;
    while (start > 0 && !is_separator(path[start - 1])) --start;
    std::string_view last = path.substr(start, end - start);
    if (last == ".") {
      path = path.substr(0, start);
      continue;
    }
    if (last == "..") return {};
    return last;
  }
  return {};
}

}  // namespace

std::string lower_extension(std::string_view path) {
  std::string_view name = file_name(path);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string_view ext = name.substr(dot + 1);
  if (!valid_utf8(ext)) return {};
  std::string out(ext);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string sanitize_file_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    char c = name[i];
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == ' ' || c == '-' || c == '.' || c == '_';
    out += keep ? c : '_';
    // A malformed byte counts as one character of its own.
    size_t n = utf8_length(name, i);
    i += n == 0 ? 1 : n;
  }
  return out;
}

}  // namespace orvel
