/*
 * Looks for the signature "TMR SEGA" at three fixed offsets, then takes console, region and stored
 * checksum from the sixteen bytes there and sums the image to test that checksum. Without a
 * signature the record comes from no_header_info, still with size and CRC-32. A false checksum_ok
 * is no proof of a mismatch, as it also stays false when the size code has no range.
 */
#include "core/sms.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/checksum.h"
#include "core/text.h"

namespace orvel {

RomInfo sms_info(std::span<const uint8_t> data) {
  const size_t n = data.size();
  uint32_t crc = crc32(data);
  size_t h = 0;
  bool found = false;
  // The first match wins, and the size test here covers each later header read, up to h + 0x0F.
  for (size_t at : {size_t{0x7FF0}, size_t{0x3FF0}, size_t{0x1FF0}}) {
    if (n >= at + 0x10 && std::memcmp(data.data() + at, "TMR SEGA", 8) == 0) {
      h = at;
      found = true;
      break;
    }
  }
  if (!found) return no_header_info("Kein SMS-/GG-Header", n, crc);

  RomInfo r;
  r.size = n;
  r.crc32 = crc;
  // For example, 0x4C gives region 4 and size code 0xC, a range of 0x8000 bytes.
  uint8_t b = data[h + 0x0F];
  unsigned region = b >> 4, size_code = b & 0x0F;
  std::string_view console = "Master System / Game Gear", region_text = "Unbekannt";
  switch (region) {
    case 3:
      console = "Master System", region_text = "Japan";
      break;
    case 4:
      console = "Master System", region_text = "Export (USA/Europa)";
      break;
    case 5:
      console = "Game Gear", region_text = "Japan";
      break;
    case 6:
      console = "Game Gear", region_text = "Export";
      break;
    case 7:
      console = "Game Gear", region_text = "International";
      break;
    default:
      break;
  }
  r.region = std::string(region_text);
  uint16_t stored = static_cast<uint16_t>(data[h + 0x0A] | data[h + 0x0B] << 8);

  // Checksum range by size code; codes 3 to 9 are invalid.
  constexpr size_t ranges[16] = {0x40000, 0x80000, 0x100000, 0,      0,      0,       0,      0, 0,
                                 0,       0x2000,  0x4000,   0x8000, 0xC000, 0x10000, 0x20000};
  const size_t range = ranges[size_code];
  if (range != 0) {
    uint32_t sum = 0;
    // The header itself is not summed: with h = 0x7FF0, range 0x8000 ends at the header, while
    // 0x20000 resumes at 0x8000.
    for (size_t i = 0, end = std::min(h, range); i < end; ++i) sum += data[i];
    if (h + 16 < range && h + 16 < n)
      for (size_t i = h + 16, end = std::min(range, n); i < end; ++i) sum += data[i];
    r.checksum_ok = static_cast<uint16_t>(sum) == stored;
  }
  r.map_mode = fmt("{} · Prüfsumme {:04X}", console, stored);
  return r;
}

}  // namespace orvel
