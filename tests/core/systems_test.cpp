// Mega Drive, Master System / Game Gear, DS and disc image analyses.
#include <gtest/gtest.h>

#include "core/checksum.h"
#include "core/detect.h"
#include "core/megadrive.h"
#include "core/rominfo.h"
#include "core/text.h"
#include "rom_fixtures.h"

namespace orvel {
namespace {

using test::Bytes;
using test::poke;
using test::poke_u16be;
using test::poke_u16le;
using test::zeros;

TEST(MdInfo, RealShapedHeader) {
  // The size is eight blocks of 16 KiB. It has to be a multiple of 16 KiB because interleave_smd
  // reads whole blocks.
  Bytes b = test::md_cartridge(0x20000);
  uint16_t sum = test::md_sum(b);
  // The sum starts at 0x200, so storing it at 0x18E does not change it.
  poke_u16be(b, 0x18E, sum);
  RomInfo r = rom_info(System::Md, b);
  EXPECT_EQ(r.internal_title, "SONIC THE HEDGEHOG 3");  // collapsed
  EXPECT_EQ(r.region, "Japan / USA / Europa");
  EXPECT_EQ(r.map_mode, fmt("SEGA MEGA DRIVE · Prüfsumme {:04X}", sum));
  EXPECT_TRUE(r.checksum_ok);
  EXPECT_EQ(r.crc32, crc32(b));
  EXPECT_EQ(r.size, b.size());
  EXPECT_FALSE(r.has_copier_header);

  // The interleaved form gives the same record.
  Bytes smd = test::interleave_smd(b);
  // The record describes the plain image: CRC and size both match it, without the 512 bytes that
  // the copier form adds.
  RomInfo s = rom_info(System::Md, smd);
  EXPECT_EQ(s.internal_title, r.internal_title);
  EXPECT_EQ(s.map_mode, r.map_mode);
  EXPECT_EQ(s.crc32, r.crc32);
  EXPECT_EQ(s.size, r.size);
  EXPECT_TRUE(s.checksum_ok);

  // This byte is inside the summed range, so the stored value no longer fits.
  b[0x300] ^= 1;
  EXPECT_FALSE(rom_info(System::Md, b).checksum_ok);
}

TEST(MdInfo, NamesAndLimits) {
  Bytes b = zeros(0x1000);
  poke(b, 0x100, "SEGA GENESIS");
  // Only the name field at 0x120 is filled and the one at 0x150 stays zero, so the title has to
  // come from here.
  poke(b, 0x120, "  DOMESTIC    NAME  ");
  RomInfo r = rom_info(System::Md, b);
  EXPECT_EQ(r.internal_title, "DOMESTIC NAME");
  EXPECT_EQ(r.map_mode, "SEGA GENESIS · Prüfsumme 0000");
  EXPECT_EQ(r.region, "Unbekannt");
  EXPECT_TRUE(r.checksum_ok);  // all zero words sum to the stored 0

  // Too short for the region bytes at 0x1F0..0x1F2, so the whole header is refused even though the
  // mark at 0x100 is present.
  Bytes short_md = zeros(0x180);
  poke(short_md, 0x100, "SEGA");
  RomInfo s = rom_info(System::Md, short_md);
  EXPECT_EQ(s.map_mode, "Kein Mega-Drive-Header");
  EXPECT_EQ(s.region, "Unbekannt");
  EXPECT_EQ(s.internal_title, "");

  // Exactly 0x1F3 bytes: header read, sum of no words is 0; an odd trailing byte is left out.
  Bytes edge = zeros(0x1F3);
  poke(edge, 0x100, "SEGA");
  poke_u16be(edge, 0x18E, 0);
  EXPECT_TRUE(rom_info(System::Md, edge).checksum_ok);
  Bytes odd = zeros(0x203);
  poke(odd, 0x100, "SEGA");
  // The only full word is 0x1234. The 0xFF at 0x202 has no partner and must not be added.
  poke(odd, 0x200, {0x12, 0x34, 0xFF});
  poke_u16be(odd, 0x18E, 0x1234);
  EXPECT_TRUE(rom_info(System::Md, odd).checksum_ok);
}

TEST(MdRegionText, Rules) {
  // J, U and E count as letters, in either case. Other hex digits are bit sets: 1 is Japan, 4 USA
  // and 8 Europe, so D = 8 + 4 + 1 names all three and 2 names none. E alone is the letter, not
  // the digit 14. The output order is fixed, so "EJ" still lists Japan first.
  struct Case {
    const char* bytes;
    const char* want;
  } cases[] = {{"JUE", "Japan / USA / Europa"},
               {"u  ", "USA"},
               {"4  ", "USA"},
               {"D  ", "Japan / USA / Europa"},
               {"2  ", "Unbekannt"},
               {"X  ", "Unbekannt"},
               {"E  ", "Europa"},
               {"A  ", "Europa"},
               {"1  ", "Japan"},
               {"F  ", "Japan / USA / Europa"},
               {"EJ ", "Japan / Europa"},
               {"f  ", "Japan / USA / Europa"},
               {"   ", "Unbekannt"}};
  for (const auto& c : cases)
    EXPECT_EQ(md_region_text(c.bytes[0], c.bytes[1], c.bytes[2]), c.want) << c.bytes;
}

// Builds an image with a 16-byte header at `h`, which needs h + 16 <= size. The fill repeats every
// 251 bytes, so it does not line up with power-of-two ranges. In `code` the high nibble selects
// console and region, the low nibble the checksum range. The checksum field at h + 0x0A is left 0
// for the caller.
Bytes sms_image(size_t size, size_t h, uint8_t code) {
  Bytes b = zeros(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i % 251);
  poke(b, h, "TMR SEGA");
  for (size_t i = h + 8; i < h + 16; ++i) b[i] = 0;
  b[h + 0x0F] = code;
  return b;
}

// Adds single bytes from `from` up to but not including `to`, modulo 65536. `to` must not exceed
// the image size.
uint16_t byte_sum(const Bytes& b, size_t from, size_t to) {
  uint32_t s = 0;
  for (size_t i = from; i < to; ++i) s += b[i];
  return static_cast<uint16_t>(s);
}

TEST(SmsInfo, HeaderAndChecksumRanges) {
  // 32 KiB, code 0xC (32 KiB range): sums 0x0000..0x7FEF.
  Bytes b = sms_image(0x8000, 0x7FF0, 0x4C);
  // The checksum is little-endian and sits inside the header, which the sum leaves out, so writing
  // it does not disturb the result. The same holds for the code byte at 0x7FFF, which the next
  // steps change without a new sum.
  poke_u16le(b, 0x7FFA, byte_sum(b, 0, 0x7FF0));
  RomInfo r = rom_info(System::Sms, b);
  EXPECT_EQ(r.region, "Export (USA/Europa)");
  EXPECT_EQ(r.map_mode, fmt("Master System · Prüfsumme {:04X}", byte_sum(b, 0, 0x7FF0)));
  EXPECT_TRUE(r.checksum_ok);
  EXPECT_EQ(r.internal_title, "");
  EXPECT_EQ(r.crc32, crc32(b));

  // Code 0x0 (256 KiB) on 32 KiB data: nothing after the header, since the data ends there.
  b[0x7FFF] = 0x40;
  EXPECT_TRUE(rom_info(System::Sms, b).checksum_ok);
  // Code 5 is invalid whatever the sums.
  b[0x7FFF] = 0x45;
  EXPECT_FALSE(rom_info(System::Sms, b).checksum_ok);

  // 64 KiB with code 0xE: both sides of the header, header bytes left out.
  Bytes big = sms_image(0x10000, 0x7FF0, 0x6E);
  // The two sums may exceed 16 bits together; passing them as uint16_t reduces the total modulo
  // 65536, as the checksum requires.
  poke_u16le(big, 0x7FFA, byte_sum(big, 0, 0x7FF0) + byte_sum(big, 0x8000, 0x10000));
  RomInfo g = rom_info(System::Sms, big);
  EXPECT_TRUE(g.checksum_ok);
  EXPECT_EQ(g.region, "Export");
  EXPECT_TRUE(g.map_mode.starts_with("Game Gear · "));

  // Header at 0x3FF0 of a 32 KiB image, checksum range 8 KiB (below the header).
  Bytes mid = sms_image(0x8000, 0x3FF0, 0x7A);
  // Makes sure that no header mark starts at 0x7FF0, so the one at 0x3FF0 has to be found.
  mid[0x7FF0] = 'X';
  poke_u16le(mid, 0x3FFA, byte_sum(mid, 0, 0x2000));
  RomInfo m = rom_info(System::Sms, mid);
  EXPECT_EQ(m.region, "International");
  EXPECT_TRUE(m.checksum_ok);

  struct Region {
    uint8_t r;
    const char* console;
    const char* region;
  } regions[] = {{3, "Master System", "Japan"},
                 {5, "Game Gear", "Japan"},
                 {0, "Master System / Game Gear", "Unbekannt"},
                 {0xF, "Master System / Game Gear", "Unbekannt"}};
  for (const auto& c : regions) {
    // An 8 KiB image puts the header at 0x1FF0, the third position used in this test. No checksum
    // is stored, since only the texts are compared.
    Bytes s = sms_image(0x2000, 0x1FF0, static_cast<uint8_t>(c.r << 4 | 0xA));
    RomInfo i = rom_info(System::Sms, s);
    EXPECT_EQ(i.region, c.region);
    EXPECT_TRUE(i.map_mode.starts_with(c.console)) << i.map_mode;
  }
  EXPECT_EQ(rom_info(System::Sms, zeros(0x8000)).map_mode, "Kein SMS-/GG-Header");
}

// A DS header as a cartridge has it, with its checksum computed over 0x000..0x15D.
Bytes ds_image(std::string_view code, uint8_t unit = 0, uint8_t version = 0) {
  Bytes b = zeros(0x4000);
  poke(b, 0x000, "MARIOKARTDS");
  poke(b, 0x00C, code);
  poke(b, 0x010, "01");
  b[0x012] = unit;
  b[0x01E] = version;
  // The big-endian helper writes the bytes 00 40 00 00, which read as little-endian give 0x4000,
  // the length of this image.
  test::poke_u32be(b, 0x020, 0x00400000);
  uint16_t crc = 0xFFFF;  // CRC-16/MODBUS, written out here independently of the code
  // Has to run after every write below 0x15E, or the stored CRC would not cover the final header.
  for (size_t i = 0; i < 0x15E; ++i) {
    crc ^= b[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  poke_u16le(b, 0x15E, crc);
  return b;
}

TEST(NdsInfo, HeaderWithRealCrc16) {
  Bytes b = ds_image("AMCE");
  // The fallback passed in is Snes, so the answer Nds comes from the image. Once a header bit is
  // flipped below, the CRC fails and the same call no longer says Nds.
  EXPECT_EQ(detect_system("kart.bin", b, System::Snes), System::Nds);
  RomInfo r = rom_info(System::Nds, b);
  EXPECT_EQ(r.internal_title, "MARIOKARTDS");
  EXPECT_EQ(r.map_mode, "NDS · Code AMCE · v0");
  EXPECT_EQ(r.region, "USA");
  EXPECT_TRUE(r.checksum_ok);
  EXPECT_EQ(r.crc32, crc32(b));

  b[0x100] ^= 0x40;  // outside the fields read, inside the checksummed range
  EXPECT_FALSE(rom_info(System::Nds, b).checksum_ok);
  EXPECT_NE(detect_system("kart.bin", b, System::Snes), System::Nds);

  // The unit byte selects the console text: 0 is NDS, 2 is NDS/DSi and 3 is DSi.
  EXPECT_EQ(rom_info(System::Nds, ds_image("AMCP", 2, 3)).map_mode, "NDS/DSi · Code AMCP · v3");
  EXPECT_EQ(rom_info(System::Nds, ds_image("AMCP", 3)).region, "Europa");
  EXPECT_EQ(rom_info(System::Nds, ds_image("AMCO", 3)).map_mode, "DSi · Code AMCO · v0");
  // The explicit length keeps the zero byte in the view. It is trimmed from the code text and
  // gives no region.
  Bytes three = ds_image(std::string_view("AMC\0", 4));
  RomInfo t = rom_info(System::Nds, three);
  EXPECT_EQ(t.region, "Unbekannt");
  EXPECT_EQ(t.map_mode, "NDS · Code AMC · v0");
  // One byte short of 0x160, where the CRC field ends.
  EXPECT_EQ(rom_info(System::Nds, zeros(0x15F)).map_mode, "Kein DS-Header");
}

TEST(Ps1Info, SerialFromTheBootLine) {
  // A serial is four letters and five digits after "cdrom:", with or without a backslash. Lower
  // case is raised, the underscore becomes a hyphen and the dot is dropped, so slpm_860.23 reads
  // SLPM-86023. A well-formed serial with unknown letters is kept, but without a region.
  struct Case {
    const char* line;
    const char* title;
    const char* region;
  } cases[] = {
      {"BOOT = cdrom:\\SLUS_005.94;1", "SLUS-00594", "USA"},
      {"BOOT = cdrom:\\SCES_123.45;1", "SCES-12345", "Europa"},
      {"BOOT=cdrom:slpm_860.23;1", "SLPM-86023", "Japan"},
      {"BOOT=cdrom:\\ABCD_123.45", "ABCD-12345", "Unbekannt"},
      {"BOOT = cdrom:\\SLPM_8", "", "Unbekannt"},
      {"BOOT = cdrom:\\1234_567.89", "", "Unbekannt"},
      {"BOOT = cdrom:\\PSX.EXE;1", "", "Unbekannt"},
  };
  for (const auto& c : cases) {
    Bytes b = zeros(0x9400);
    poke(b, 0x9300, c.line);
    RomInfo r = rom_info(System::Ps1, b);
    EXPECT_EQ(r.internal_title, c.title) << c.line;
    EXPECT_EQ(r.region, c.region) << c.line;
    // An empty title means that no serial was found, and then the text has no serial part.
    EXPECT_EQ(r.map_mode, *c.title ? fmt("PlayStation-Disc · Serial {}", c.title)
                                   : std::string("PlayStation-Disc"));
    EXPECT_FALSE(r.checksum_ok);
    EXPECT_EQ(r.crc32, crc32(b));
  }
  // The scan never passes the window: a serial cut by the window's end is too short.
  Bytes cut = zeros(DISC_WINDOW + 32);
  // Ten bytes, "cdrom:SLUS", lie inside the window and the digits behind it. The buffer holds the
  // whole serial, so only the window limit can cut it.
  poke(cut, DISC_WINDOW - 10, "cdrom:SLUS_00594");
  EXPECT_EQ(rom_info(System::Ps1, cut).internal_title, "");
  EXPECT_EQ(rom_info(System::Ps1, Bytes{'c', 'd', 'r', 'o', 'm'}).map_mode, "PlayStation-Disc");
}

TEST(PspInfo, FirstDiscIdInTheWindow) {
  Bytes b = zeros(0x10000);
  // The words before ULJS00001 begin like an ID but lack the four letters followed by five digits.
  // The complete ID at 0x8000 comes later and must lose to the first.
  poke(b, 0x100, "UNKNOWN ULx 12345 NPX 1 ULJS00001");
  poke(b, 0x8000, "ULUS10041");
  RomInfo r = rom_info(System::Psp, b);
  EXPECT_EQ(r.internal_title, "ULJS00001");
  EXPECT_EQ(r.region, "Japan");
  EXPECT_EQ(r.map_mode, "PSP-UMD · Disc-ID ULJS00001");

  struct Case {
    const char* id;
    const char* region;
  } cases[] = {{"UCAS40001", "Asien"},    {"NPEH00001", "Europa"}, {"UCHS00001", "Hongkong"},
               {"ULKS00001", "Korea"},    {"NPUG80001", "USA"},    {"UCCS00001", "China"},
               {"ULXS00001", "Unbekannt"}};
  for (const auto& c : cases) {
    // The U bytes around the ID look like the start of one, so the scan has to try again at each
    // position. The third letter of the ID gives the region.
    Bytes d = zeros(64, 'U');
    poke(d, 20, c.id);
    EXPECT_EQ(rom_info(System::Psp, d).region, c.region) << c.id;
  }

  Bytes edge = zeros(DISC_WINDOW + 16);
  // Five of the nine characters are inside the window, so the ID does not count although the
  // buffer holds all of it.
  poke(edge, DISC_WINDOW - 5, "ULUS10041");
  RomInfo e = rom_info(System::Psp, edge);
  EXPECT_EQ(e.internal_title, "");
  EXPECT_EQ(e.map_mode, "PSP-UMD");
  EXPECT_EQ(rom_info(System::Psp, zeros(8)).map_mode, "PSP-UMD");
  // Nine bytes are exactly one ID, so the scan must include the last position where one still
  // fits.
  Bytes exact = {'N', 'P', 'J', 'H', '1', '2', '3', '4', '5'};
  EXPECT_EQ(rom_info(System::Psp, exact).internal_title, "NPJH12345");
}

}  // namespace
}  // namespace orvel
