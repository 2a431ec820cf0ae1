#include "core/checksum.h"

#include <libdeflate.h>

#include "core/crc32_fold.h"

namespace orvel {

uint32_t crc32(std::span<const uint8_t> data, uint32_t crc) {
  // Large images (disc images run to GBs) take the 512-bit folding kernel where the CPU has
  // it: near memory speed, about 1.4 times libdeflate's. The tail goes to libdeflate.
  if (data.size() >= 1024 && detail::crc32_fold_available()) {
    size_t bulk = data.size() & ~size_t{63};
    crc = ~detail::crc32_fold(data.data(), bulk, ~crc);
    data = data.subspan(bulk);
  }
  return libdeflate_crc32(crc, data.data(), data.size());
}

uint32_t adler32(std::span<const uint8_t> data, uint32_t adler) {
  return libdeflate_adler32(adler, data.data(), data.size());
}

}  // namespace orvel
