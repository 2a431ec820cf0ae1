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

  // The output is the first min(s, R, t) ROM bytes, zero-filled to t, with the hunks XORed in.
  // Hunks come in rising order, so it is built by appending up to each hunk, and the
  // checksums are taken on the way while the bytes are in cache.
  const uint64_t t = target_size;
  if (t > MAX_DECLARED_OUTPUT) return fail_with(K::TooLarge);
  const uint64_t keep = std::min<uint64_t>({source_size, rom.size(), t});
  const uint8_t* src = rom.data();
  std::vector<uint8_t> out;
  uint32_t out_crc = 0, src_crc = 0;  // src_crc covers ROM[0, out.size()) while below keep
  // Appends the unchanged output up to position `end` (≤ t).
  auto fill_to = [&](uint64_t end) {
    uint64_t q = out.size();
    if (q < keep) {
      uint64_t len = std::min(end, keep) - q;
      append_with_crc(out, src + q, len, out_crc, &src_crc);
      q += len;
    }
    if (end > q) append_zeros_with_crc(out, end - q, out_crc);
  };

  try {
    reserve_output(out, t);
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
        // Bytes past the target size are dropped.
        size_t m = static_cast<size_t>(std::min<uint64_t>(len, t - q));
        fill_to(q);
        // The hunk's stretch: the ROM bytes there (or zeros) XOR the hunk bytes.
        uint64_t from_rom = q < keep ? std::min<uint64_t>(m, keep - q) : 0;
        if (from_rom) {
          src_crc = crc32(rom.subspan(q, from_rom), src_crc);
          out.insert(out.end(), src + q, src + q + from_rom);
        }
        out.resize(q + m);
        uint8_t* dst = out.data() + q;
        const uint8_t* x = d + p;
        for (size_t i = 0; i < m; ++i) dst[i] ^= x[i];
        out_crc = crc32(std::span<const uint8_t>(dst, m), out_crc);
      }
      q = len > std::numeric_limits<uint64_t>::max() - q ? std::numeric_limits<uint64_t>::max()
                                                         : q + len;
      p += len;
    }
    fill_to(t);
  } catch (const std::exception&) {
    return fail_with(K::TooLarge);
  }
  if (keep < rom.size()) src_crc = crc32(rom.subspan(keep), src_crc);

  PatchOutput result{std::move(out), {}};
  uint32_t source_crc = le32(d + n - 12), target_crc = le32(d + n - 8);
  if (src_crc != source_crc) result.warnings.push_back(source_crc_warning(source_crc));
  if (out_crc != target_crc) result.warnings.push_back(target_crc_warning());
  return result;
}

}  // namespace orvel::patch_detail
