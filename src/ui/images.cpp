#include "ui/images.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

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
    const uint8_t* e = bytes.data() + 6 + *index * 16;
    uint32_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    return std::pair{w, h};
  }
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp))
    return std::nullopt;
  if (w <= 0 || h <= 0) return std::nullopt;
  return std::pair{static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
}

std::optional<Image> decode_rgba_image(std::span<const uint8_t> bytes) {
  auto size = declared_image_size(bytes);
  if (!size) return std::nullopt;
  auto [w, h] = *size;
  if (w > MAX_DECODED_SIDE || h > MAX_DECODED_SIDE ||
      static_cast<uint64_t>(w) * h > MAX_DECODED_PIXELS)
    return std::nullopt;
  auto decoded = decode_image(bytes);
  if (!decoded) return std::nullopt;
  Image& src = *decoded;
  const size_t n = static_cast<size_t>(src.width) * src.height;
  if (src.width == 0 || src.height == 0 || src.channels < 1 || src.channels > 4 ||
      src.pixels.size() != n * src.channels)
    return std::nullopt;
  if (src.channels == 4) return std::move(src);
  Image out;
  out.width = src.width;
  out.height = src.height;
  out.channels = 4;
  try {
    out.pixels.resize(n * 4);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  const uint8_t* s = src.pixels.data();
  uint8_t* d = out.pixels.data();
  for (size_t i = 0; i < n; ++i, d += 4) {
    switch (src.channels) {
      case 1:
        d[0] = d[1] = d[2] = s[i];
        d[3] = 255;
        break;
      case 2:
        d[0] = d[1] = d[2] = s[i * 2];
        d[3] = s[i * 2 + 1];
        break;
      default:
        std::memcpy(d, s + i * 3, 3);
        d[3] = 255;
        break;
    }
  }
  return out;
}

std::pair<uint32_t, uint32_t> fit_in_square(uint32_t width, uint32_t height, uint32_t side) {
  if (width == 0 || height == 0) return {1, 1};
  double ratio = std::min(static_cast<double>(side) / width, static_cast<double>(side) / height);
  auto scale = [ratio](uint32_t v) {
    double r = std::round(v * ratio);  // halves away from zero
    return r < 1.0 ? 1u : static_cast<uint32_t>(std::min(r, 4294967295.0));
  };
  return {scale(width), scale(height)};
}

namespace {

// The source samples one target pixel reads along one axis, with their weights.
struct Taps {
  uint32_t first = 0;
  uint32_t count = 0;
  float frac = 0;  // blend weight of the second sample when count == 2 and blended
  bool blend = false;
};

Taps taps_for(uint32_t target, float ratio, uint32_t source_size) {
  float startf = static_cast<float>(target) * ratio;
  float endf = startf + ratio;
  uint32_t start = std::min(static_cast<uint32_t>(std::ceil(startf)), source_size - 1);
  uint32_t end = std::clamp(static_cast<uint32_t>(std::ceil(endf)), start, source_size);
  Taps t;
  if (end > start) {
    t.first = start;
    t.count = end - start;
    return t;
  }
  // Thinner than one source pixel: blend the pixel under the position with the next one.
  uint32_t base = std::min(static_cast<uint32_t>(std::floor(startf)), source_size - 1);
  t.first = base;
  t.blend = true;
  t.frac = startf - std::floor(startf);
  t.count = base + 1 < source_size ? 2 : 1;
  return t;
}

float tap_weight(const Taps& t, uint32_t k) {
  if (!t.blend) return 1.0f;
  return k == 0 ? 1.0f - t.frac : t.frac;
}

}  // namespace

Image resize_thumbnail(const Image& src, uint32_t width, uint32_t height) {
  Image out;
  out.width = width;
  out.height = height;
  out.channels = 4;
  if (width == 0 || height == 0 || src.width == 0 || src.height == 0 || src.channels != 4)
    return out;
  out.pixels.resize(static_cast<size_t>(width) * height * 4);
  const float rx = static_cast<float>(src.width) / static_cast<float>(width);
  const float ry = static_cast<float>(src.height) / static_cast<float>(height);
  std::vector<Taps> xs(width);
  for (uint32_t x = 0; x < width; ++x) xs[x] = taps_for(x, rx, src.width);
  const size_t stride = static_cast<size_t>(src.width) * 4;
  uint8_t* d = out.pixels.data();
  for (uint32_t y = 0; y < height; ++y) {
    Taps ty = taps_for(y, ry, src.height);
    for (uint32_t x = 0; x < width; ++x, d += 4) {
      const Taps& tx = xs[x];
      float acc[4] = {0, 0, 0, 0};
      float total = 0;
      for (uint32_t j = 0; j < ty.count; ++j) {
        float wy = tap_weight(ty, j);
        const uint8_t* row = src.pixels.data() + (ty.first + j) * stride;
        for (uint32_t i = 0; i < tx.count; ++i) {
          float w = wy * tap_weight(tx, i);
          const uint8_t* p = row + (tx.first + i) * 4;
          for (int c = 0; c < 4; ++c) acc[c] += w * p[c];
          total += w;
        }
      }
      for (int c = 0; c < 4; ++c) {
        float v = total > 0 ? acc[c] / total + 0.5f : 0.0f;
        d[c] = static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
      }
    }
  }
  return out;
}

std::optional<Image> decode_fitted_image(std::span<const uint8_t> bytes, uint32_t side) {
  std::optional<Image> image = decode_rgba_image(bytes);
  if (!image) return std::nullopt;
  auto [w, h] = fit_in_square(image->width, image->height, side);
  if (w != image->width || h != image->height) *image = resize_thumbnail(*image, w, h);
  return image;
}

}  // namespace orvel
