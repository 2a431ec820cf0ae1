#include "core/checksum.h"

#include <libdeflate.h>

#include "core/crc32_fold.h"

namespace orvel {

uint32_t crc32(std::span<const uint8_t> data, uint32_t crc) {
  // Large images (disc images run to GBs) take the 512-bit folding kernel where the CPU has
  // it: near memory speed, about 1.4 times libdeflate's. The tail goes to libdeflate.
  if (data.size() >= 1024 && detail::crc32_fold_available()) {
    size_t bulk = data.size() & ~size_t{63};
    crc = ~detail::crc32_fold(data.data(), bulk, ~crc);
    data = data.subspan(bulk);
  }
  return libdeflate_crc32(crc, data.data(), data.size());
}

namespace {

// a * b modulo the CRC polynomial, both in the reflected bit order of the CRC.
uint32_t multiply_mod_p(uint32_t a, uint32_t b) {
  uint32_t m = uint32_t{1} << 31, p = 0;
  for (;;) {
    if (a & m) {
      p ^= b;
      if ((a & (m - 1)) == 0) break;
    }
    m >>= 1;
    b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1;
  }
  return p;
}

}  // namespace

uint32_t crc32_combine(uint32_t crc_a, uint32_t crc_b, uint64_t length_b) {
  // crc_a moved past length_b bytes is crc_a times x^(8 * length_b) modulo the polynomial:
  // x^(2^k) by squaring, one factor per set bit of the bit count.
  uint32_t x_power = uint32_t{1} << 30;  // x^1, then x^2, x^4, ...
  for (int k = 0; k < 3; ++k) x_power = multiply_mod_p(x_power, x_power);  // x^8: one byte
  uint32_t shift = uint32_t{1} << 31;                                      // x^0
  for (uint64_t n = length_b; n; n >>= 1) {
    if (n & 1) shift = multiply_mod_p(x_power, shift);
    x_power = multiply_mod_p(x_power, x_power);
  }
  return multiply_mod_p(shift, crc_a) ^ crc_b;
}

uint32_t adler32(std::span<const uint8_t> data, uint32_t adler) {
  return libdeflate_adler32(adler, data.data(), data.size());
}

}  // namespace orvel
