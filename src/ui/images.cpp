/*
 * Recognises an encoded picture by its leading bytes, then either reads the size it declares or
 * decodes it to four-channel pixels. Both paths ask for the signature first, so data of another
 * format ends as nothing before a decoder sees it. Fitting to a square builds on the decoded
 * result.
 */
#include "ui/images.h"

#include "core/ico.h"

namespace orvel {

std::optional<ImageKind> image_kind(std::span<const uint8_t> b) {
  if (has_png_signature(b)) return ImageKind::Png;
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageKind::Jpeg;
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return ImageKind::Bmp;
  if (b.size() >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0) return ImageKind::Ico;
  return std::nullopt;
}

std::optional<std::pair<uint32_t, uint32_t>> declared_image_size(std::span<const uint8_t> bytes) {
  auto kind = image_kind(bytes);
  if (!kind) return std::nullopt;
  if (*kind == ImageKind::Ico) {
    // The icon decoder checks that the picked image has the size of its directory entry.
    auto index = pick_ico_entry(bytes);
    if (!index) return std::nullopt;
    // An icon file starts with a 6-byte header followed by 16-byte directory entries, so entry 2
    // begins at byte 38. Width and height are one byte each, and 0 stands for 256.
    const uint8_t* e = bytes.data() + 6 + *index * 16;
    uint32_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    return std::pair{w, h};
  }
  return declared_stb_size(bytes);
}

std::optional<Image> decode_rgba_image(std::span<const uint8_t> bytes) {
  if (!image_kind(bytes)) return std::nullopt;
  ImageLimits shown = SHOWN_IMAGE_LIMITS;
  shown.channels = 4;
  auto decoded = decode_image(bytes, shown);
  if (!decoded) return std::nullopt;
  Image& img = *decoded;
  // The product is taken in size_t: 65536 x 65536 would wrap to 0 in 32 bits.
  if (img.width == 0 || img.height == 0 || img.channels != 4 ||
      img.pixels.size() != static_cast<size_t>(img.width) * img.height * 4)
    return std::nullopt;
  return std::move(img);
}

std::optional<Image> decode_fitted_image(std::span<const uint8_t> bytes, uint32_t side,
                                         bool enlarge) {
  std::optional<Image> image = decode_rgba_image(bytes);
  if (!image) return std::nullopt;
  if (!enlarge && image->width <= side && image->height <= side) return image;
  auto [w, h] = fit_in_square(image->width, image->height, side);
  if (w != image->width || h != image->height) *image = resize_thumbnail(*image, w, h);
  return image;
}

}  // namespace orvel
