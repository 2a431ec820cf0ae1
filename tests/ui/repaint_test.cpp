#include "ui/repaint.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Several parts of one frame may wait for a time: the shell wakes for the earliest, and a
// taken time is gone, so that a frame with no one waiting lets the window sleep.
TEST(Repaint, TimedFrameIsTheEarliestAskedForAndTakenOnce) {
  (void)take_frame_deadline();
  EXPECT_FALSE(take_frame_deadline());

  const auto before = Clock::now();
  request_frame_after(300ms);
  request_frame_after(50ms);
  request_frame_after(200ms);
  const auto after = Clock::now();
  auto at = take_frame_deadline();
  ASSERT_TRUE(at);
  EXPECT_GE(*at, before + 50ms);
  EXPECT_LE(*at, after + 50ms);
  EXPECT_FALSE(take_frame_deadline());

  // A time already past asks for the next frame, not one in the past.
  request_frame_after(-5s);
  at = take_frame_deadline();
  ASSERT_TRUE(at);
  EXPECT_GE(*at, after);
}

}  // namespace
}  // namespace orvel
