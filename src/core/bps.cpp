// BPS: actions that read from the source, from the patch, or copy from a relative position in
// the source or in the target written so far, with CRC-32 checksums of source and target.
#include <algorithm>
#include <cstring>
#include <limits>

#include "core/checksum.h"
#include "core/patch_formats.h"

namespace orvel::patch_detail {

namespace {

// Adds a relative move to a copy offset; the sum saturates at the signed 64-bit limits.
int64_t saturating_add(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r))
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return r;
}

int64_t relative_move(uint64_t k) {
  int64_t magnitude = static_cast<int64_t>(k >> 1);
  return (k & 1) ? -magnitude : magnitude;
}

// Number of leading positions of [pos, pos + len) that lie below zero.
uint64_t below_zero(int64_t pos, uint64_t len) {
  if (pos >= 0) return 0;
  uint64_t neg = uint64_t(0) - static_cast<uint64_t>(pos);
  return std::min(neg, len);
}

}  // namespace

PatchResult apply_bps(std::span<const uint8_t> rom, std::span<const uint8_t> patch) {
  using K = PatchError::Kind;
  const size_t n = patch.size();
  const uint8_t* d = patch.data();
  if (n <= 15) return fail_with(K::Truncated);
  if (std::memcmp(d, "BPS1", 4) != 0) return fail_with(K::BadSignature);

  size_t p = 4;
  uint64_t source_size = 0, t = 0, meta = 0;
  if (!read_beat_number(patch, p, source_size) || !read_beat_number(patch, p, t) ||
      !read_beat_number(patch, p, meta))
    return fail_with(K::Truncated);
  if (meta > n - p) return fail_with(K::Truncated);
  p += meta;

  // Actions write the output strictly in order, so it is built by appending; the part no
  // action reaches is zero-filled at the end. Both checksums are taken on the way: the
  // output's piece by piece as it is appended, the source's over the ROM in order, whose
  // stretches a source read copies are summed up while they are in cache.
  if (t > MAX_DECLARED_OUTPUT) return fail_with(K::TooLarge);
  std::vector<uint8_t> out;
  const uint64_t R = rom.size();
  const uint8_t* src = rom.data();
  int64_t S = 0, T = 0;
  uint32_t out_crc = 0, src_crc = 0;
  uint64_t src_done = 0;  // src_crc covers ROM[0, src_done)
  try {
    reserve_output(out, t);
    while (p < n - 12) {
      uint64_t code = 0;
      if (!read_beat_number(patch, p, code)) return fail_with(K::Truncated);
      const uint64_t q = out.size();
      const uint64_t L = (code >> 2) + 1;
      if (L > t - q) return fail_with(K::OutOfBounds);
      switch (code & 3) {
        case 0: {  // source read
          uint64_t have = q < R ? std::min(L, R - q) : 0;
          if (have) {
            if (q > src_done) src_crc = crc32(rom.subspan(src_done, q - src_done), src_crc);
            append_with_crc(out, src + q, have, out_crc, &src_crc);
            src_done = q + have;  // write positions only grow: src_done stays ≤ the next q
          }
          if (L > have) append_zeros_with_crc(out, L - have, out_crc);
          break;
        }
        case 1: {  // target read
          if (L > n - p) return fail_with(K::Truncated);
          append_with_crc(out, d + p, L, out_crc);
          p += L;
          break;
        }
        case 2: {  // source copy
          uint64_t k = 0;
          if (!read_beat_number(patch, p, k)) return fail_with(K::Truncated);
          S = saturating_add(S, relative_move(k));
          uint64_t zeros = below_zero(S, L);
          if (zeros) append_zeros_with_crc(out, zeros, out_crc);
          uint64_t pos = S < 0 ? 0 : uint64_t(S);
          uint64_t rest = L - zeros;
          uint64_t have = pos < R ? std::min(rest, R - pos) : 0;
          if (have) append_with_crc(out, src + pos, have, out_crc);
          if (rest > have) append_zeros_with_crc(out, rest - have, out_crc);
          S = saturating_add(S, static_cast<int64_t>(L));
          break;
        }
        case 3: {  // target copy
          uint64_t k = 0;
          if (!read_beat_number(patch, p, k)) return fail_with(K::Truncated);
          T = saturating_add(T, relative_move(k));
          out.resize(q + L);  // zero: what unwritten and outside positions read as
          if (T < static_cast<int64_t>(q)) {
            // Reading behind the write position: every byte read is already written.
            uint64_t zeros = below_zero(T, L);
            uint64_t from = T < 0 ? 0 : uint64_t(T);
            if (L > zeros) repeat_copy(out.data(), from, q + zeros, L - zeros);
          }
          out_crc = crc32(std::span<const uint8_t>(out).subspan(q, L), out_crc);
          T = saturating_add(T, static_cast<int64_t>(L));
          break;
        }
      }
    }
    if (t > out.size()) append_zeros_with_crc(out, t - out.size(), out_crc);
  } catch (const std::exception&) {
    return fail_with(K::TooLarge);
  }
  if (src_done < R) src_crc = crc32(rom.subspan(src_done), src_crc);

  PatchResult result = PatchOutput{std::move(out), {}};
  uint32_t source_crc = le32(d + n - 12), target_crc = le32(d + n - 8);
  if (src_crc != source_crc) result->warnings.push_back(source_crc_warning(source_crc));
  if (out_crc != target_crc) result->warnings.push_back(target_crc_warning());
  return result;
}

}  // namespace orvel::patch_detail
