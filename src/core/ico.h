// Icon files (ICO and CUR): picking one image of the directory and decoding it, whether it
// is stored as PNG or as an icon bitmap (a DIB followed by its transparency mask).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/image.h"
#include "core/result.h"

namespace orvel {

struct IcoEntry {
  uint32_t width = 0;   // 0 in the file means 256
  uint32_t height = 0;  // 0 in the file means 256
  uint16_t bit_count = 0;
  uint32_t size = 0;
  uint32_t offset = 0;
};

// The directory entry the decoder takes: highest bit count, then largest area, then the last
// one in the directory. Nothing when the header is damaged or the directory is empty.
std::optional<size_t> pick_ico_entry(std::span<const uint8_t> ico);

// Decodes the picked image as RGBA. Fails on a damaged header or directory, an image outside
// the file, an embedded PNG that is not 8-bit RGBA, a bitmap of an unsupported kind, or
// dimensions that differ from the directory entry.
Result<Image> decode_ico(std::span<const uint8_t> ico);

// One icon bitmap (BITMAPINFOHEADER, colour rows, AND mask) of the given size as RGBA.
Result<Image> decode_icon_bitmap(std::span<const uint8_t> dib, uint32_t width, uint32_t height);

}  // namespace orvel
