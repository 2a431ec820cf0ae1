// CRC-32 folding with 512-bit carry-less multiplication, for CPUs that have it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvel::detail {

// True when the CPU and the OS support AVX-512 with VPCLMULQDQ.
bool crc32_fold_available();
// Advances the inverted CRC state (~crc) over `len` bytes; len >= 256 and a multiple of 64.
uint32_t crc32_fold(const uint8_t* p, size_t len, uint32_t state);

}  // namespace orvel::detail
