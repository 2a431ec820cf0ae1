// Decoded raster images, decoding of PNG, JPEG, BMP and ICO files and PNG encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/result.h"

namespace orvel {

// Pixels row by row, top row first, `channels` bytes per pixel: 1 grey, 2 grey+alpha, 3 RGB,
// 4 RGBA.
struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t channels = 4;
  std::vector<uint8_t> pixels;
};

// No decoder hands out more pixel bytes than this; larger images fail as "too large".
inline constexpr uint64_t MAX_IMAGE_BYTES = 512ull * 1024 * 1024;

inline constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
bool has_png_signature(std::span<const uint8_t> bytes);

// PNG, JPEG or BMP (recognised by content) in the file's own channel layout, or ICO (by its
// header) as RGBA. The error is a short English reason for logs and tests.
Result<Image> decode_image(std::span<const uint8_t> bytes);

// PNG with the image's own size and channel layout; nothing when the image is inconsistent.
std::optional<std::vector<uint8_t>> encode_png(const Image& image);

// PNG only, converted to `want_channels` (0 keeps the file's layout).
Result<Image> decode_png(std::span<const uint8_t> bytes, int want_channels);

}  // namespace orvel
