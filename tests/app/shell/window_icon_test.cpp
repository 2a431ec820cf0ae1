/*
 * Decodes the embedded icon PNG and checks that the 256 by 256 artwork becomes seven square
 * images, smallest first, each with four bytes per pixel, so 16 by 16 takes 1024 bytes.
 */
#include <gtest/gtest.h>

#include "app/shell/shell.h"
#include "ui/assets.h"
#include "ui/images.h"

namespace orvel {
namespace {

TEST(WindowIcon, EmbeddedArtworkAtTheWindowSizes) {
  auto art = decode_rgba_image(window_icon_png());
  ASSERT_TRUE(art);
  EXPECT_EQ(art->width, 256u);
  EXPECT_EQ(art->height, 256u);
  auto sizes = window_icon_sizes(*art);
  std::vector<uint32_t> sides;
  for (const Image& i : sizes) {
    EXPECT_EQ(i.width, i.height);
    EXPECT_EQ(i.pixels.size(), size_t{i.width} * i.height * 4);
    sides.push_back(i.width);
  }
  EXPECT_EQ(sides, (std::vector<uint32_t>{16, 24, 32, 48, 64, 128, 256}));
}

}  // namespace
}  // namespace orvel
