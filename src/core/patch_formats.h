// Internal to the patch engine: the per-format procedures and what they share.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "core/patch.h"

namespace orvel::patch_detail {

PatchResult apply_ips(std::span<const uint8_t> rom, std::span<const uint8_t> patch);
PatchResult apply_ups(std::span<const uint8_t> rom, std::span<const uint8_t> patch);
PatchResult apply_bps(std::span<const uint8_t> rom, std::span<const uint8_t> patch);
PatchResult apply_ppf(std::span<const uint8_t> rom, std::span<const uint8_t> patch);

inline std::unexpected<PatchError> fail_with(PatchError::Kind kind) {
  return std::unexpected(PatchError::of(kind));
}

// The UPS/BPS variable-length number, read from data[pos] on; false when the data ends
// inside it. Arithmetic wraps at 64 bits.
inline bool read_beat_number(std::span<const uint8_t> data, size_t& pos, uint64_t& value) {
  uint64_t v = 0, shift = 1;
  while (pos < data.size()) {
    uint8_t x = data[pos++];
    v += (x & 0x7Fu) * shift;
    if (x & 0x80u) {
      value = v;
      return true;
    }
    shift *= 128;
    v += shift;
  }
  return false;
}

// Copies `n` bytes to `out` at `offset`, first lengthening `out` with zeros to the record's
// end when it lies beyond. False when the memory for the growth cannot be obtained.
inline bool write_at(std::vector<uint8_t>& out, uint64_t offset, const uint8_t* src, size_t n) {
  uint64_t end = offset + n;
  if (end > out.size()) {
    try {
      out.resize(end);
    } catch (const std::exception&) {
      return false;
    }
  }
  if (n) std::memcpy(out.data() + offset, src, n);
  return true;
}

// Copies n bytes from base[src] to base[dst] (src < dst) with the effect of a forward copy one
// byte at a time: a copy that overlaps its own destination repeats the bytes it has just
// written. Done in memcpy chunks that double as the repeated pattern grows.
inline void repeat_copy(uint8_t* base, size_t src, size_t dst, size_t n) {
  size_t span = dst - src;
  while (n) {
    size_t c = n < span ? n : span;
    std::memcpy(base + dst, base + src, c);
    dst += c;
    n -= c;
    span += c;
  }
}

// Reserves room for `n` bytes of output (throws std::bad_alloc like reserve). A large output
// is asked to be backed by huge pages where the system has them: filling a fresh image is
// otherwise dominated by one page fault per 4 KiB.
void reserve_output(std::vector<uint8_t>& out, size_t n);

// Appending with checksums: the bytes are appended in cache-sized pieces and the running
// CRC-32 `crc` (and `also`, when given) is continued over each piece while it is still in
// cache, so an image is read from memory once for all. `src` lies outside `out`.
void append_with_crc(std::vector<uint8_t>& out, const uint8_t* src, size_t n, uint32_t& crc,
                     uint32_t* also = nullptr);
void append_zeros_with_crc(std::vector<uint8_t>& out, size_t n, uint32_t& crc);

// Texts shared by the checksummed formats.
std::string source_crc_warning(uint32_t expected);
std::string target_crc_warning();

inline uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace orvel::patch_detail
