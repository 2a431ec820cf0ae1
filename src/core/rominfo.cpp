/*
 * Turns the raw bytes of a ROM or disc image into a RomInfo with size, CRC-32, title, region,
 * mapping text and checksum state. rom_info picks the analyser by system; the SNES, N64, NES, Game
 * Boy and GBA ones are here and share the text helpers above them. Each checks the length before
 * it reads header fields, and an image without a usable header still gets its size and CRC. Texts
 * are stored in German, whatever language is running.
 */
#include "core/rominfo.h"

#include <array>
#include <string_view>

#include "core/checksum.h"
#include "core/detect.h"
#include "core/megadrive.h"
#include "core/nds.h"
#include "core/ps1.h"
#include "core/sms.h"
#include "core/text.h"
#include "core/unicode.h"

namespace orvel {
namespace {

bool printable(uint8_t b) { return b >= 0x20 && b <= 0x7E; }

std::string trim_blanks(std::string s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// Does no bounds check: the caller must make sure that at + 1 lies inside the span.
uint16_t u16le(std::span<const uint8_t> d, size_t at) {
  return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}

// Bytes up to the first 0x00 (at most the span), unprintable ones as blanks, trimmed.
std::string title_until_nul(std::span<const uint8_t> bytes) {
  std::string s;
  for (uint8_t b : bytes) {
    if (b == 0) break;
    s += printable(b) ? static_cast<char>(b) : ' ';
  }
  return trim_blanks(std::move(s));
}

// Up to 64 KiB at a time through a converting buffer, so no copy of the image is made.
uint32_t n64_crc(N64ByteOrder order, std::span<const uint8_t> data) {
  // Big-endian data is hashed directly, and so is data of unknown order, for which there is no
  // conversion to choose.
  if (order != N64ByteOrder::ByteSwapped && order != N64ByteOrder::LittleEndian) return crc32(data);
  std::array<uint8_t, 65536> buf;
  uint32_t crc = 0;
  // The buffer size is a multiple of four, so no swapped pair or word straddles two pieces. The
  // CRC is carried from piece to piece, which gives the value of one pass over the converted
  // image.
  for (size_t at = 0; at < data.size(); at += buf.size()) {
    auto part = data.subspan(at, std::min(buf.size(), data.size() - at));
    n64_convert(order, part, buf.data());
    crc = crc32(std::span(buf.data(), part.size()), crc);
  }
  return crc;
}

// Indexed by the region byte of the SNES header, so the order matters; snes_info tests for values
// below 18 before it looks here.
constexpr std::string_view SNES_REGIONS[18] = {
    "Japan",      "USA / Kanada", "Europa",     "Schweden / Skandinavien",
    "Finnland",   "Dänemark",     "Frankreich", "Niederlande",
    "Spanien",    "Deutschland",  "Italien",    "China / Hongkong",
    "Indonesien", "Korea",        "Global",     "Kanada",
    "Brasilien",  "Australien"};

std::string n64_region(uint8_t c) {
  switch (c) {
    case 0x00:
      return "Unbekannt";
    case 'A':
      return "Asien (NTSC)";
    case 'B':
      return "Brasilien";
    case 'C':
      return "China";
    case 'D':
      return "Deutschland";
    case 'E':
      return "USA";
    case 'F':
      return "Frankreich";
    case 'G':
      return "Gateway 64 (NTSC)";
    case 'H':
      return "Niederlande";
    case 'I':
      return "Italien";
    case 'J':
      return "Japan";
    case 'K':
      return "Korea";
    case 'L':
      return "Gateway 64 (PAL)";
    case 'N':
      return "Kanada";
    case 'P':
    case 'X':
    case 'Y':
      return "Europa";
    case 'S':
      return "Spanien";
    case 'U':
      return "Australien";
    case 'W':
      return "Skandinavien";
    default:
      return fmt("Unbekannt (0x{:02X})", c);
  }
}

std::string gba_region(uint8_t c) {
  switch (c) {
    case 0x00:
      return "Unbekannt";
    case 'D':
      return "Deutschland";
    case 'E':
      return "USA";
    case 'F':
      return "Frankreich";
    case 'H':
      return "Niederlande";
    case 'I':
      return "Italien";
    case 'J':
      return "Japan";
    case 'K':
      return "Korea";
    case 'P':
    case 'X':
    case 'Y':
    case 'Z':
      return "Europa";
    case 'S':
      return "Spanien";
    case 'U':
      return "Australien";
    default: {
      // The byte shown as the character of the same code point (Latin-1).
      std::string ch;
      append_utf8(ch, static_cast<char32_t>(c));
      return fmt("Unbekannt ('{}')", ch);
    }
  }
}

}  // namespace

// The message travels in map_mode, the field that otherwise holds the mapping text.
RomInfo no_header_info(std::string message, uint64_t size, uint32_t crc) {
  RomInfo r;
  r.map_mode = std::move(message);
  r.size = size;
  r.crc32 = crc;
  return r;
}

std::string printable_ascii(std::span<const uint8_t> bytes, size_t n) {
  std::string s;
  for (size_t i = 0; i < bytes.size() && i < n; ++i) {
    if (bytes[i] == 0) break;
    // Unprintable bytes are dropped here, whereas title_until_nul and snes_header_title turn them
    // into blanks.
    if (printable(bytes[i])) s += static_cast<char>(bytes[i]);
  }
  return trim_blanks(std::move(s));
}

// Unlike title_until_nul this does not stop at 0x00: text behind a zero byte is kept, with a blank
// in its place.
std::string snes_header_title(std::span<const uint8_t> bytes) {
  std::string s;
  for (uint8_t b : bytes) s += printable(b) ? static_cast<char>(b) : ' ';
  return trim_blanks(std::move(s));
}

std::string n64_header_title(std::span<const uint8_t> bytes) { return snes_header_title(bytes); }

std::string header_text_collapsed(std::span<const uint8_t> bytes) {
  std::string s;
  bool blank = false;
  for (uint8_t b : bytes) {
    if (!printable(b) || b == ' ') {
      blank = true;
      continue;
    }
    // A pending blank is written only ahead of the next visible character, so runs shrink to one
    // and leading or trailing blanks vanish.
    if (blank && !s.empty()) s += ' ';
    blank = false;
    s += static_cast<char>(b);
  }
  return s;
}

// Blanks count as printable, so a short title padded with blanks to 21 bytes passes, while one
// padded with zeros needs 14 characters of its own.
bool title_plausible(std::span<const uint8_t> bytes) {
  size_t count = 0;
  for (uint8_t b : bytes) count += printable(b);
  return count >= 14;
}

RomInfo snes_info(std::span<const uint8_t> data) {
  RomInfo r;
  r.size = data.size();
  // A copier header shows as 512 bytes beyond a multiple of 1024, e.g. 524800 = 512 × 1024 + 512.
  // The CRC and all header offsets then refer to the body behind it, while size stays that of the
  // whole file.
  r.has_copier_header = data.size() >= 512 && data.size() % 1024 == 512;
  auto body = r.has_copier_header ? data.subspan(512) : data;
  r.crc32 = crc32(body);

  struct Candidate {
    size_t base;
    uint8_t nibble;
  };
  // The header can sit at one of three offsets, each with the low map-mode nibble expected there.
  // A matching checksum pair scores 4, more than nibble (2) and title (1) together.
  constexpr Candidate candidates[] = {{0x7FC0, 0}, {0xFFC0, 1}, {0x40FFC0, 5}};
  int best_score = 0;
  size_t base = 0;
  for (const auto& c : candidates) {
    // Skips offsets the image is too short for; this check also covers the reads after the loop,
    // since base is then a candidate that passed it.
    if (c.base + 32 > body.size()) continue;
    uint16_t ck = u16le(body, c.base + 0x1E), cpl = u16le(body, c.base + 0x1C);
    int score = 0;
    if (ck != 0 && (ck ^ cpl) == 0xFFFF) score += 4;
    if ((body[c.base + 0x15] & 0x0F) == c.nibble) score += 2;
    if (title_plausible(body.subspan(c.base, 21))) score += 1;
    // Strictly greater, so on a tie the earlier offset stays.
    if (score > best_score) {
      best_score = score;
      base = c.base;
    }
  }
  if (best_score == 0) {
    r.map_mode = "Unbekannt";
    return r;
  }
  r.internal_title = snes_header_title(body.subspan(base, 21));
  uint8_t region = body[base + 0x19];
  r.region = region < 18 ? std::string(SNES_REGIONS[region]) : fmt("Unbekannt (0x{:02X})", region);
  uint8_t m = body[base + 0x15];
  // The low three bits of the map mode choose the name and bit 0x10 marks FastROM: 0x31 gives
  // "HiROM (FastROM)". Values without a name are shown in hex.
  std::string_view names[8] = {"LoROM", "HiROM", "LoROM (ExLoROM / S-DD1)", "SA-1", {}, "ExHiROM",
                               {},      {}};
  std::string_view name = names[m & 7];
  if (name.empty())
    r.map_mode = fmt("0x{:02X}", m);
  else
    r.map_mode = (m & 0x10) ? fmt("{} (FastROM)", name) : std::string(name);
  uint16_t ck = u16le(body, base + 0x1E), cpl = u16le(body, base + 0x1C);
  // The two words must be complements, as 0x1234 and 0xEDCB are. Only this relation is tested; no
  // sum over the image is computed.
  r.checksum_ok = ck != 0 && (ck ^ cpl) == 0xFFFF;
  return r;
}

RomInfo n64_info(std::span<const uint8_t> data) {
  RomInfo r;
  N64ByteOrder order = n64_byte_order(data);
  r.size = data.size();
  r.crc32 = n64_crc(order, data);
  constexpr std::string_view texts[] = {"z64 (Big-Endian)", "v64 (Byte-Swapped)",
                                        "n64 (Little-Endian)", "unbekannt"};
  // The texts must stay in the order of the N64ByteOrder enumerators, whose value is the index.
  r.map_mode = std::string(texts[static_cast<size_t>(order)]);
  if (data.size() < 0x40) return r;
  std::array<uint8_t, 0x40> head;
  // Converting the first 64 bytes to big-endian lets the fixed offsets below hold for every
  // recognised byte order.
  n64_convert(order, data.first(0x40), head.data());
  r.internal_title = n64_header_title(std::span(head).subspan(0x20, 20));
  r.region = n64_region(head[0x3E]);
  auto word_nonzero = [&](size_t at) {
    return head[at] | head[at + 1] | head[at + 2] | head[at + 3];
  };
  // Means only that both checksum words are nonzero; they are not recomputed.
  r.checksum_ok = word_nonzero(0x10) && word_nonzero(0x14);
  return r;
}

RomInfo nes_info(std::span<const uint8_t> data) {
  bool header =
      data.size() >= 16 && data[0] == 'N' && data[1] == 'E' && data[2] == 'S' && data[3] == 0x1A;
  if (!header) return no_header_info("Kein iNES-Header", data.size(), crc32(data));
  RomInfo r;
  r.size = data.size();
  // The 16 header bytes are left out of the CRC, so it depends on the ROM contents alone; size
  // still includes them.
  r.crc32 = crc32(data.subspan(16));
  uint8_t b4 = data[4], b5 = data[5], b6 = data[6], b7 = data[7], b9 = data[9], b10 = data[10];
  std::string_view format = (b7 & 0x0C) == 0x08 ? "NES 2.0" : "iNES";
  // Byte 6 holds the low nibble of the mapper number and byte 7 the high one: 0x41 and 0x10 give 4
  // | 0x10 = 20.
  unsigned mapper = (b6 >> 4) | (b7 & 0xF0);
  r.map_mode = fmt("{} · Mapper {} · {}×16K PRG · {}×8K CHR", format, mapper, b4, b5);
  switch (b10 & 3) {
    case 0:
      r.region = (b9 & 1) ? "PAL (Europa)" : "NTSC";
      break;
    case 2:
      r.region = "PAL (Europa)";
      break;
    default:
      r.region = "NTSC / PAL";
      break;
  }
  return r;
}

RomInfo gb_info(std::span<const uint8_t> data) {
  uint32_t crc = crc32(data);
  if (data.size() < 0x150) return no_header_info("Zu klein für GB-Header", data.size(), crc);
  RomInfo r;
  r.size = data.size();
  r.crc32 = crc;
  uint8_t cgb = data[0x143];
  std::string_view unit = cgb == 0x80   ? "Game Boy Color"
                          : cgb == 0xC0 ? "Game Boy Color (nur GBC)"
                                        : "Game Boy";
  // Fifteen bytes end just before 0x143, the colour flag read above, which must not leak into the
  // title.
  r.internal_title = title_until_nul(data.subspan(0x134, 15));
  r.region = data[0x14A] == 0 ? "Japan" : "USA / Europa";
  uint8_t t = data[0x147];
  std::string_view mapper = t == 0x00                ? "ROM"
                            : t >= 0x01 && t <= 0x03 ? "MBC1"
                            : t >= 0x05 && t <= 0x06 ? "MBC2"
                            : t >= 0x0F && t <= 0x13 ? "MBC3"
                            : t >= 0x19 && t <= 0x1E ? "MBC5"
                            : t == 0x20              ? "MBC6"
                            : t == 0x22              ? "MBC7"
                                                     : "Sonstiger Mapper";
  r.map_mode = fmt("{} · {}", unit, mapper);
  if (data[0x146] == 0x03) r.map_mode += " · SGB";
  unsigned sum = 0;
  // The header check subtracts each of these 25 bytes and a further 1 per byte from zero. 0xE7 is
  // -25 in eight bits, so 0xE7 - sum gives the same; the cast drops the higher bits.
  for (size_t i = 0x134; i <= 0x14C; ++i) sum += data[i];
  r.checksum_ok = static_cast<uint8_t>(0xE7 - sum) == data[0x14D];
  return r;
}

RomInfo gba_info(std::span<const uint8_t> data) {
  uint32_t crc = crc32(data);
  if (data.size() < 0xC0) return no_header_info("Zu klein für GBA-Header", data.size(), crc);
  RomInfo r;
  r.size = data.size();
  r.crc32 = crc;
  r.internal_title = title_until_nul(data.subspan(0xA0, 12));
  r.map_mode = fmt("Game Boy Advance · Code {}", snes_header_title(data.subspan(0xAC, 4)));
  // The region letter is the fourth character of the game code at 0xAC.
  r.region = gba_region(data[0xAF]);
  unsigned sum = 0;
  // Same formula as for the Game Boy, but 0xE7 is a fixed part of the GBA rule here and not the
  // byte count, as the range holds 29 bytes.
  for (size_t i = 0xA0; i <= 0xBC; ++i) sum += data[i];
  r.checksum_ok = static_cast<uint8_t>(0xE7 - sum) == data[0xBD];
  return r;
}

RomInfo rom_info(System system, std::span<const uint8_t> data) {
  switch (system) {
    case System::Snes:
      return snes_info(data);
    case System::N64:
      return n64_info(data);
    case System::Nes:
      return nes_info(data);
    case System::Gb:
      return gb_info(data);
    case System::Gba:
      return gba_info(data);
    case System::Md:
      return md_info(data);
    case System::Sms:
      return sms_info(data);
    case System::Nds:
      return nds_info(data);
    case System::Ps1:
      return ps1_info(data);
    case System::Psp:
      return psp_info(data);
  }
  // Reached only by a value that matches no case; without a default label, compilers can warn
  // about an enumerator left out.
  return no_header_info("Unbekannt", data.size(), crc32(data));
}

}  // namespace orvel
