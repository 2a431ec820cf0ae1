#include "core/image.h"

#include <gtest/gtest.h>

#include "helpers/image_builder.h"

namespace orvel {
namespace {

using test::ImageBytes;

TEST(DecodeImage, RefusesSizesTheFileIsFarTooSmallToHold) {
  // Decoders fill what the data does not supply with zeros: each of these would decode,
  // the first taking about 2 GB.
  struct Case {
    const char* name;
    ImageBytes file;
    uint32_t width;  // 0: refused
  } cases[] = {
      {"150-byte progressive JPEG of 13000 x 13000", test::jpeg_frame(13000, 13000, 3, true), 0},
      {"baseline grey JPEG of 2000 x 2000", test::jpeg_frame(2000, 2000, 1, false), 0},
      {"BMP headers of 8192 x 8192", test::bmp24(8192, 8192, false), 0},
      {"BMP of 4000 x 3 missing half its rows",
       [] {
         ImageBytes b = test::bmp24(4000, 3);
         b.resize(b.size() - 2 * 12000);
         return b;
       }(),
       0},
      // Files that do hold their size, at the formats' best compression.
      {"JPEG of 64 x 64", test::jpeg_frame(64, 64, 3, true), 64},
      {"black grey PNG of 2048 x 2048 (about 4 KB)", test::flat_png(2048, 2048, 0), 2048},
      {"BMP of 4000 x 3", test::bmp24(4000, 3), 4000},
  };
  for (const Case& c : cases) {
    auto r = decode_image(c.file);
    if (c.width) {
      ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error();
      EXPECT_EQ(r->width, c.width) << c.name;
    } else {
      ASSERT_FALSE(r.has_value()) << c.name;
      EXPECT_EQ(r.error(), "declared size too large for the file") << c.name;
    }
  }
}

TEST(DecodeImage, TheDecodersWorkingMemoryIsCapped) {
  // A progressive JPEG holds 2 bytes of coefficients per sample beside its rows and output:
  // 2000 x 2000 x 3 needs about 48 MB for 12 MB of pixels. A baseline one needs its rows and
  // the output only.
  ImageBytes progressive = test::jpeg_frame(2000, 2000, 3, true, 8000);
  ImageBytes baseline = test::jpeg_frame(2000, 2000, 3, false, 8000);
  // A PNG of 16 x 16 whose data inflates to 64 MiB.
  ImageBytes inflating = test::flat_png(16, 16, 0, 64u << 20);
  ImageLimits small;
  small.max_memory = 32u << 20;
  EXPECT_FALSE(decode_image(progressive, small));
  EXPECT_TRUE(decode_image(progressive));
  EXPECT_TRUE(decode_image(baseline, small));
  EXPECT_FALSE(decode_image(inflating, small));
  EXPECT_TRUE(decode_image(test::flat_png(16, 16, 0, 1u << 20), small));

  // At the default cap: 9000 x 9000 progressive (243 MB of pixels, about 1 GB to decode).
  auto big = decode_image(test::jpeg_frame(9000, 9000, 3, true, 100000));
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), "outofmem");
}

TEST(DecodeImage, JpegHuffmanTablesThatTheDecoderWouldMisread) {
  // A table of more than 256 codes would overrun the decoder's tables while they are built.
  ImageBytes crowded = {0xFF, 0xD8};
  ImageBytes dqt = {0};
  dqt.insert(dqt.end(), 64, 1);
  test::jpeg_segment(crowded, 0xDB, dqt);
  test::jpeg_segment(crowded, 0xC0, {8, 0, 8, 0, 8, 1, 1, 0x11, 0});
  ImageBytes dht = {0x00};
  dht.insert(dht.end(), 14, 0);
  dht.insert(dht.end(), {10, 255});  // 265 codes of 15 and 16 bits
  dht.insert(dht.end(), 265, 0);
  test::jpeg_segment(crowded, 0xC4, dht);
  test::jpeg_segment(crowded, 0xDA, {1, 1, 0x00, 0, 63, 0});
  crowded.insert(crowded.end(), {0, 0, 0, 0, 0xFF, 0xD9});
  auto refused = decode_image(crowded);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "bad Huffman table");
  // The reader takes 0xFF fill bytes before the start marker as well.
  crowded.insert(crowded.begin(), {0xFF, 0xFF});
  EXPECT_FALSE(decode_image(crowded));

  // A scan that names a table the file never defines reads it as an empty table: every code
  // is symbol 0, so each block is flat, whatever memory the decoder was given.
  for (bool progressive : {false, true}) {
    auto flat = decode_image(test::jpeg_frame(16, 16, 1, progressive, 0, 0x10));
    ASSERT_TRUE(flat) << progressive << ": " << flat.error();
    ASSERT_EQ(flat->pixels.size(), 256u);
    for (uint8_t v : flat->pixels) ASSERT_EQ(v, flat->pixels[0]) << progressive;
  }
}

TEST(DecodeImage, EmptyIdatChunksAddNothing) {
  // A one-pixel grey+alpha PNG (80 bytes) whose image data follows an empty IDAT chunk; empty
  // chunks between and after the data change nothing either.
  const ImageBytes data = {0x78, 0xDA, 0x63, 0x68, 0xF8, 0x0F, 0x00, 0x02, 0x02, 0x01, 0x80};
  auto png = [&](std::initializer_list<bool> chunks) {  // true: the data, false: an empty one
    ImageBytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    test::png_chunk(b, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 4, 0, 0, 0});
    for (bool d : chunks) test::png_chunk(b, "IDAT", d ? data : ImageBytes{});
    test::png_chunk(b, "IEND", {});
    return b;
  };
  ASSERT_EQ(png({false, true}).size(), 80u);
  for (const ImageBytes& b : {png({false, true}), png({false, false, true, false}), png({true})}) {
    auto img = decode_image(b);
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(img->pixels, (std::vector<uint8_t>{0x80, 0xFF}));
  }
  EXPECT_FALSE(decode_image(png({false})));  // no data at all
  // The file ends in an empty IDAT chunk's checksum.
  ImageBytes cut = png({false});
  cut.resize(cut.size() - 12 - 1);
  EXPECT_FALSE(decode_image(cut));
}

}  // namespace
}  // namespace orvel
