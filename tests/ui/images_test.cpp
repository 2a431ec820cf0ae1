#include "ui/images.h"

#include <gtest/gtest.h>

#include "core/checksum.h"
#include "helpers/image_builder.h"

namespace orvel {
namespace {

Image solid(uint32_t w, uint32_t h, std::initializer_list<uint8_t> rgba) {
  Image img;
  img.width = w;
  img.height = h;
  img.channels = 4;
  for (uint32_t i = 0; i < w * h; ++i) img.pixels.insert(img.pixels.end(), rgba);
  return img;
}

void put_be32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
}

// A PNG signature and header chunk declaring `w` x `h`, with no pixel data behind it.
std::vector<uint8_t> png_header_only(uint32_t w, uint32_t h) {
  std::vector<uint8_t> v(PNG_SIGNATURE, PNG_SIGNATURE + 8);
  std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
  put_be32(chunk, w);
  put_be32(chunk, h);
  chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
  put_be32(v, 13);
  v.insert(v.end(), chunk.begin(), chunk.end());
  put_be32(v, crc32(chunk));
  return v;
}

TEST(ImageKind, BySignature) {
  const std::pair<std::vector<uint8_t>, std::optional<ImageKind>> cases[] = {
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}, ImageKind::Png},
      {{0xFF, 0xD8, 0xFF, 0xE0}, ImageKind::Jpeg},
      {{'B', 'M', 0, 0}, ImageKind::Bmp},
      {{0, 0, 1, 0, 1, 0}, ImageKind::Ico},
      {{0, 0, 2, 0, 1, 0}, std::nullopt},  // a cursor file
      {{'G', 'I', 'F', '8', '9', 'a'}, std::nullopt},
      {{0x89, 'P', 'N'}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& [bytes, kind] : cases) EXPECT_EQ(image_kind(bytes), kind);
}

TEST(DecodeRgbaImage, RefusesDeclaredSizesBeyondTheLimits) {
  // Decoding would need gigabytes; the declared size alone decides.
  for (auto [w, h] : {std::pair{16385u, 16u}, std::pair{16u, 16385u}, std::pair{16384u, 4097u}}) {
    auto bytes = png_header_only(w, h);
    ASSERT_EQ(declared_image_size(bytes), (std::pair{w, h}));
    EXPECT_FALSE(decode_rgba_image(bytes)) << w << "x" << h;
  }
  // Exactly at the limits the header is accepted and decoding fails on the missing data only.
  EXPECT_EQ(declared_image_size(png_header_only(16384, 4096)), (std::pair{16384u, 4096u}));
}

TEST(DeclaredImageSize, ReadsHeadersWithTheDecodersChecks) {
  // A Huffman table of more than 256 codes before the frame header overruns the reader's tables
  // while it only looks for the size.
  test::ImageBytes crowded = {0xFF, 0xD8};
  test::ImageBytes dht = {0x00};
  dht.insert(dht.end(), 14, 0);
  dht.insert(dht.end(), {10, 255});
  dht.insert(dht.end(), 265, 0);
  test::jpeg_segment(crowded, 0xC4, dht);
  test::jpeg_segment(crowded, 0xC0, {8, 0, 8, 0, 8, 1, 1, 0x11, 0});
  EXPECT_EQ(declared_image_size(crowded), std::nullopt);
  EXPECT_EQ(declared_image_size(test::jpeg_frame(40, 30, 3, false)), (std::pair{40u, 30u}));
}

TEST(DecodeRgbaImage, RefusesCoversTheFileIsFarTooSmallToHold) {
  // 8000 x 8000 is within the limits of a cover, but not in 150 bytes: decoding it took
  // about 0.7 GB.
  auto tiny = test::jpeg_frame(8000, 8000, 3, true);
  ASSERT_EQ(declared_image_size(tiny), (std::pair{8000u, 8000u}));
  EXPECT_FALSE(decode_rgba_image(tiny));
  EXPECT_TRUE(decode_rgba_image(test::jpeg_frame(64, 64, 3, true)));
}

TEST(DecodeRgbaImage, ConvertsEveryLayoutToRgba) {
  Image grey;
  grey.width = 2;
  grey.height = 1;
  grey.channels = 2;
  grey.pixels = {10, 255, 200, 0};
  auto png = encode_png(grey);
  ASSERT_TRUE(png);
  auto img = decode_rgba_image(*png);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->channels, 4u);
  EXPECT_EQ(img->pixels, (std::vector<uint8_t>{10, 10, 10, 255, 200, 200, 200, 0}));

  Image rgb;
  rgb.width = 1;
  rgb.height = 1;
  rgb.channels = 3;
  rgb.pixels = {1, 2, 3};
  img = decode_rgba_image(*encode_png(rgb));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->pixels, (std::vector<uint8_t>{1, 2, 3, 255}));
}

TEST(DecodeRgbaImage, IconFilesThroughTheIconDecoder) {
  // An icon file holding one 2 x 2 PNG image.
  auto png = encode_png(solid(2, 2, {9, 8, 7, 255}));
  ASSERT_TRUE(png);
  std::vector<uint8_t> ico = {0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 32, 0};
  uint32_t size = static_cast<uint32_t>(png->size()), offset = 22;
  for (uint32_t v : {size, offset})
    for (int s = 0; s < 32; s += 8) ico.push_back(static_cast<uint8_t>(v >> s));
  ico.insert(ico.end(), png->begin(), png->end());
  EXPECT_EQ(image_kind(ico), ImageKind::Ico);
  auto img = decode_rgba_image(ico);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 2u);
  EXPECT_EQ(img->pixels[0], 9);
}

TEST(FitInSquare, Table) {
  struct Case {
    uint32_t w, h, side, ew, eh;
  };
  for (Case c : {Case{32, 16, 96, 96, 48}, Case{1000, 400, 256, 256, 102},
                 Case{400, 1000, 640, 256, 640}, Case{5000, 1, 96, 96, 1}, Case{3, 2, 1, 1, 1},
                 Case{96, 96, 96, 96, 96}, Case{2, 3, 5, 3, 5}}) {
    EXPECT_EQ(fit_in_square(c.w, c.h, c.side), (std::pair{c.ew, c.eh}))
        << c.w << "x" << c.h << " in " << c.side;
  }
}

TEST(ResizeThumbnail, AveragesBlocksAndBlendsWhenEnlarging) {
  // Shrinking: a 4 x 1 row of black, white, black, white becomes two grey pixels.
  Image row;
  row.width = 4;
  row.height = 1;
  row.channels = 4;
  row.pixels = {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255};
  Image half = resize_thumbnail(row, 2, 1);
  ASSERT_EQ(half.pixels.size(), 8u);
  EXPECT_EQ(half.pixels[0], 128);
  EXPECT_EQ(half.pixels[4], 128);
  EXPECT_EQ(half.pixels[3], 255);

  // Enlarging: between a black and a white pixel the new ones step through grey.
  Image two;
  two.width = 2;
  two.height = 1;
  two.channels = 4;
  two.pixels = {0, 0, 0, 255, 200, 200, 200, 255};
  Image four = resize_thumbnail(two, 4, 1);
  ASSERT_EQ(four.width, 4u);
  EXPECT_EQ(four.pixels[0], 0);
  EXPECT_EQ(four.pixels[4], 100);  // halfway between the two
  EXPECT_EQ(four.pixels[8], 200);
  EXPECT_EQ(four.pixels[12], 200);

  Image same = resize_thumbnail(solid(3, 3, {5, 6, 7, 8}), 7, 5);
  for (size_t i = 0; i < same.pixels.size(); i += 4)
    EXPECT_EQ(std::vector<uint8_t>(same.pixels.begin() + i, same.pixels.begin() + i + 4),
              (std::vector<uint8_t>{5, 6, 7, 8}));
}

}  // namespace
}  // namespace orvel
