// Files compiled into the program (cmake/assets.cmake): each is the byte range
// orvel_asset_<name> .. orvel_asset_<name>_end.
#pragma once

#include <cstdint>
#include <span>

extern "C" {
extern const unsigned char orvel_asset_inter_regular[];
extern const unsigned char orvel_asset_inter_regular_end[];
extern const unsigned char orvel_asset_inter_medium[];
extern const unsigned char orvel_asset_inter_medium_end[];
extern const unsigned char orvel_asset_inter_semibold[];
extern const unsigned char orvel_asset_inter_semibold_end[];
extern const unsigned char orvel_asset_inter_italic[];
extern const unsigned char orvel_asset_inter_italic_end[];
extern const unsigned char orvel_asset_lucide[];
extern const unsigned char orvel_asset_lucide_end[];
extern const unsigned char orvel_asset_mono[];
extern const unsigned char orvel_asset_mono_end[];
extern const unsigned char orvel_asset_window_icon[];
extern const unsigned char orvel_asset_window_icon_end[];
}

namespace orvel {

// The length is the distance between the two symbols: an end 1024 bytes past the start gives a
// span of 1024. Both must belong to the same asset. Nothing is copied, and the bytes stay valid as
// long as the program is loaded.
inline std::span<const uint8_t> asset_bytes(const unsigned char* begin, const unsigned char* end) {
  return {reinterpret_cast<const uint8_t*>(begin), static_cast<size_t>(end - begin)};
}

inline std::span<const uint8_t> inter_regular_font() {
  return asset_bytes(orvel_asset_inter_regular, orvel_asset_inter_regular_end);
}
inline std::span<const uint8_t> inter_medium_font() {
  return asset_bytes(orvel_asset_inter_medium, orvel_asset_inter_medium_end);
}
inline std::span<const uint8_t> inter_semibold_font() {
  return asset_bytes(orvel_asset_inter_semibold, orvel_asset_inter_semibold_end);
}
inline std::span<const uint8_t> inter_italic_font() {
  return asset_bytes(orvel_asset_inter_italic, orvel_asset_inter_italic_end);
}
inline std::span<const uint8_t> lucide_font() {
  return asset_bytes(orvel_asset_lucide, orvel_asset_lucide_end);
}
inline std::span<const uint8_t> mono_font() {
  return asset_bytes(orvel_asset_mono, orvel_asset_mono_end);
}
// The window artwork: a 256 x 256 RGBA PNG.
inline std::span<const uint8_t> window_icon_png() {
  return asset_bytes(orvel_asset_window_icon, orvel_asset_window_icon_end);
}

}  // namespace orvel
