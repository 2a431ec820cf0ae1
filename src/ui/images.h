// Encoded images on their way to the screen: the format by signature, a size check before any
// pixel is decoded and conversion to RGBA (the thumbnail resampling is in core/image.h).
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

// The dimensions the file declares (PNG, JPEG, BMP from their headers; ICO from the entry the
// icon decoder picks), without decoding pixels. Nothing when they cannot be read.
std::optional<std::pair<uint32_t, uint32_t>> declared_image_size(std::span<const uint8_t> bytes);

// Decodes a PNG, JPEG, BMP or ICO image (recognised by its signature) into 8-bit RGBA with
// straight alpha. Nothing when the data is none of these, is damaged, or declares a size
// beyond MAX_DECODED_SIDE and MAX_DECODED_PIXELS.
std::optional<Image> decode_rgba_image(std::span<const uint8_t> bytes);

// decode_rgba_image, then scaled with resize_thumbnail to fit_in_square(side) when that differs
// from the image's size; without `enlarge`, only an image larger than the square is scaled.
std::optional<Image> decode_fitted_image(std::span<const uint8_t> bytes, uint32_t side,
                                         bool enlarge = true);

}  // namespace orvel
