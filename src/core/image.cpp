#include "core/image.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ico.h"

namespace orvel::decoder_memory {

// Every allocation of the decoders goes through here and counts against the budget of the
// decode running on this thread; one that would pass it fails, which the decoders report as
// out of memory. Each block carries its size in front of it. Blocks start zeroed: the JPEG
// reader uses a Huffman table that a file names but never defines as it finds it, and an
// all-zero table decodes every code as symbol 0 where leftover memory sends it out of bounds.
thread_local uint64_t left = MAX_DECODER_MEMORY;
constexpr size_t kHeader = alignof(std::max_align_t);

void* allocate(size_t n) {
  if (n > left || n > SIZE_MAX - kHeader) return nullptr;
  auto* p = static_cast<unsigned char*>(std::calloc(1, n + kHeader));
  if (!p) return nullptr;
  std::memcpy(p, &n, sizeof n);
  left -= n;
  return p + kHeader;
}

void release(void* block) {
  if (!block) return;
  auto* p = static_cast<unsigned char*>(block) - kHeader;
  size_t n;
  std::memcpy(&n, p, sizeof n);
  left += n;
  std::free(p);
}

void* reallocate(void* block, size_t n) {
  if (!block) return allocate(n);
  auto* p = static_cast<unsigned char*>(block) - kHeader;
  size_t old;
  std::memcpy(&old, p, sizeof old);
  if ((n > old && n - old > left) || n > SIZE_MAX - kHeader) return nullptr;
  auto* q = static_cast<unsigned char*>(std::realloc(p, n + kHeader));
  if (!q) return nullptr;
  std::memcpy(q, &n, sizeof n);
  left = left + old - n;
  return q + kHeader;
}

}  // namespace orvel::decoder_memory

// The decoders are compiled into this file with internal linkage, so another part of the
// program may use its own copy of the same library without symbol clashes.
#define STBI_MALLOC(n) orvel::decoder_memory::allocate(n)
#define STBI_REALLOC(p, n) orvel::decoder_memory::reallocate(p, n)
#define STBI_FREE(p) orvel::decoder_memory::release(p)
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

// False when the file is far too small for the size it declares, so that a few bytes cannot
// make the decoder fill gigabytes from nothing. Each format has a best case of compression,
// and a whole file is never below half of it:
// - PNG: deflate codes at most 258 bytes in two bits (1032 to 1), and each row is the
//   filter byte and the row's samples;
// - JPEG: every 8 x 8 block of the image takes at least one bit of entropy-coded data;
// - BMP: the rows are stored uncompressed (the decoder reads no RLE).
bool file_can_hold(std::span<const uint8_t> b, uint32_t w, uint32_t h) {
  const uint64_t size = b.size();
  if (has_png_signature(b)) {
    if (b.size() < 26) return false;
    const uint64_t depth = b[24];
    const uint64_t samples = b[25] == 2 ? 3 : b[25] == 4 ? 2 : b[25] == 6 ? 4 : 1;
    const uint64_t row = 1 + (uint64_t{w} * samples * depth + 7) / 8;
    return row * h <= size * 2 * 1032;
  }
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) {
    const uint64_t blocks = ((uint64_t{w} + 7) / 8) * ((uint64_t{h} + 7) / 8);
    return blocks <= size * 8 * 2;
  }
  if (b.size() >= 30 && b[0] == 'B' && b[1] == 'M') {
    const uint32_t header = uint32_t{b[14]} | uint32_t{b[15]} << 8;
    const size_t at = header == 12 ? 24 : 28;
    const uint64_t bits = std::max(1, b[at] | b[at + 1] << 8);
    const uint64_t row = (uint64_t{w} * bits + 31) / 32 * 4;
    return row * h <= size * 2;
  }
  return true;
}

// The JPEG reader builds a Huffman table from the code counts of a DHT segment before it
// checks them, and more than 256 codes overrun the table. This follows the markers as the
// reader does (a byte past the end reads as 0, like the reader's) and tells whether it would
// meet such a table. Where the reader stops, so does the walk; where the reader's own checks
// would stop it later, the walk goes on, so that it never sees less than the reader.
bool jpeg_huffman_tables_fit(std::span<const uint8_t> b) {
  constexpr uint32_t NONE = 0xFF;
  size_t at = 0;
  uint32_t pending = NONE;  // the marker that ended the last entropy-coded data
  auto get8 = [&]() -> uint32_t { return at < b.size() ? b[at++] : 0; };
  auto get16 = [&] {
    const uint32_t hi = get8();
    return hi << 8 | get8();
  };
  auto skip = [&](size_t n) { at = std::min(b.size(), at + n); };
  auto get_marker = [&]() -> uint32_t {
    if (pending != NONE) return std::exchange(pending, NONE);
    uint32_t x = get8();
    if (x != 0xFF) return NONE;
    while (x == 0xFF) x = get8();
    return x;
  };
  enum class Seen { Read, Stop, Crowded };
  // One segment that is neither a frame nor a scan header.
  auto segment = [&](uint32_t m) {
    if (m == 0xDD) {  // restart interval
      if (get16() != 4) return Seen::Stop;
      skip(2);
      return Seen::Read;
    }
    if (m == 0xDB || m == 0xC4) {  // quantisation or Huffman tables
      int64_t left = int64_t{get16()} - 2;
      while (left > 0) {
        const uint32_t q = get8();
        if ((q >> 4) > 1 || (q & 15) > 3) return Seen::Stop;
        if (m == 0xDB) {
          skip(q >> 4 ? 128 : 64);
          left -= q >> 4 ? 129 : 65;
          continue;
        }
        uint32_t codes = 0;
        for (int i = 0; i < 16; ++i) codes += get8();
        if (codes > 256) return Seen::Crowded;
        skip(codes);
        left -= 17 + int64_t{codes};
      }
      return left == 0 ? Seen::Read : Seen::Stop;
    }
    if ((m >= 0xE0 && m <= 0xEF) || m == 0xFE) {  // application data, comments
      const uint32_t len = get16();
      if (len < 2) return Seen::Stop;
      skip(len - 2);
      return Seen::Read;
    }
    return Seen::Stop;
  };

  if (get_marker() != 0xD8) return true;
  // Up to the frame header, bytes between segments are passed over one by one.
  uint32_t m = get_marker();
  while (m != 0xC0 && m != 0xC1 && m != 0xC2) {
    if (const Seen seen = segment(m); seen != Seen::Read) return seen != Seen::Crowded;
    m = get_marker();
    while (m == NONE) {
      if (at >= b.size()) return true;
      m = get_marker();
    }
  }
  const uint32_t frame = get16();
  if (frame < 11) return true;
  skip(frame - 2);
  // The scans and the segments between them, up to the end of the image.
  for (m = get_marker(); m != 0xD9; m = get_marker()) {
    if (m == 0xDA) {
      const uint32_t header = get16();
      if (header < 2) return true;
      skip(header - 2);
      // Entropy-coded data runs to its first marker other than a restart marker; 0xFF fill
      // bytes lead to the byte after them.
      while (pending == NONE) {
        if (at >= b.size()) return true;
        if (get8() != 0xFF) continue;
        uint32_t c = get8();
        while (c == 0xFF) c = get8();
        if (c != 0 && (c < 0xD0 || c > 0xD7)) pending = c;
      }
    } else if (m == 0xDC) {  // number of lines
      if (get16() != 4) return true;
      skip(2);
    } else if (const Seen seen = segment(m); seen != Seen::Read) {
      return seen != Seen::Crowded;
    }
  }
  return true;
}

uint32_t load_be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The PNG reader copies each IDAT chunk to the end of the data gathered so far, which before
// the first non-empty one is no buffer at all; a copy of nothing to nowhere is still undefined.
// Empty IDAT chunks add nothing to the image data, so a file with any is read without them.
// Nothing when the file has none.
std::optional<std::vector<uint8_t>> without_empty_idat(std::span<const uint8_t> b) {
  if (!has_png_signature(b)) return std::nullopt;
  std::vector<std::pair<size_t, size_t>> empty;  // offset and length (12, less when cut short)
  for (size_t at = 8; b.size() - at >= 8;) {
    const uint64_t len = load_be32(&b[at]);
    if (len == 0 && std::memcmp(&b[at + 4], "IDAT", 4) == 0)
      empty.emplace_back(at, std::min<size_t>(12, b.size() - at));
    if (len + 12 > b.size() - at) break;
    at += static_cast<size_t>(len) + 12;
  }
  if (empty.empty()) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(b.size());
  size_t from = 0;
  for (const auto& [at, n] : empty) {
    out.insert(out.end(), b.begin() + static_cast<ptrdiff_t>(from),
               b.begin() + static_cast<ptrdiff_t>(at));
    from = at + n;
  }
  out.insert(out.end(), b.begin() + static_cast<ptrdiff_t>(from), b.end());
  return out;
}

// The header checks every use of the readers goes through before they see the bytes.
Result<std::pair<int, int>> stb_info(std::span<const uint8_t> bytes, int* comp) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return fail("bad size");
  // Also for files that only the JPEG reader's fill bytes make a JPEG ("FF FF D8 ...").
  if (!jpeg_huffman_tables_fit(bytes)) return fail("bad Huffman table");
  int w = 0, h = 0;
  if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, comp))
    return fail(stbi_failure_reason());
  if (w <= 0 || h <= 0) return fail("bad dimensions");
  return std::pair{w, h};
}

Result<Image> stb_decode(std::span<const uint8_t> bytes, const ImageLimits& limits) {
  int comp = 0;
  Result<std::pair<int, int>> info = stb_info(bytes, &comp);
  if (!info) return fail(info.error());
  int w = info->first, h = info->second;
  const std::optional<std::vector<uint8_t>> cleaned = without_empty_idat(bytes);
  if (cleaned) bytes = *cleaned;
  const auto* data = bytes.data();
  int len = static_cast<int>(bytes.size());
  int channels = limits.channels ? static_cast<int>(limits.channels) : comp;
  if (w <= 0 || h <= 0 || channels < 1 || channels > 4) return fail("bad dimensions");
  const uint64_t pixels = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  if (static_cast<uint32_t>(w) > limits.max_side || static_cast<uint32_t>(h) > limits.max_side ||
      pixels > limits.max_pixels || pixels * static_cast<uint64_t>(channels) > MAX_IMAGE_BYTES)
    return fail("too large");
  if (!file_can_hold(bytes, static_cast<uint32_t>(w), static_cast<uint32_t>(h)))
    return fail("declared size too large for the file");
  int got = 0;
  decoder_memory::left = std::min(limits.max_memory, MAX_DECODER_MEMORY);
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
  ImageLimits limits;
  limits.channels = want_channels > 0 ? static_cast<uint32_t>(want_channels) : 0;
  return stb_decode(bytes, limits);
}

std::optional<std::pair<uint32_t, uint32_t>> declared_stb_size(std::span<const uint8_t> bytes) {
  int comp = 0;
  Result<std::pair<int, int>> info = stb_info(bytes, &comp);
  if (!info) return std::nullopt;
  return std::pair{static_cast<uint32_t>(info->first), static_cast<uint32_t>(info->second)};
}

Result<Image> decode_image(std::span<const uint8_t> bytes, const ImageLimits& limits) {
  if (looks_like_ico(bytes)) return decode_ico(bytes);  // at most 256 x 256, always RGBA
  return stb_decode(bytes, limits);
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
  out.channels = src.channels;
  const uint32_t n = src.channels;
  if (width == 0 || height == 0 || src.width == 0 || src.height == 0 || n < 1 || n > 4 ||
      src.pixels.size() != static_cast<size_t>(src.width) * src.height * n)
    return out;
  out.pixels.resize(static_cast<size_t>(width) * height * n);
  const float rx = static_cast<float>(src.width) / static_cast<float>(width);
  const float ry = static_cast<float>(src.height) / static_cast<float>(height);
  std::vector<Taps> xs(width);
  for (uint32_t x = 0; x < width; ++x) xs[x] = taps_for(x, rx, src.width);
  const size_t stride = static_cast<size_t>(src.width) * n;
  uint8_t* d = out.pixels.data();
  for (uint32_t y = 0; y < height; ++y) {
    Taps ty = taps_for(y, ry, src.height);
    for (uint32_t x = 0; x < width; ++x, d += n) {
      const Taps& tx = xs[x];
      float acc[4] = {0, 0, 0, 0};
      float total = 0;
      for (uint32_t j = 0; j < ty.count; ++j) {
        float wy = tap_weight(ty, j);
        const uint8_t* row = src.pixels.data() + (ty.first + j) * stride;
        for (uint32_t i = 0; i < tx.count; ++i) {
          float w = wy * tap_weight(tx, i);
          const uint8_t* p = row + (tx.first + i) * n;
          for (uint32_t c = 0; c < n; ++c) acc[c] += w * p[c];
          total += w;
        }
      }
      for (uint32_t c = 0; c < n; ++c) {
        float v = total > 0 ? acc[c] / total + 0.5f : 0.0f;
        d[c] = static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
      }
    }
  }
  return out;
}

}  // namespace orvel
