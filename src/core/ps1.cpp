/*
 * Finds the serial of a PlayStation disc image and the disc id of a PSP image, and derives a
 * region from each. Both analysers first fill in size, CRC-32 and a general map_mode, so an early
 * return still gives a usable result. They then search the window disc_window takes from the
 * image, and set title, detailed map_mode and region together once an identifier is accepted.
 */
#include "core/ps1.h"

#include <cstring>
#include <string_view>

#include "core/checksum.h"
#include "core/detect.h"
#include "core/text.h"

namespace orvel {
namespace {

bool is_upper(uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(uint8_t c) { return c >= 'a' && c <= 'z'; }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// Compares exactly, so the prefix must already be upper-case; ps1_info converts it first.
std::string_view ps1_region(std::string_view prefix) {
  for (std::string_view p : {"SCUS", "SLUS"})
    if (prefix == p) return "USA";
  for (std::string_view p : {"SCES", "SLES", "SCED"})
    if (prefix == p) return "Europa";
  for (std::string_view p : {"SCPS", "SLPS", "SLPM", "SIPS", "SCAJ", "PAPX", "PCPX", "ESPM"})
    if (prefix == p) return "Japan";
  return "Unbekannt";
}

std::string_view psp_region(char c) {
  switch (c) {
    case 'A':
      return "Asien";
    case 'C':
      return "China";
    case 'E':
      return "Europa";
    case 'H':
      return "Hongkong";
    case 'J':
      return "Japan";
    case 'K':
      return "Korea";
    case 'U':
      return "USA";
    default:
      return "Unbekannt";
  }
}

// Accepts UC, UL or NP, then two capitals and five digits, such as "ULUS12345". Reads up to p[8],
// so nine bytes must be readable.
bool is_disc_id(const uint8_t* p) {
  if (!((p[0] == 'U' && (p[1] == 'C' || p[1] == 'L')) || (p[0] == 'N' && p[1] == 'P')))
    return false;
  if (!is_upper(p[2]) || !is_upper(p[3])) return false;
  for (int i = 4; i < 9; ++i)
    if (!is_digit(p[i])) return false;
  return true;
}

}  // namespace

RomInfo ps1_info(std::span<const uint8_t> data) {
  RomInfo r;
  r.size = data.size();
  r.crc32 = crc32(data);
  r.map_mode = "PlayStation-Disc";
  if (data.size() < 6) return r;
  auto window = disc_window(data);
  size_t at = find_marker(window, "cdrom:");
  if (at == std::string_view::npos) return r;

  std::string collected;
  size_t i = at + 6;
  // Looks at no more than 32 bytes behind the marker, skips separators and stops at other
  // punctuation: "\SLUS_012.34;1" collects "SLUS01234", shown as "SLUS-01234".
  for (size_t end = std::min(window.size(), i + 32); i < end; ++i) {
    uint8_t c = window[i];
    if (c == '-' || c == '.' || c == '/' || c == '\\' || c == '_') continue;
    if (!is_upper(c) && !is_lower(c) && !is_digit(c)) break;
    collected += static_cast<char>(c);
  }
  if (collected.size() < 8) return r;
  std::string prefix = collected.substr(0, 4);
  for (char& c : prefix) {
    auto u = static_cast<uint8_t>(c);
    if (!is_upper(u) && !is_lower(u)) return r;
    if (is_lower(u)) c = static_cast<char>(u - 32);
  }
  std::string serial = fmt("{}-{}", prefix, collected.substr(4));
  r.internal_title = serial;
  r.map_mode = fmt("PlayStation-Disc · Serial {}", serial);
  r.region = std::string(ps1_region(prefix));
  return r;
}

RomInfo psp_info(std::span<const uint8_t> data) {
  RomInfo r;
  r.size = data.size();
  r.crc32 = crc32(data);
  r.map_mode = "PSP-UMD";
  if (data.size() < 9) return r;
  auto window = disc_window(data);
  const uint8_t* base = window.data();
  const size_t last = window.size() - 9;  // window holds at least 9 bytes here
  // Next 'U' and next 'N' at or after `from`, no later than `last`; npos when none.
  auto next_of = [&](uint8_t c, size_t from) -> size_t {
    if (from > last) return std::string_view::npos;
    const void* hit = std::memchr(base + from, c, last + 1 - from);
    return hit ? static_cast<size_t>(static_cast<const uint8_t*>(hit) - base)
               : std::string_view::npos;
  };
  // One cursor per possible first letter; each is searched again only after its own hit was
  // rejected. npos is the largest size_t, so std::min picks the live cursor when the other has run
  // out.
  size_t next_u = next_of('U', 0), next_n = next_of('N', 0);
  while (next_u != std::string_view::npos || next_n != std::string_view::npos) {
    size_t p = std::min(next_u, next_n);
    if (is_disc_id(base + p)) {
      std::string id(reinterpret_cast<const char*>(base + p), 9);
      r.internal_title = id;
      r.map_mode = fmt("PSP-UMD · Disc-ID {}", id);
      r.region = std::string(psp_region(id[2]));
      return r;
    }
    if (p == next_u) next_u = next_of('U', p + 1);
    if (p == next_n) next_n = next_of('N', p + 1);
  }
  return r;
}

}  // namespace orvel
