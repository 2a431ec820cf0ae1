/*
 * Tests the records that rom_info builds for SNES, N64, NES, Game Boy and GBA images, plus the
 * helpers that turn raw header bytes into text. The analysis tests fill a buffer, write the header
 * bytes they need, call rom_info and compare fields of the result with fixed values. Several steps
 * reuse the buffer left by the step before, so their order matters. A last sweep runs every system
 * over constant filler of many lengths and asks only for a complete record.
 */
#include "core/rominfo.h"

#include <gtest/gtest.h>

#include "core/checksum.h"
#include "rom_fixtures.h"

namespace orvel {
namespace {

using test::Bytes;
using test::poke;
using test::poke_u16le;
using test::zeros;

uint32_t crc_of(const Bytes& b, size_t from = 0) { return crc32(std::span(b).subspan(from)); }

// A SNES header at `base`: title, map byte, region byte, and a valid checksum pair if asked.
void snes_header(Bytes& b, size_t base, std::string_view title, uint8_t map, uint8_t region,
                 bool pair) {
  // The title is copied without padding or terminator, so a short one leaves the buffer's old
  // bytes in the rest of the field.
  poke(b, base, title);
  b[base + 0x15] = map;
  b[base + 0x19] = region;
  if (pair) {
    // Complement first, then checksum: 0x1234 ^ 0xFFFF is 0xEDCB. The value is not the sum of the
    // image, so checksum_ok for SNES rests on the two words agreeing.
    poke_u16le(b, base + 0x1C, 0x1234 ^ 0xFFFF);
    poke_u16le(b, base + 0x1E, 0x1234);
  }
}

TEST(SnesInfo, CopierHeaderAndCrc) {
  // 1 MiB plus 512 bytes: the remainder of 512 modulo 1024 marks a copier header. The reported
  // size still counts that header, while the CRC starts behind it.
  Bytes b = zeros(1049088);
  for (size_t i = 0; i < 512; ++i) b[i] = 0xEE;
  snes_header(b, 512 + 0x7FC0, "SUPER MARIOWORLD     ", 0x20, 1, true);
  RomInfo r = rom_info(System::Snes, b);
  EXPECT_TRUE(r.has_copier_header);
  EXPECT_EQ(r.size, 1049088u);
  EXPECT_EQ(r.crc32, crc_of(b, 512));
  EXPECT_EQ(r.internal_title, "SUPER MARIOWORLD");
  EXPECT_EQ(r.map_mode, "LoROM");
  EXPECT_EQ(r.region, "USA / Kanada");
  EXPECT_TRUE(r.checksum_ok);

  // All 512 bytes are copier header, so nothing is left to analyse and the CRC is that of an empty
  // range, 0.
  RomInfo tiny = rom_info(System::Snes, zeros(512));
  EXPECT_TRUE(tiny.has_copier_header);
  EXPECT_EQ(tiny.map_mode, "Unbekannt");
  EXPECT_EQ(tiny.region, "Unbekannt");
  EXPECT_EQ(tiny.crc32, 0u);
  EXPECT_FALSE(tiny.checksum_ok);

  // 1024-aligned: no copier header, the CRC covers everything.
  Bytes plain = zeros(0x10000, 0x11);
  RomInfo p = rom_info(System::Snes, plain);
  EXPECT_FALSE(p.has_copier_header);
  EXPECT_EQ(p.crc32, crc_of(plain));
}

TEST(SnesInfo, CandidateScoring) {
  // LoROM: mode nibble + plausible title = 3; HiROM: checksum pair only = 4.
  Bytes b = zeros(0x10000);
  snes_header(b, 0x7FC0, "LOROM TITLE HERE     ", 0x20, 0, false);
  snes_header(b, 0xFFC0, "", 0x30, 2, true);  // nibble 0 is not HiROM's, no title
  RomInfo r = rom_info(System::Snes, b);
  // Region 2 shows that the header at 0xFFC0 won, 4 to 3. The map text follows the map byte, not
  // the offset: 0x30 has low nibble 0 for LoROM and bit 0x10 for FastROM.
  EXPECT_EQ(r.region, "Europa");
  EXPECT_EQ(r.map_mode, "LoROM (FastROM)");
  EXPECT_TRUE(r.checksum_ok);

  // Both score 3: the earlier (LoROM) stays.
  Bytes tie = zeros(0x10000);
  snes_header(tie, 0x7FC0, "LOROM TITLE HERE     ", 0x20, 9, false);
  snes_header(tie, 0xFFC0, "HIROM TITLE HERE     ", 0x21, 0, false);
  RomInfo t = rom_info(System::Snes, tie);
  EXPECT_EQ(t.internal_title, "LOROM TITLE HERE");
  EXPECT_EQ(t.region, "Deutschland");
  EXPECT_FALSE(t.checksum_ok);

  // ExHiROM at 0x40FFC0 beats weaker ones.
  Bytes ex = zeros(0x410000);
  // The image ends 64 bytes after this header starts, just enough to hold it. Region 0x12 has no
  // name, so the text carries the raw byte.
  snes_header(ex, 0x40FFC0, "EXHIROM GAME         ", 0x35, 0x12, true);
  RomInfo e = rom_info(System::Snes, ex);
  EXPECT_EQ(e.map_mode, "ExHiROM (FastROM)");
  EXPECT_EQ(e.region, "Unbekannt (0x12)");
  EXPECT_EQ(e.internal_title, "EXHIROM GAME");
}

TEST(SnesInfo, MapModeTexts) {
  struct Case {
    uint8_t map;
    const char* want;
  } cases[] = {{0x20, "LoROM"},
               {0x21, "HiROM"},
               {0x31, "HiROM (FastROM)"},
               {0x22, "LoROM (ExLoROM / S-DD1)"},
               {0x23, "SA-1"},
               {0x30, "LoROM (FastROM)"},
               {0x35, "ExHiROM (FastROM)"},
               {0x34, "0x34"},
               {0x36, "0x36"},
               {0x27, "0x27"}};
  for (const auto& c : cases) {
    // 32 KiB has room for the header at 0x7FC0 but not for the one at 0xFFC0. The valid pair lets
    // it score even when the map nibble does not fit LoROM.
    Bytes b = zeros(0x8000);
    snes_header(b, 0x7FC0, "TITLE", c.map, 0, true);
    EXPECT_EQ(rom_info(System::Snes, b).map_mode, c.want) << int(c.map);
  }
  // A zero checksum with complement 0xFFFF is no valid pair (and scores nothing).
  Bytes b = zeros(0x8000);
  // The checksum word stays 0, and 0 ^ 0xFFFF equals this complement, so an XOR test alone would
  // accept the pair.
  poke_u16le(b, 0x7FC0 + 0x1C, 0xFFFF);
  b[0x7FC0 + 0x15] = 0x01;  // wrong nibble for LoROM
  RomInfo r = rom_info(System::Snes, b);
  EXPECT_FALSE(r.checksum_ok);
  EXPECT_EQ(r.map_mode, "Unbekannt");
}

TEST(N64Info, HeaderFields) {
  Bytes b = zeros(0x1000);
  poke(b, 0, {0x80, 0x37, 0x12, 0x40});
  // The words at 0x10 and 0x14 become 1 and 0x01000000. Both are nonzero here; clearing byte 0x14
  // further down makes the second one 0 and turns checksum_ok false.
  poke(b, 0x10, {0, 0, 0, 1});
  poke(b, 0x14, {1, 0, 0, 0});
  poke(b, 0x20, "SUPER MARIO 64      ");
  b[0x3E] = 'E';
  RomInfo r = rom_info(System::N64, b);
  EXPECT_EQ(r.internal_title, "SUPER MARIO 64");
  EXPECT_EQ(r.region, "USA");
  EXPECT_EQ(r.map_mode, "z64 (Big-Endian)");
  EXPECT_TRUE(r.checksum_ok);
  EXPECT_EQ(r.crc32, crc_of(b));

  // The same image byte-swapped reads the same, except the order text.
  Bytes swapped = b;
  // 80 37 12 40 becomes 37 80 40 12. The CRC still matches because it is taken over the bytes in
  // big-endian order.
  for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  RomInfo s = rom_info(System::N64, swapped);
  EXPECT_EQ(s.map_mode, "v64 (Byte-Swapped)");
  EXPECT_EQ(s.internal_title, r.internal_title);
  EXPECT_EQ(s.crc32, r.crc32);
  Bytes little = b;
  for (size_t i = 0; i + 3 < little.size(); i += 4) {
    std::swap(little[i], little[i + 3]);
    std::swap(little[i + 1], little[i + 2]);
  }
  RomInfo l = rom_info(System::N64, little);
  EXPECT_EQ(l.map_mode, "n64 (Little-Endian)");
  EXPECT_EQ(l.region, "USA");
  EXPECT_EQ(l.crc32, r.crc32);

  b[0x14] = 0;
  EXPECT_FALSE(rom_info(System::N64, b).checksum_ok);

  // One byte short of the 64-byte header: title and region are not read, but the first four bytes
  // still give the byte order. Three bytes cannot do even that.
  Bytes b63(b.begin(), b.begin() + 63);
  RomInfo s63 = rom_info(System::N64, b63);
  EXPECT_EQ(s63.internal_title, "");
  EXPECT_EQ(s63.region, "Unbekannt");
  EXPECT_EQ(s63.map_mode, "z64 (Big-Endian)");
  EXPECT_EQ(rom_info(System::N64, Bytes{1, 2, 3}).map_mode, "unbekannt");

  struct Region {
    uint8_t code;
    const char* want;
  } regions[] = {{0, "Unbekannt"},          {'A', "Asien (NTSC)"},     {'G', "Gateway 64 (NTSC)"},
                 {'L', "Gateway 64 (PAL)"}, {'X', "Europa"},           {'W', "Skandinavien"},
                 {'N', "Kanada"},           {'Z', "Unbekannt (0x5A)"}, {0xFF, "Unbekannt (0xFF)"}};
  for (const auto& c : regions) {
    b[0x3E] = c.code;
    EXPECT_EQ(rom_info(System::N64, b).region, c.want) << int(c.code);
  }
}

TEST(NesInfo, InesHeader) {
  Bytes b = zeros(16 + 0x8000, 0x5A);
  // The mapper number joins the high nibbles of bytes 6 and 7, here 4 and 0. The bank counts come
  // from bytes 4 and 5, not from the length: 16 PRG banks would need 256 KiB, and the buffer holds
  // 32.
  poke(b, 0, {'N', 'E', 'S', 0x1A, 16, 16, 0x40, 0x00, 0, 0, 0, 0, 0, 0, 0, 0});
  RomInfo r = rom_info(System::Nes, b);
  EXPECT_EQ(r.map_mode, "iNES · Mapper 4 · 16×16K PRG · 16×8K CHR");
  EXPECT_EQ(r.crc32, crc_of(b, 16));
  EXPECT_EQ(r.size, b.size());
  EXPECT_EQ(r.region, "NTSC");
  EXPECT_FALSE(r.checksum_ok);
  EXPECT_EQ(r.internal_title, "");

  poke(b, 4, {2, 1, 0x00, 0x08});
  EXPECT_EQ(rom_info(System::Nes, b).map_mode, "NES 2.0 · Mapper 0 · 2×16K PRG · 1×8K CHR");
  // Byte 6 gives the low nibble and byte 7 the high one: 0x0F | 0xF0 = 255. Bits 2 and 3 of byte 7
  // are clear, unlike in 0x08 above, so this is not NES 2.0.
  poke(b, 4, {1, 1, 0xF0, 0xF0});
  EXPECT_EQ(rom_info(System::Nes, b).map_mode, "iNES · Mapper 255 · 1×16K PRG · 1×8K CHR");

  struct Region {
    uint8_t b9, b10;
    const char* want;
  } regions[] = {{0, 0, "NTSC"},       {1, 0, "PAL (Europa)"}, {0, 2, "PAL (Europa)"},
                 {1, 1, "NTSC / PAL"}, {0, 3, "NTSC / PAL"},   {1, 6, "PAL (Europa)"}};
  // The low two bits of byte 10 outrank byte 9: {1, 1} gives both regions, and 6 & 3 = 2 gives
  // PAL. When they are 0, byte 9 decides.
  for (const auto& c : regions) {
    b[9] = c.b9;
    b[10] = c.b10;
    EXPECT_EQ(rom_info(System::Nes, b).region, c.want) << int(c.b9) << "/" << int(c.b10);
  }

  Bytes raw = zeros(100, 7);
  RomInfo n = rom_info(System::Nes, raw);
  EXPECT_EQ(n.map_mode, "Kein iNES-Header");
  EXPECT_EQ(n.crc32, crc_of(raw));
  EXPECT_EQ(n.region, "Unbekannt");
}

// A 32 KiB image with the start of the logo at 0x104 and a title. The header checksum stays 0
// until gb_fix_checksum is called.
Bytes gb_image() {
  Bytes b = zeros(0x8000);
  poke(b, 0x104, {0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B});
  poke(b, 0x134, "TETRIS");
  return b;
}

// Subtracts each byte of 0x134..0x14C and 1 more per byte, modulo 256; for the plain TETRIS image
// the result is 0x0C. Call it after the last change to that range, or the stored value goes stale.
void gb_fix_checksum(Bytes& b) {
  uint8_t x = 0;
  for (size_t i = 0x134; i <= 0x14C; ++i) x = static_cast<uint8_t>(x - b[i] - 1);
  b[0x14D] = x;
}

TEST(GbInfo, HeaderFields) {
  Bytes b = gb_image();
  gb_fix_checksum(b);
  RomInfo r = rom_info(System::Gb, b);
  EXPECT_EQ(r.internal_title, "TETRIS");
  EXPECT_EQ(r.region, "Japan");
  EXPECT_EQ(r.map_mode, "Game Boy · ROM");
  EXPECT_TRUE(r.checksum_ok);
  EXPECT_EQ(r.crc32, crc_of(b));

  b[0x14D] ^= 1;
  EXPECT_FALSE(rom_info(System::Gb, b).checksum_ok);

  Bytes c = gb_image();
  poke(c, 0x134, "ABCDEFGHIJKLMNO");  // 15 letters, then the colour byte
  // This byte follows the 15 letters directly, so it must be read as the colour flag and kept out
  // of the title.
  c[0x143] = 0x80;
  c[0x146] = 0x03;
  c[0x147] = 0x1B;
  c[0x14A] = 1;
  RomInfo cr = rom_info(System::Gb, c);
  EXPECT_EQ(cr.internal_title, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(cr.map_mode, "Game Boy Color · MBC5 · SGB");
  EXPECT_EQ(cr.region, "USA / Europa");

  struct Case {
    uint8_t cgb, type;
    const char* want;
  } cases[] = {{0xC0, 0x01, "Game Boy Color (nur GBC) · MBC1"},
               {0x00, 0x03, "Game Boy · MBC1"},
               {0x00, 0x04, "Game Boy · Sonstiger Mapper"},
               {0x00, 0x06, "Game Boy · MBC2"},
               {0x00, 0x0F, "Game Boy · MBC3"},
               {0x00, 0x13, "Game Boy · MBC3"},
               {0x00, 0x19, "Game Boy · MBC5"},
               {0x00, 0x1E, "Game Boy · MBC5"},
               {0x00, 0x20, "Game Boy · MBC6"},
               {0x00, 0x22, "Game Boy · MBC7"},
               {0x00, 0xFF, "Game Boy · Sonstiger Mapper"}};
  for (const auto& k : cases) {
    Bytes g = gb_image();
    g[0x143] = k.cgb;
    g[0x147] = k.type;
    EXPECT_EQ(rom_info(System::Gb, g).map_mode, k.want);
  }

  // One byte short of 0x150, where the header ends; the CRC is computed all the same.
  Bytes small = zeros(0x14F);
  RomInfo s = rom_info(System::Gb, small);
  EXPECT_EQ(s.map_mode, "Zu klein für GB-Header");
  EXPECT_EQ(s.crc32, crc_of(small));
}

TEST(GbaInfo, HeaderFields) {
  Bytes b = zeros(0x400);
  poke(b, 0xA0, "POKEMON RUBY");
  poke(b, 0xAC, "AXVE");
  b[0xB2] = 0x96;
  uint8_t chk = 0;
  // Subtracts 0xA0..0xBC from 0, then 0x19 more. The code at 0xAC lies in this range, so the later
  // change to it makes the stored checksum wrong.
  for (size_t i = 0xA0; i <= 0xBC; ++i) chk = static_cast<uint8_t>(chk - b[i]);
  b[0xBD] = static_cast<uint8_t>(chk - 0x19);
  RomInfo r = rom_info(System::Gba, b);
  EXPECT_EQ(r.internal_title, "POKEMON RUBY");
  EXPECT_EQ(r.map_mode, "Game Boy Advance · Code AXVE");
  EXPECT_EQ(r.region, "USA");
  EXPECT_TRUE(r.checksum_ok);

  // Zero bytes in the code are shown as spaces and the trailing one is trimmed, which leaves "A
  // V".
  poke(b, 0xAC, {'A', 0, 'V', 0});
  RomInfo z = rom_info(System::Gba, b);
  EXPECT_EQ(z.map_mode, "Game Boy Advance · Code A V");
  EXPECT_EQ(z.region, "Unbekannt");
  EXPECT_FALSE(z.checksum_ok);

  struct Case {
    uint8_t c;
    const char* want;
  } cases[] = {{'Z', "Europa"},
               {'S', "Spanien"},
               {'A', "Unbekannt ('A')"},
               {0xE9, "Unbekannt ('\xC3\xA9')"},
               {0x01, "Unbekannt ('\x01')"}};
  for (const auto& c : cases) {
    // The fourth code letter selects the region. An unknown byte is quoted as the code point of
    // the same number, so 0xE9 appears as the two UTF-8 bytes C3 A9.
    b[0xAF] = c.c;
    EXPECT_EQ(rom_info(System::Gba, b).region, c.want);
  }
  EXPECT_EQ(rom_info(System::Gba, zeros(0xBF)).map_mode, "Zu klein für GBA-Header");
}

TEST(FieldTexts, Rules) {
  // printable_ascii stops at the first zero and drops the 0x01, while the title helpers turn both
  // into spaces. Only header_text_collapsed then merges runs of spaces.
  Bytes t = {' ', 'A', 0x01, 'B', 0x00, 0x00, 'C', ' ', ' '};
  EXPECT_EQ(printable_ascii(t, 9), "AB");
  EXPECT_EQ(printable_ascii(t, 2), "A");
  EXPECT_EQ(snes_header_title(t), "A B  C");
  EXPECT_EQ(n64_header_title(t), "A B  C");
  EXPECT_EQ(header_text_collapsed(t), "A B C");
  EXPECT_EQ(header_text_collapsed(Bytes{0, 0, ' '}), "");
  Bytes plausible(21, 0);
  // Fourteen letters in 21 bytes are enough; with 0x7F in place of the last one, 13 remain and the
  // title is refused.
  for (size_t i = 0; i < 14; ++i) plausible[i] = 'X';
  EXPECT_TRUE(title_plausible(plausible));
  plausible[13] = 0x7F;
  EXPECT_FALSE(title_plausible(plausible));
}

// Every analysis takes any bytes: empty, one byte, every length around the header
// boundaries, zeros and 0xFF. The sanitizer build shows any read outside the data.
TEST(RomInfoBadInput, AnyBytesGiveACompleteRecord) {
  std::vector<size_t> lengths = {0, 1, 2, 3, 4, 5, 6, 8, 9, 15, 16, 17};
  // Each edge contributes the lengths from two below to two above it. The edge itself is added
  // twice, which only repeats a run.
  for (size_t edge : {0xA0, 0xC0, 0x110, 0x134, 0x150, 0x15E, 0x160, 0x1F3, 0x200, 0x202, 0x2000,
                      0x4000, 0x7FE0, 0x8000, 0x8200, 0x10000, 0x10200})
    for (size_t d : {2, 1, 0}) lengths.push_back(edge - d), lengths.push_back(edge + d);
  for (System s : ALL_SYSTEMS) {
    for (size_t n : lengths) {
      for (uint8_t fill : {0x00, 0xFF}) {
        Bytes b = zeros(n, fill);
        RomInfo r = rom_info(s, b);
        EXPECT_FALSE(r.region.empty());
        EXPECT_FALSE(r.map_mode.empty()) << system_name(s) << " " << n;
        EXPECT_EQ(r.size, n);
      }
    }
  }
}

}  // namespace
}  // namespace orvel
