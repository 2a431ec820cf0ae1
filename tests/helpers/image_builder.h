// Image files built byte by byte for the tests and measurements of the image decoders: JPEG
// frames that declare any size whatever data follows, and black PNG files at sizes too large
// to hold in memory as pixels.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvel::test {

using ImageBytes = std::vector<uint8_t>;

inline void jpeg_segment(ImageBytes& b, uint8_t marker, const ImageBytes& body) {
  size_t n = body.size() + 2;
  b.insert(b.end(), {0xFF, marker, uint8_t(n >> 8), uint8_t(n)});
  b.insert(b.end(), body.begin(), body.end());
}

// A JPEG (progressive when asked, else baseline) of `components` components without
// subsampling that declares `width` x `height`: one quantisation table, one-code Huffman
// tables, one scan of four zero bytes, and `padding` bytes of comments before the frame. The
// scan names the DC and AC tables `scan_tables` (DC table in the high nibble); only table 0
// of each class is defined.
inline ImageBytes jpeg_frame(uint16_t width, uint16_t height, uint8_t components, bool progressive,
                             size_t padding = 0, uint8_t scan_tables = 0) {
  ImageBytes b = {0xFF, 0xD8};
  while (padding > 0) {
    size_t n = std::min<size_t>(padding, 65533);
    jpeg_segment(b, 0xFE, ImageBytes(n, 'x'));
    padding -= n;
  }
  ImageBytes dqt = {0};
  dqt.insert(dqt.end(), 64, 1);
  jpeg_segment(b, 0xDB, dqt);
  ImageBytes sof = {
      8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), components};
  for (uint8_t c = 0; c < components; ++c) sof.insert(sof.end(), {uint8_t(c + 1), 0x11, 0});
  jpeg_segment(b, progressive ? 0xC2 : 0xC0, sof);
  ImageBytes dht;
  for (uint8_t table_class : {0x00, 0x10}) {  // DC 0 and AC 0: one code of one bit, symbol 0
    dht.push_back(table_class);
    dht.push_back(1);
    dht.insert(dht.end(), 15, 0);
    dht.push_back(0);
  }
  jpeg_segment(b, 0xC4, dht);
  ImageBytes sos = {components};
  for (uint8_t c = 0; c < components; ++c) sos.insert(sos.end(), {uint8_t(c + 1), scan_tables});
  sos.insert(sos.end(), {0, uint8_t(progressive ? 0 : 63), 0});
  jpeg_segment(b, 0xDA, sos);
  b.insert(b.end(), {0, 0, 0, 0, 0xFF, 0xD9});
  return b;
}

inline void png_chunk(ImageBytes& b, const char* type, const ImageBytes& data) {
  uint32_t n = uint32_t(data.size());
  b.insert(b.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
  size_t start = b.size();
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), data.begin(), data.end());
  uint32_t crc = uint32_t(::crc32(0, b.data() + start, uInt(b.size() - start)));
  b.insert(b.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
}

// A zlib stream of `n` zero bytes: one megabyte of zeros deflated once, its byte-aligned
// blocks repeated, so that gigabytes cost only copying a kilobyte a thousand times.
inline ImageBytes zlib_of_zeros(uint64_t n) {
  auto blocks = [](size_t len) {  // raw deflate blocks, ended byte-aligned by a sync flush
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_RLE);
    std::vector<uint8_t> in(len, 0), out(len / 64 + 1024);
    z.next_in = in.data();
    z.avail_in = uInt(len);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
  };
  const size_t chunk = 1 << 20;
  ImageBytes b = {0x78, 0xDA};
  const ImageBytes whole = blocks(chunk);
  for (uint64_t k = n / chunk; k > 0; --k) b.insert(b.end(), whole.begin(), whole.end());
  if (n % chunk) {
    ImageBytes rest = blocks(size_t(n % chunk));
    b.insert(b.end(), rest.begin(), rest.end());
  }
  b.insert(b.end(), {0x03, 0x00});                       // the final block: empty, fixed codes
  const uint32_t adler = uint32_t(n % 65521) << 16 | 1;  // every zero adds 1 to the sum of sums
  b.insert(b.end(),
           {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)});
  return b;
}

// An 8-bit PNG (colour type 0 grey, 2 RGB, 4 grey+alpha or 6 RGBA) of zero bytes, its rows
// (filter byte and samples, all zero) followed in the compressed stream by `surplus` more
// zeros, as a stream that inflates to more than the image uses.
inline ImageBytes flat_png(uint32_t width, uint32_t height, uint8_t colour_type,
                           uint64_t surplus = 0) {
  const uint32_t channels = colour_type == 2 ? 3 : colour_type == 4 ? 2 : colour_type == 6 ? 4 : 1;
  ImageBytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  ImageBytes ihdr;
  for (uint32_t v : {width, height})
    ihdr.insert(ihdr.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  ihdr.insert(ihdr.end(), {8, colour_type, 0, 0, 0});
  png_chunk(b, "IHDR", ihdr);
  png_chunk(b, "IDAT",
            zlib_of_zeros(uint64_t(height) * (1 + uint64_t(width) * channels) + surplus));
  png_chunk(b, "IEND", {});
  return b;
}

// A 24-bit BMP of `width` x `height` black pixels, or only its headers when `pixels` is false.
inline ImageBytes bmp24(uint32_t width, uint32_t height, bool pixels = true) {
  const uint64_t row = (uint64_t(width) * 3 + 3) / 4 * 4;
  auto le = [](ImageBytes& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  ImageBytes b = {'B', 'M'};
  le(b, uint32_t(54 + row * height), 4);
  le(b, 0, 4);
  le(b, 54, 4);
  for (uint32_t v : {40u, width, height}) le(b, v, 4);
  le(b, 1, 2);
  le(b, 24, 2);
  for (int i = 0; i < 6; ++i) le(b, 0, 4);
  if (pixels) b.resize(b.size() + row * height, 0);
  return b;
}

}  // namespace orvel::test
