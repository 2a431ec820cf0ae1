#include "app/views/cover_decoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/image.h"
#include "helpers/temp_dir.h"
#include "ui/repaint.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;

std::atomic<bool> g_waking{false};
std::atomic<bool> g_woken{false};

// A shell whose wake-up takes a while, as it may while the window system is busy.
void slow_waker() {
  g_waking = true;
  std::this_thread::sleep_for(200ms);
  g_woken = true;
}

// The shell takes its window system down right after the decoder is gone, so a thread that
// finishes a cover meanwhile must not be waking it then.
TEST(CoverDecoder, WakesTheShellOnlyWhileItExists) {
  test::TempDir dir{"decoder"};
  Image img;
  img.width = img.height = 4;
  img.pixels.assign(4 * 4 * 4, 90);
  const std::optional<std::vector<uint8_t>> png = encode_png(img);
  ASSERT_TRUE(png);
  test::write_text(dir.path() / "1.png", std::string(png->begin(), png->end()));

  set_frame_waker(slow_waker);
  auto decoder = std::make_unique<CoverDecoder>(64, 1);
  decoder->want({CoverDecoder::Request{1, "1.png", dir.path() / "1.png", 0}});
  for (int i = 0; i < 500 && !g_waking; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(g_waking);
  decoder.reset();
  EXPECT_TRUE(g_woken) << "the decoder was gone while a thread was still waking the shell";
  set_frame_waker(nullptr);
  (void)take_frame_request();
}

}  // namespace
}  // namespace orvel
