// UPS: hunks of (skip distance, XOR bytes ending with a zero byte) over an output of the
// declared target size, with CRC-32 checksums of source and target.
#include <algorithm>
#include <cstring>
#include <limits>

#include "core/checksum.h"
#include "core/patch_formats.h"

namespace orvel::patch_detail {

PatchResult apply_ups(std::span<const uint8_t> rom, std::span<const uint8_t> patch) {
  using K = PatchError::Kind;
  const size_t n = patch.size();
  const uint8_t* d = patch.data();
  if (n <= 15) return fail_with(K::Truncated);
  if (std::memcmp(d, "UPS1", 4) != 0) return fail_with(K::BadSignature);

  size_t p = 4;
  uint64_t source_size = 0, target_size = 0;
  if (!read_beat_number(patch, p, source_size) || !read_beat_number(patch, p, target_size))
    return fail_with(K::Truncated);

  uint64_t keep = std::min<uint64_t>({source_size, rom.size(), target_size});
  auto alloc = alloc_output_with(rom.first(keep), target_size);
  if (!alloc) return std::unexpected(alloc.error());
  std::vector<uint8_t> out = std::move(*alloc);
  uint8_t* o = out.data();
  const uint64_t t = target_size;

  uint64_t q = 0;
  while (p < n - 12) {
    uint64_t skip = 0;
    if (!read_beat_number(patch, p, skip)) return fail_with(K::Truncated);
    if (skip > std::numeric_limits<uint64_t>::max() - q) return fail_with(K::OutOfBounds);
    q += skip;
    if (p >= n) return fail_with(K::Truncated);
    const void* zero = std::memchr(d + p, 0, n - p);
    if (!zero) return fail_with(K::Truncated);
    size_t len = static_cast<const uint8_t*>(zero) - (d + p) + 1;  // the zero byte included
    if (q < t) {
      size_t m = static_cast<size_t>(std::min<uint64_t>(len, t - q));
      const uint8_t* src = d + p;
      uint8_t* dst = o + q;
      for (size_t i = 0; i < m; ++i) dst[i] ^= src[i];
    }
    // Bytes past the target size are dropped; the position saturates.
    q = len > std::numeric_limits<uint64_t>::max() - q ? std::numeric_limits<uint64_t>::max()
                                                       : q + len;
    p += len;
  }

  PatchOutput result{std::move(out), {}};
  uint32_t source_crc = le32(d + n - 12), target_crc = le32(d + n - 8);
  if (crc32(rom) != source_crc) result.warnings.push_back(source_crc_warning(source_crc));
  if (crc32(result.data) != target_crc) result.warnings.push_back(target_crc_warning());
  return result;
}

}  // namespace orvel::patch_detail
