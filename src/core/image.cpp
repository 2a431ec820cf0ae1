#include "core/image.h"

#include <cstring>
#include <new>
#include <string>

#include "core/ico.h"

// The decoders are compiled into this file with internal linkage, so another part of the
// program may use its own copy of the same library without symbol clashes.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_MAX_DIMENSIONS (1 << 16)
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace orvel {

bool has_png_signature(std::span<const uint8_t> bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), PNG_SIGNATURE, 8) == 0;
}

namespace {

bool looks_like_ico(std::span<const uint8_t> b) {
  // reserved 0, type 1 (icon) or 2 (cursor)
  return b.size() >= 6 && b[0] == 0 && b[1] == 0 && (b[2] == 1 || b[2] == 2) && b[3] == 0;
}

Result<Image> stb_decode(std::span<const uint8_t> bytes, int want_channels) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return fail("bad size");
  int w = 0, h = 0, comp = 0;
  const auto* data = bytes.data();
  int len = static_cast<int>(bytes.size());
  if (!stbi_info_from_memory(data, len, &w, &h, &comp)) return fail(stbi_failure_reason());
  int channels = want_channels ? want_channels : comp;
  if (w <= 0 || h <= 0 || channels < 1 || channels > 4) return fail("bad dimensions");
  if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * static_cast<uint64_t>(channels) >
      MAX_IMAGE_BYTES)
    return fail("too large");
  int got = 0;
  stbi_uc* px = stbi_load_from_memory(data, len, &w, &h, &got, channels);
  if (!px) return fail(stbi_failure_reason());
  Image img;
  img.width = static_cast<uint32_t>(w);
  img.height = static_cast<uint32_t>(h);
  img.channels = static_cast<uint32_t>(channels);
  try {
    img.pixels.assign(px, px + static_cast<size_t>(w) * h * channels);
  } catch (const std::bad_alloc&) {
    stbi_image_free(px);
    return fail("too large");
  }
  stbi_image_free(px);
  return img;
}

void append_to_vector(void* ctx, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(ctx);
  auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

}  // namespace

Result<Image> decode_png(std::span<const uint8_t> bytes, int want_channels) {
  if (!has_png_signature(bytes)) return fail("not a PNG");
  return stb_decode(bytes, want_channels);
}

Result<Image> decode_image(std::span<const uint8_t> bytes) {
  if (looks_like_ico(bytes)) return decode_ico(bytes);
  return stb_decode(bytes, 0);
}

std::optional<std::vector<uint8_t>> encode_png(const Image& image) {
  if (image.width == 0 || image.height == 0 || image.channels < 1 || image.channels > 4)
    return std::nullopt;
  if (image.width > INT32_MAX / 4 || image.height > INT32_MAX) return std::nullopt;
  uint64_t stride = static_cast<uint64_t>(image.width) * image.channels;
  if (stride > INT32_MAX || stride * image.height != image.pixels.size()) return std::nullopt;
  std::vector<uint8_t> out;
  try {
    int ok = stbi_write_png_to_func(
        append_to_vector, &out, static_cast<int>(image.width), static_cast<int>(image.height),
        static_cast<int>(image.channels), image.pixels.data(), static_cast<int>(stride));
    if (!ok) return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return out;
}

}  // namespace orvel
