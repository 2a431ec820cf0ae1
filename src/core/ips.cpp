// IPS: records of (24-bit offset, 16-bit size, data) or run records, ended by "EOF" with an
// optional 24-bit length the image is cut to.
#include <cstring>

#include "core/patch_formats.h"

namespace orvel::patch_detail {

namespace {
uint32_t be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
}  // namespace

// Works on a copy of the ROM. `p` walks the records, and every read at `p` is preceded by a length
// check.
PatchResult apply_ips(std::span<const uint8_t> rom, std::span<const uint8_t> patch) {
  using K = PatchError::Kind;
  const size_t n = patch.size();
  const uint8_t* d = patch.data();
  if (n <= 4) return fail_with(K::Truncated);
  if (std::memcmp(d, "PATCH", 5) != 0) return fail_with(K::BadSignature);
  // Five signature bytes plus three more, so that the first marker test at offset 5 stays inside
  // the patch.
  if (n < 8) return fail_with(K::Truncated);

  std::vector<uint8_t> out;
  try {
    reserve_output(out, rom.size());
    out.assign(rom.begin(), rom.end());
  } catch (const std::exception&) {
    return fail_with(K::TooLarge);
  }

  size_t p = 5;
  for (;;) {
    if (std::memcmp(d + p, "EOF", 3) == 0) break;
    if (p + 5 > n) return fail_with(K::Truncated);
    uint32_t offset = be24(d + p);
    uint32_t size = be16(d + p + 3);
    if (size > 0) {
      if (p + 5 + size > n) return fail_with(K::Truncated);
      if (!write_at(out, offset, d + p + 5, size)) return fail_with(K::TooLarge);
      p += 5 + size;
    } else {
      if (p + 8 > n) return fail_with(K::Truncated);
      uint32_t run = be16(d + p + 5);
      uint8_t fill = d[p + 7];
      // A run may start past the current end; `resize` fills the gap with zeros. With 8 bytes so
      // far, offset 16 and run 4 give 20 bytes: 8 to 15 zero, 16 to 19 `fill`. A run of length 0
      // still extends the output up to its offset.
      uint64_t end = uint64_t(offset) + run;
      if (end > out.size()) {
        try {
          out.resize(end);
        } catch (const std::exception&) {
          return fail_with(K::TooLarge);
        }
      }
      if (run) std::memset(out.data() + offset, fill, run);
      p += 8;
    }
    if (p + 3 > n) return fail_with(K::Truncated);  // no end marker
  }

  // `p` stands on the marker and p + 3 <= n holds here, so the subtraction cannot wrap. The length
  // only ever shortens the output; a larger one is ignored.
  if (n - (p + 3) >= 3) {
    uint32_t cut = be24(d + p + 3);
    if (cut < out.size()) out.resize(cut);
  }
  return PatchOutput{std::move(out), {}};
}

}  // namespace orvel::patch_detail
