/*
 * Turns the bytes of an ICO or CUR file into one RGBA image. The directory is parsed into entries,
 * one entry is picked, and its byte range is cut out of the file and decoded either as an embedded
 * PNG or as an icon bitmap. The directory's width and height travel with the data, and both paths
 * refuse an image whose own header disagrees with them. There is no shared state. The byte readers
 * do no bounds checks, so each size test has to come before the reads it covers.
 */
#include "core/ico.h"

#include <new>
#include <vector>

namespace orvel {

namespace {

uint16_t le16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t le32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint32_t be32(std::span<const uint8_t> b, size_t at) {
  return (static_cast<uint32_t>(b[at]) << 24) | (static_cast<uint32_t>(b[at + 1]) << 16) |
         (static_cast<uint32_t>(b[at + 2]) << 8) | static_cast<uint32_t>(b[at + 3]);
}

// Checks only the header and that all 16-byte entries are present. Offsets and sizes are copied
// unchecked, so whoever uses an entry must test its range first, as decode_ico does.
std::optional<std::vector<IcoEntry>> read_directory(std::span<const uint8_t> ico) {
  if (ico.size() < 6) return std::nullopt;
  if (le16(ico, 0) != 0) return std::nullopt;
  uint16_t type = le16(ico, 2);
  if (type != 1 && type != 2) return std::nullopt;
  size_t count = le16(ico, 4);
  if (count == 0 || ico.size() < 6 + 16 * count) return std::nullopt;
  std::vector<IcoEntry> out(count);
  for (size_t i = 0; i < count; ++i) {
    size_t at = 6 + 16 * i;
    IcoEntry& e = out[i];
    // One byte cannot hold 256, so it is stored as 0.
    e.width = ico[at] ? ico[at] : 256;
    e.height = ico[at + 1] ? ico[at + 1] : 256;
    e.bit_count = le16(ico, at + 6);
    e.size = le32(ico, at + 8);
    e.offset = le32(ico, at + 12);
  }
  return out;
}

}  // namespace

std::optional<size_t> pick_ico_entry(std::span<const uint8_t> ico) {
  auto dir = read_directory(ico);
  if (!dir) return std::nullopt;
  size_t best = 0;
  for (size_t i = 1; i < dir->size(); ++i) {
    const IcoEntry& e = (*dir)[i];
    const IcoEntry& b = (*dir)[best];
    uint64_t ea = uint64_t{e.width} * e.height, ba = uint64_t{b.width} * b.height;
    // ">=" on ties: the later entry wins.
    if (e.bit_count > b.bit_count || (e.bit_count == b.bit_count && ea >= ba)) best = i;
  }
  return best;
}

Result<Image> decode_icon_bitmap(std::span<const uint8_t> dib, uint32_t width, uint32_t height) {
  if (dib.size() < 40) return fail("bitmap header truncated");
  uint32_t header_size = le32(dib, 0);
  if (header_size < 40 || header_size > dib.size()) return fail("bad bitmap header size");
  int32_t w = static_cast<int32_t>(le32(dib, 4));
  int32_t h2 = static_cast<int32_t>(le32(dib, 8));
  uint16_t bpp = le16(dib, 14);
  uint32_t compression = le32(dib, 16);
  uint32_t colors_used = le32(dib, 32);
  if (compression != 0) return fail("compressed icon bitmaps are not supported");
  // The header height counts the colour rows and the mask rows together.
  if (w <= 0 || h2 <= 0 || (h2 % 2) != 0) return fail("bad bitmap dimensions");
  // The stored height is twice the image's: a 32 x 32 icon has 64 here.
  uint32_t bw = static_cast<uint32_t>(w), bh = static_cast<uint32_t>(h2) / 2;
  if (bw != width || bh != height) return fail("bitmap size differs from its directory entry");
  // Done in 64 bits: two positive 31-bit sizes times 4 cannot overflow there, and the sizes
  // computed below stay bounded.
  if (uint64_t{bw} * bh * 4 > MAX_IMAGE_BYTES) return fail("too large");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return fail("unsupported bit count");

  size_t at = header_size;
  std::vector<uint8_t> palette;  // BGRx entries
  if (bpp <= 8) {
    // Zero colours used means a full palette, such as 16 entries at 4 bits.
    uint64_t n = colors_used ? colors_used : (1u << bpp);
    if (n > (1u << bpp)) return fail("bad palette size");
    if (dib.size() - at < n * 4) return fail("palette truncated");
    palette.assign(dib.begin() + at, dib.begin() + at + n * 4);
    at += n * 4;
  }
  // Rows are padded to 4 bytes: 17 pixels at 4 bits are 68 bits, stored in 12 bytes, and their
  // mask row takes 4.
  uint64_t row = ((uint64_t{bw} * bpp + 31) / 32) * 4;
  uint64_t mask_row = ((uint64_t{bw} + 31) / 32) * 4;
  // `at` never exceeds the size here, because the header and palette were tested against it, so
  // the subtraction cannot wrap. Passing this test gives the same guarantee for mask_at.
  if ((dib.size() - at) < row * bh) return fail("bitmap data truncated");
  const size_t color_at = at;
  const size_t mask_at = at + row * bh;
  // A 32-bit bitmap carries its own alpha; some writers leave its mask out.
  bool have_mask = (dib.size() - mask_at) >= mask_row * bh;
  if (!have_mask && bpp != 32) return fail("transparency mask truncated");

  Image img;
  img.width = bw;
  img.height = bh;
  img.channels = 4;
  try {
    img.pixels.resize(size_t{bw} * bh * 4);
  } catch (const std::bad_alloc&) {
    return fail("too large");
  }
  for (uint32_t y = 0; y < bh; ++y) {
    // Rows are stored bottom-up.
    size_t src = color_at + (bh - 1 - y) * row;
    uint8_t* dst = img.pixels.data() + size_t{y} * bw * 4;
    for (uint32_t x = 0; x < bw; ++x, dst += 4) {
      uint8_t r = 0, g = 0, b = 0, a = 255;
      if (bpp <= 8) {
        size_t bit = size_t{x} * bpp;
        uint8_t byte = dib[src + bit / 8];
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8 and gets
        // shift 4, and x = 3 starts at bit 12 and gets shift 0.
        unsigned shift = 8 - bpp - (bit % 8);
        unsigned idx = (byte >> shift) & ((1u << bpp) - 1);
        // An index past a shortened palette leaves the pixel opaque black.
        if (idx * 4 + 3 < palette.size()) {
          b = palette[idx * 4];
          g = palette[idx * 4 + 1];
          r = palette[idx * 4 + 2];
        }
      } else if (bpp == 16) {
        uint16_t v = le16(dib, src + size_t{x} * 2);
        // Scales 5 bits to 8, so 31 becomes 255 and 16 becomes 131.
        r = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
        g = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
        b = static_cast<uint8_t>((v & 31) * 255 / 31);
      } else if (bpp == 24) {
        size_t p = src + size_t{x} * 3;
        b = dib[p];
        g = dib[p + 1];
        r = dib[p + 2];
      } else {
        size_t p = src + size_t{x} * 4;
        b = dib[p];
        g = dib[p + 1];
        r = dib[p + 2];
        a = dib[p + 3];
      }
      if (have_mask) {
        size_t m = mask_at + (bh - 1 - y) * mask_row;
        // A set bit makes the pixel transparent, overriding even a 32-bit pixel's own alpha; a
        // clear bit leaves alpha alone.
        if ((dib[m + x / 8] >> (7 - x % 8)) & 1) a = 0;
      }
      dst[0] = r;
      dst[1] = g;
      dst[2] = b;
      dst[3] = a;
    }
  }
  return img;
}

Result<Image> decode_ico(std::span<const uint8_t> ico) {
  auto dir = read_directory(ico);
  if (!dir) return fail("damaged icon directory");
  auto pick = pick_ico_entry(ico);
  if (!pick) return fail("damaged icon directory");
  const IcoEntry& e = (*dir)[*pick];
  // The offset is tested first, so that the subtraction cannot wrap.
  if (e.offset > ico.size() || e.size > ico.size() - e.offset)
    return fail("icon image lies outside the file");
  auto data = ico.subspan(e.offset, e.size);
  if (has_png_signature(data)) {
    // IHDR must come first: width, height, bit depth, colour type.
    if (data.size() < 33 || be32(data, 12) != 0x49484452u) return fail("damaged PNG header");
    // Depth, colour type and size are checked before decoding, so a mismatch costs no pixel work.
    uint32_t w = be32(data, 16), h = be32(data, 20);
    if (data[24] != 8 || data[25] != 6) return fail("embedded PNG is not 8-bit RGBA");
    if (w != e.width || h != e.height) return fail("PNG size differs from its directory entry");
    auto img = decode_png(data, 4);
    if (!img) return img;
    if (img->width != e.width || img->height != e.height)
      return fail("PNG size differs from its directory entry");
    return img;
  }
  return decode_icon_bitmap(data, e.width, e.height);
}

}  // namespace orvel
