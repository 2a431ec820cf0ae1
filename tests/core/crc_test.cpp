#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "core/checksum.h"
#include "core/crc32_fold.h"

namespace orvel {
namespace {

// zlib's CRC-32 is the reference: every length around the kernel's block sizes, unaligned
// starts, a running value carried in, and a chained computation.
TEST(Crc32, MatchesZlibAtEveryBoundary) {
  std::vector<uint8_t> d(70000);
  std::mt19937 rng(7);
  for (auto& b : d) b = static_cast<uint8_t>(rng());
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 1300; ++n) lengths.push_back(n);
  for (size_t n : {4095, 4096, 4097, 65536, 65600, 69000}) lengths.push_back(n);
  for (size_t n : lengths) {
    for (size_t off : {0, 1, 13}) {
      for (uint32_t start : {0u, 0xDEADBEEFu}) {
        auto want = static_cast<uint32_t>(::crc32_z(start, d.data() + off, n));
        ASSERT_EQ(crc32(std::span(d).subspan(off, n), start), want) << n << " " << off;
      }
    }
  }
  uint32_t chained = crc32(std::span(d).first(5000));
  chained = crc32(std::span(d).subspan(5000), chained);
  EXPECT_EQ(chained, static_cast<uint32_t>(::crc32_z(0, d.data(), d.size())));
  if (!detail::crc32_fold_available()) GTEST_SKIP() << "no AVX-512 VPCLMULQDQ on this CPU";
}

}  // namespace
}  // namespace orvel
