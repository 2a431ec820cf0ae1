// CRC-32 (IEEE, as zlib) and Adler-32 over any length; libdeflate's folding kernels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace orvel {

// Continues `crc` (0 to start) over `data`.
uint32_t crc32(std::span<const uint8_t> data, uint32_t crc = 0);
// The CRC-32 of A followed by B from the CRC-32s of both and B's length, any length (zlib's
// own takes a `long`, 32 bits on Windows).
uint32_t crc32_combine(uint32_t crc_a, uint32_t crc_b, uint64_t length_b);
// Continues `adler` (1 to start) over `data`.
uint32_t adler32(std::span<const uint8_t> data, uint32_t adler = 1);

}  // namespace orvel
