/*
 * Fills a RomInfo from fixed offsets of a Nintendo DS header, with the CRC-32 taken over the whole
 * file. Region names are German where they differ, matching entries of the table in lang.cpp.
 */
#include "core/nds.h"

#include <string_view>

#include "core/checksum.h"
#include "core/detect.h"
#include "core/text.h"

namespace orvel {
namespace {

std::string_view nds_region(char c) {
  switch (c) {
    case 'C':
      return "China";
    case 'D':
      return "Deutschland";
    case 'E':
      return "USA";
    case 'F':
      return "Frankreich";
    case 'I':
      return "Italien";
    case 'J':
      return "Japan";
    case 'K':
      return "Korea";
    case 'O':
      return "International";
    case 'P':
      return "Europa";
    case 'S':
      return "Spanien";
    case 'U':
      return "Australien";
    default:
      return "Unbekannt";
  }
}

}  // namespace

RomInfo nds_info(std::span<const uint8_t> data) {
  uint32_t crc = crc32(data);
  // 0x160 is one past the stored header checksum, so every fixed offset below is in range.
  if (data.size() < 0x160) return no_header_info("Kein DS-Header", data.size(), crc);
  RomInfo r;
  r.size = data.size();
  r.crc32 = crc;
  r.internal_title = printable_ascii(data.first(12), 12);
  std::string code = printable_ascii(data.subspan(0x0C, 4), 4);
  // The region is the fourth character of the code; the length test covers a code that came back
  // shorter.
  r.region = std::string(code.size() >= 4 ? nds_region(code[3]) : "Unbekannt");
  uint8_t unit = data[0x12];
  std::string_view unit_text = unit == 2 ? "NDS/DSi" : unit == 3 ? "DSi" : "NDS";
  r.map_mode = fmt("{} · Code {} · v{}", unit_text, code, data[0x1E]);
  // The checksum covers the 0x15E bytes before it and is stored low byte first: 34 12 reads as
  // 0x1234.
  r.checksum_ok =
      crc16_modbus(data.first(0x15E)) == static_cast<uint16_t>(data[0x15E] | data[0x15F] << 8);
  return r;
}

}  // namespace orvel
