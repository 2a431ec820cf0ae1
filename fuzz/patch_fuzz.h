// Shared body of the patch fuzz targets: the first input byte picks a ROM, the rest follows
// the format's signature as the patch. apply_patch must never crash, hang or read outside
// its input, whatever the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/patch.h"

namespace orvel::fuzz {

inline const std::vector<uint8_t>& fuzz_rom(uint8_t pick) {
  static const std::vector<std::vector<uint8_t>> roms = [] {
    std::vector<std::vector<uint8_t>> r;
    for (size_t n : {size_t(0), size_t(7), size_t(64), size_t(4096), size_t(70000)}) {
      std::vector<uint8_t> b(n);
      for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 131 + (i >> 8));
      r.push_back(std::move(b));
    }
    return r;
  }();
  return roms[pick % roms.size()];
}

// For UPS and BPS: the target size (the second number after the signature) is at most
// 4 MiB. The formats allow 512 MiB from a few bytes, which the tests cover; zero-filling that
// much on every run would leave the fuzzer too slow to explore the rest.
inline bool small_declared_target(const std::vector<uint8_t>& b) {
  size_t p = 4;
  uint64_t value = 0;
  for (int number = 0; number < 2; ++number) {
    uint64_t v = 0, shift = 1;
    for (;;) {
      if (p >= b.size()) return true;
      uint8_t x = b[p++];
      v += (x & 0x7F) * shift;
      if (x & 0x80) break;
      shift *= 128;
      v += shift;
    }
    value = v;
  }
  return value <= (4u << 20);
}

inline int fuzz_patch(std::string_view signature, const uint8_t* data, size_t size,
                      bool (*acceptable)(const std::vector<uint8_t>&) = nullptr) {
  if (size == 0) return 0;
  const std::vector<uint8_t>& rom = fuzz_rom(data[0]);
  // An exact-size copy, so that a read past the end is caught.
  std::vector<uint8_t> patch(signature.begin(), signature.end());
  patch.insert(patch.end(), data + 1, data + size);
  if (acceptable && !acceptable(patch)) return 0;
  auto r = apply_patch(rom, patch);
  if (r && !r->data.empty()) {
    volatile uint8_t last = r->data.back();
    (void)last;
  }
  return 0;
}

}  // namespace orvel::fuzz
