/*
 * Turns the text printed by desktop tools into a theme, and hands out the watcher's stored answer.
 */
#include "platform/desktop.h"

namespace orvel {

// In "(<<uint32 1>>,)" the 32 is passed over and the 1 gives Dark; 0 or a longer number such as 12
// gives nothing.
std::optional<SystemTheme> parse_portal_color_scheme(std::string_view out) {
  // The value is the last number printed.
  size_t end = out.find_last_of("0123456789");
  if (end == std::string_view::npos) return std::nullopt;
  size_t begin = end;
  while (begin > 0 && out[begin - 1] >= '0' && out[begin - 1] <= '9') --begin;
  std::string_view num = out.substr(begin, end - begin + 1);
  if (num == "1") return SystemTheme::Dark;
  if (num == "2") return SystemTheme::Light;
  return std::nullopt;
}

std::optional<SystemTheme> parse_gnome_color_scheme(std::string_view out) {
  if (out.find("prefer-dark") != std::string_view::npos) return SystemTheme::Dark;
  if (out.find("prefer-light") != std::string_view::npos) return SystemTheme::Light;
  return std::nullopt;
}

std::optional<SystemTheme> SystemThemeWatcher::current() const {
  // Lock-free, so the GUI thread cannot block here. Dark is 0, which is why "none" is negative.
  int v = value_.load(std::memory_order_acquire);
  if (v < 0) return std::nullopt;
  return static_cast<SystemTheme>(v);
}

}  // namespace orvel
