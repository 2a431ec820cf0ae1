// Encoded images on their way to the screen: the format by signature, a size check before any
// pixel is decoded, conversion to RGBA and the thumbnail resampling.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "core/image.h"

namespace orvel {

enum class ImageKind : uint8_t { Png, Jpeg, Bmp, Ico };

// The format by the leading signature bytes; nothing for any other data.
std::optional<ImageKind> image_kind(std::span<const uint8_t> bytes);

// Images larger than this are treated as not decodable: a small download must not turn into
// a huge allocation.
inline constexpr uint32_t MAX_DECODED_SIDE = 16384;
inline constexpr uint64_t MAX_DECODED_PIXELS = 64ull * 1024 * 1024;

// The dimensions the file declares (PNG, JPEG, BMP from their headers; ICO from the entry the
// icon decoder picks), without decoding pixels. Nothing when they cannot be read.
std::optional<std::pair<uint32_t, uint32_t>> declared_image_size(std::span<const uint8_t> bytes);

// Decodes a PNG, JPEG, BMP or ICO image (recognised by its signature) into 8-bit RGBA with
// straight alpha. Nothing when the data is none of these, is damaged, or declares a size
// beyond the limits above.
std::optional<Image> decode_rgba_image(std::span<const uint8_t> bytes);

// The largest size with the image's aspect ratio that fits a square of `side` pixels: each
// side scaled by min(side / width, side / height), rounded half away from zero, at least 1.
std::pair<uint32_t, uint32_t> fit_in_square(uint32_t width, uint32_t height, uint32_t side);

// Fast thumbnail resampling of an RGBA image to `width` x `height`: each target pixel averages
// the block of source pixels between the ceilings of its edges in source coordinates; where
// that block is thinner than one pixel (enlarging) the two neighbouring source pixels are
// blended by the fractional position.
Image resize_thumbnail(const Image& rgba, uint32_t width, uint32_t height);

// decode_rgba_image, then scaled with resize_thumbnail to fit_in_square(side) when that differs
// from the image's size.
std::optional<Image> decode_fitted_image(std::span<const uint8_t> bytes, uint32_t side);

}  // namespace orvel
