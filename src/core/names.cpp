#include "core/names.h"

#include "core/unicode.h"

namespace orvel {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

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
  if (!is_valid_utf8(ext)) return {};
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
    // One '_' per character; an ill-formed sequence counts as one, as in lossy decoding.
    next_code_point(name, i);
  }
  return out;
}

namespace {

bool reserved_device_name(std::string_view name) {
  std::string base = ascii_lower(name.substr(0, name.find('.')));
  // Windows also ignores trailing blanks before the extension ("CON .txt").
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static constexpr std::string_view NAMES[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (std::string_view n : NAMES)
    if (base == n) return true;
  const bool com_or_lpt = base.starts_with("com") || base.starts_with("lpt");
  if (com_or_lpt && base.size() == 4 && base[3] >= '0' && base[3] <= '9') return true;
  // COM¹ LPT² ... are reserved as well.
  const std::string_view digit = base.size() > 3 ? std::string_view(base).substr(3) : "";
  return com_or_lpt && (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3");
}

}  // namespace

bool is_portable_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) return false;
  size_t units = 0;
  for (size_t pos = 0; pos < name.size();) {
    const char32_t c = next_code_point(name, pos);
    units += c >= 0x10000 ? 2 : 1;
    if (c < 0x20 || c == 0x7F) return false;
    if (std::u32string_view(U"<>:\"/\\|?*").find(c) != std::u32string_view::npos) return false;
  }
  if (units > 255) return false;
  if (name.back() == ' ' || name.back() == '.') return false;
  return !reserved_device_name(name);
}

}  // namespace orvel
