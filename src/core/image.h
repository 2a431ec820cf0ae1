// Decoded raster images, decoding of PNG, JPEG, BMP and ICO files and PNG encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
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
// Nor holds more than this while it decodes (inflated rows, progressive JPEG coefficients,
// its output): a file that needs more fails as "out of memory" instead of taking it.
inline constexpr uint64_t MAX_DECODER_MEMORY = 512ull * 1024 * 1024;

// Images larger than this are never shown (covers, thumbnails, emulator icons): decoding one
// for the screen is refused from its declared size alone.
inline constexpr uint32_t MAX_DECODED_SIDE = 16384;
inline constexpr uint64_t MAX_DECODED_PIXELS = 64ull * 1024 * 1024;

// What one use of an image allows; the defaults are the decoders' own ceilings.
struct ImageLimits {
  uint32_t max_side = std::numeric_limits<uint32_t>::max();
  uint64_t max_pixels = std::numeric_limits<uint64_t>::max();
  uint32_t channels = 0;                     // the layout wanted (1 to 4); 0 keeps the file's own
  uint64_t max_memory = MAX_DECODER_MEMORY;  // held by the decoder while it decodes
};

// The limits of an image decoded to be shown, in its own layout.
inline constexpr ImageLimits SHOWN_IMAGE_LIMITS = {MAX_DECODED_SIDE, MAX_DECODED_PIXELS};

inline constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
bool has_png_signature(std::span<const uint8_t> bytes);

// PNG, JPEG or BMP (recognised by content) in the file's own channel layout (or the one the
// limits ask for), or ICO (by its header) as RGBA. Refused before any pixel is decoded: a
// declared size beyond the limits, or one the file is far too small to hold. The error is a
// short English reason for logs and tests.
Result<Image> decode_image(std::span<const uint8_t> bytes, const ImageLimits& limits = {});

// The dimensions a PNG, JPEG or BMP file declares in its header, read with the same checks as
// decode_image; nothing when they cannot be read.
std::optional<std::pair<uint32_t, uint32_t>> declared_stb_size(std::span<const uint8_t> bytes);

// PNG with the image's own size and channel layout; nothing when the image is inconsistent.
std::optional<std::vector<uint8_t>> encode_png(const Image& image);

// PNG only, converted to `want_channels` (0 keeps the file's layout).
Result<Image> decode_png(std::span<const uint8_t> bytes, int want_channels);

// The largest size with the image's aspect ratio that fits a square of `side` pixels: each
// side scaled by min(side / width, side / height), rounded half away from zero, at least 1.
std::pair<uint32_t, uint32_t> fit_in_square(uint32_t width, uint32_t height, uint32_t side);

// Fast thumbnail resampling of an image of 1 to 4 channels to `width` x `height`, each channel
// on its own: each target pixel averages the block of source pixels between the ceilings of
// its edges in source coordinates; where that block is thinner than one pixel (enlarging) the
// two neighbouring source pixels are blended by the fractional position.
Image resize_thumbnail(const Image& image, uint32_t width, uint32_t height);

}  // namespace orvel
