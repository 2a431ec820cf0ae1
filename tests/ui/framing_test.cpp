#include "ui/framing.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

TEST(SquareCropRect, CutsTheLongerSideZoomsAndPlaces) {
  struct Case {
    uint32_t w, h;
    float zoom, x, y;
    ImVec2 min, max;
  };
  const Case cases[] = {
      {200, 100, 1, 0, 0, {0.25f, 0}, {0.75f, 1}},            // wide: the middle half of the width
      {200, 100, 1, 1, 0, {0.5f, 0}, {1, 1}},                 // right-hand square
      {200, 100, 1, -1, 0, {0, 0}, {0.5f, 1}},                // left-hand square
      {200, 100, 2, 0, 0, {0.375f, 0.25f}, {0.625f, 0.75f}},  // quarter width, half height
      {200, 100, 2, 1, -1, {0.75f, 0}, {1, 0.5f}},            // ... placed by the offsets
      {100, 200, 1, 0, 1, {0, 0.5f}, {1, 1}},                 // tall: offsets move it down
      {64, 64, 2, 0, 0, {0.25f, 0.25f}, {0.75f, 0.75f}},      // square, zoom 2: the middle quarter
      {64, 64, 0.5f, 0, 0, {0, 0}, {1, 1}},                   // zoom below 1 counts as 1
      {64, 64, 1, 7, -7, {0, 0}, {1, 1}},                     // offsets past the edge stay inside
      {64, 0, 1, 0, 0, {0, 0}, {1, 1}},                       // no height: treated as square
  };
  for (const Case& c : cases) {
    const TexRect r = square_crop_rect(c.w, c.h, c.zoom, c.x, c.y);
    SCOPED_TRACE(testing::Message()
                 << c.w << "x" << c.h << " z" << c.zoom << " " << c.x << "," << c.y);
    EXPECT_FLOAT_EQ(r.min.x, c.min.x);
    EXPECT_FLOAT_EQ(r.min.y, c.min.y);
    EXPECT_FLOAT_EQ(r.max.x, c.max.x);
    EXPECT_FLOAT_EQ(r.max.y, c.max.y);
  }
}

}  // namespace
}  // namespace orvel
