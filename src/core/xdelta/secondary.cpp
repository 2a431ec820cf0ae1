// Secondary decompression of a window section: the decoded size as a varint, then the DJW
// or LZMA payload.
#include <algorithm>

#include "core/xdelta/vcdiff.h"

namespace orvel::xdelta {

uint64_t section_limit(int kind, uint64_t w) {
  // The factor is the worst case per target byte: a window of 100 bytes allows 100 data, 1100
  // instruction and 1000 address bytes.
  const uint64_t per_byte = kind == 0 ? 1 : kind == 1 ? 11 : 10;
  return std::min(MAX_WINDOW, w * per_byte);  // w is at most MAX_WINDOW: no overflow
}

XResult<std::vector<uint8_t>> alloc_secondary_output(uint64_t size) {
  try {
    std::vector<uint8_t> out;
    // Only capacity is set aside; the vector comes back empty, so callers append to it.
    out.reserve(size);
    return out;
  } catch (const std::exception&) {
    return xdelta_out_of_memory();
  }
}

XResult<Section> decode_secondary(std::span<const uint8_t> section, bool compressed,
                                  uint8_t compressor, SecondaryState& state, int kind,
                                  uint64_t limit) {
  // The result views the patch itself here and owns nothing, so the patch must outlive it.
  if (!compressed) return Section{{}, section};
  Reader r(section);
  auto size = read_vcdiff_varint(r);
  if (!size) return std::unexpected(size.error());
  // A compressed section that claims to decode to nothing is refused as well.
  if (*size == 0 || *size > MAX_WINDOW || *size > limit)
    return corrupt("Sekundärgröße unplausibel");
  std::span<const uint8_t> payload(r.pos, r.left());
  XResult<std::vector<uint8_t>> out;
  if (compressor == 1)
    out = decode_djw(payload, *size);
  else if (compressor == 2)
    out = decode_lzma(payload, *size, state.lzma[kind], state.stream_bytes[kind]);
  else
    return unsupported("Sekundäre Kompression nicht unterstützt.");
  if (!out) return std::unexpected(out.error());
  if (out->size() != *size) return corrupt("Sekundär-Ausgabe falsche Größe");
  Section s;
  s.owned = std::move(*out);
  // The view points into the heap buffer of `owned`. Moving the Section hands that buffer over and
  // keeps the view valid; a copy would still view the original's buffer.
  s.bytes = s.owned;
  return s;
}

}  // namespace orvel::xdelta
