// CRC-32 (IEEE, as zlib) and Adler-32 over any length; libdeflate's folding kernels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace orvel {

// Continues `crc` (0 to start) over `data`.
uint32_t crc32(std::span<const uint8_t> data, uint32_t crc = 0);
// Continues `adler` (1 to start) over `data`.
uint32_t adler32(std::span<const uint8_t> data, uint32_t adler = 1);

}  // namespace orvel
