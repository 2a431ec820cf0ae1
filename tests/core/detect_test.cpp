#include "core/detect.h"

#include <gtest/gtest.h>

#include "core/rominfo.h"
#include "rom_fixtures.h"

namespace orvel {
namespace {

using test::Bytes;
using test::poke;
using test::zeros;

TEST(DetectSystem, ExtensionDecidesWithoutLookingAtBytes) {
  // Bytes that would read as NES by content: the extension must win.
  Bytes nes = zeros(64);
  poke(nes, 0, {'N', 'E', 'S', 0x1A});
  struct Case {
    const char* path;
    System want;
  } cases[] = {
      {"GAME.SFC", System::Snes},  {"x.smc", System::Snes},
      {"x.swc", System::Snes},     {"x.fig", System::Snes},
      {"x.z64", System::N64},      {"x.V64", System::N64},
      {"x.n64", System::N64},      {"x.u64", System::N64},
      {"x.fds", System::Nes},      {"x.unf", System::Nes},
      {"image.unif", System::Nes}, {"game.Gb", System::Gb},
      {"x.gbc", System::Gb},       {"x.sgb", System::Gb},
      {"x.gba", System::Gba},      {"x.agb", System::Gba},
      {"x.md", System::Md},        {"x.gen", System::Md},
      {"x.smd", System::Md},       {"x.68k", System::Md},
      {"x.sms", System::Sms},      {"x.gg", System::Sms},
      {"x.sg", System::Sms},       {"x.nds", System::Nds},
      {"x.srl", System::Nds},      {"x.dsi", System::Nds},
      {"x.ids", System::Nds},      {"C:\\discs\\x.cue", System::Ps1},
      {"x.cso", System::Psp},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_system(c.path, nes, System::Gb), c.want) << c.path;
  // Without an entry the bytes decide: ".gba" alone is a name without extension.
  for (const char* path : {"x.iso", "x.bin", "x.img", "x.pbp", "x.rom", "noext", "dir/.gba"})
    EXPECT_EQ(detect_system(path, nes, System::Gb), System::Nes) << path;
}

Bytes nds_image() {
  Bytes b = zeros(0x200);
  poke(b, 0, "TESTGAME");
  poke(b, 0x0C, "ATGE");
  b[0xB2] = 0x96;  // what a GBA header has at this place
  test::poke_u16le(b, 0x15E, crc16_modbus(std::span(b).first(0x15E)));
  return b;
}

TEST(DetectSystem, ContentTestsInOrder) {
  Bytes nes15 = zeros(15);
  poke(nes15, 0, {'N', 'E', 'S', 0x1A});
  Bytes gba = zeros(0xC0);
  gba[0xB2] = 0x96;
  Bytes gb = zeros(0x150);
  poke(gb, 0x104, {0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B});
  Bytes gb_short = zeros(0x14F);
  poke(gb_short, 0x104, {0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B});
  Bytes n64a = {0x80, 0x37, 0x12, 0x40}, n64b = {0x37, 0x80, 0x40, 0x12},
        n64c = {0x40, 0x12, 0x37, 0x80};
  Bytes md = zeros(0x110);
  poke(md, 0x100, "SEGA");
  Bytes md_short = zeros(0x10F);
  poke(md_short, 0x100, "SEGA");
  Bytes sms_big = zeros(0x8000), sms_mid = zeros(0x4000), sms_small = zeros(0x2000);
  poke(sms_big, 0x7FF0, "TMR SEGA");
  poke(sms_mid, 0x3FF0, "TMR SEGA");
  poke(sms_small, 0x1FF0, "TMR SEGA");
  Bytes sms_cut = zeros(0x7FF8);  // marker at 0x3FF0 only counts with 0x4000 bytes
  poke(sms_cut, 0x7FF0, "TMR SEGA");
  Bytes psp_iso = zeros(4096), both = zeros(4096), ps1_boot = zeros(4096);
  poke(psp_iso, 3000, "PSP_GAME");
  poke(both, 100, "Sony Computer Entertainment");
  poke(both, 2000, "PSP_GAME");
  poke(ps1_boot, 100, "BOOT");
  poke(ps1_boot, 50, "cdrom:");
  Bytes ciso = zeros(4);
  poke(ciso, 0, "CISO");
  Bytes ff = zeros(0x9000, 0xFF);

  struct Case {
    const char* name;
    const Bytes& data;
    System want;
  } cases[] = {
      {"nes too short", nes15, System::Snes},
      {"ds over gba byte", nds_image(), System::Nds},
      {"gba", gba, System::Gba},
      {"gb", gb, System::Gb},
      {"gb too short", gb_short, System::Snes},
      {"n64 z64", n64a, System::N64},
      {"n64 v64", n64b, System::N64},
      {"n64 n64", n64c, System::N64},
      {"md", md, System::Md},
      {"md too short", md_short, System::Snes},
      {"sms 0x7FF0", sms_big, System::Sms},
      {"sms 0x3FF0", sms_mid, System::Sms},
      {"sms 0x1FF0", sms_small, System::Sms},
      {"sms marker cut", sms_cut, System::Snes},
      {"psp", psp_iso, System::Psp},
      {"psp before ps1", both, System::Psp},
      {"ps1 boot line", ps1_boot, System::Ps1},
      {"ciso", ciso, System::Psp},
      {"0xFF", ff, System::Snes},
      {"empty", Bytes{}, System::Snes},
  };
  for (const auto& c : cases)
    EXPECT_EQ(detect_system("x.iso", c.data, System::Snes), c.want) << c.name;
  EXPECT_EQ(detect_system("x.gba", Bytes{}, System::Snes), System::Gba);
}

// A real-shaped cartridge whose exception vectors point at a handler at 0x96A4 carries 0x96
// at 0xB2, the only byte the GBA test looks at. The "SEGA" header must win.
TEST(DetectSystem, MegaDriveHeaderBeatsTheGbaByte) {
  Bytes md = test::md_cartridge(0x20000, 0x000096A4);
  ASSERT_EQ(md[0xB2], 0x96);
  EXPECT_EQ(detect_system("Sonic 3.bin", md, System::Snes), System::Md);
  EXPECT_EQ(detect_system("Sonic 3.bin", test::interleave_smd(md), System::Snes), System::Md);
  // A GBA image is still GBA.
  Bytes gba = zeros(0x200);
  poke(gba, 0xA0, "POKEMON RUBY");
  gba[0xB2] = 0x96;
  EXPECT_EQ(detect_system("ruby.bin", gba, System::Snes), System::Gba);
}

// Only the GBA byte yields to a "SEGA" header; the Game Boy logo and the N64 byte orders are
// still tested before it.
TEST(DetectSystem, SegaHeaderYieldsToGameBoyAndN64) {
  Bytes gb = zeros(0x200);
  poke(gb, 0x100, "SEGA");
  poke(gb, 0x104, {0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B});
  Bytes n64 = zeros(0x200);
  poke(n64, 0, {0x80, 0x37, 0x12, 0x40});
  poke(n64, 0x100, "SEGA");
  Bytes gba_gb = gb;  // GBA byte, SEGA and the logo: the SEGA header still beats the byte
  gba_gb[0xB2] = 0x96;
  struct Case {
    const char* name;
    const Bytes& data;
    System want;
  } cases[] = {{"gb logo", gb, System::Gb}, {"n64", n64, System::N64}, {"all", gba_gb, System::Md}};
  for (const auto& c : cases)
    EXPECT_EQ(detect_system("x.bin", c.data, System::Snes), c.want) << c.name;
}

TEST(DetectSystem, SmdImageByContent) {
  Bytes plain = test::md_cartridge(2 * 16384);
  Bytes smd = test::interleave_smd(plain);
  EXPECT_EQ(detect_system("game.bin", smd, System::Snes), System::Md);
  // The interleaved bytes themselves do not carry "SEGA" at 0x100.
  EXPECT_NE(std::string_view(reinterpret_cast<const char*>(smd.data()) + 0x100, 4), "SEGA");
  // Not in SMD layout (AA BB missing): the plain bytes at 0x100 are read.
  smd[8] = 0;
  EXPECT_EQ(detect_system("game.bin", smd, System::Snes), System::Snes);
}

TEST(DiscTests, MarkersMustLieWhollyInTheWindow) {
  Bytes big = zeros(DISC_WINDOW + 64);
  poke(big, DISC_WINDOW - 4, "PSP_GAME");  // starts inside, ends outside
  EXPECT_FALSE(is_psp_disc(big));
  poke(big, DISC_WINDOW - 8, "PSP_GAME");  // ends exactly at the window's end
  EXPECT_TRUE(is_psp_disc(big));

  Bytes ps1 = zeros(DISC_WINDOW + 64);
  poke(ps1, DISC_WINDOW - 20, "Sony Computer Entertainment");
  EXPECT_FALSE(is_ps1_disc(ps1));
  poke(ps1, 10, "BOOT");
  poke(ps1, DISC_WINDOW + 10, "cdrom:");
  EXPECT_FALSE(is_ps1_disc(ps1));
  poke(ps1, DISC_WINDOW - 6, "cdrom:");
  EXPECT_TRUE(is_ps1_disc(ps1));

  for (const char* marker : {"UMD_DATA.BIN", "PSPGAME"}) {
    Bytes b = zeros(100);
    poke(b, 50, marker);
    EXPECT_TRUE(is_psp_disc(b)) << marker;
  }
  Bytes lower = zeros(100);
  poke(lower, 10, "psp_game");
  EXPECT_FALSE(is_psp_disc(lower));
  EXPECT_FALSE(is_psp_disc(Bytes{'C', 'I', 'S'}));
  EXPECT_FALSE(is_ps1_disc(Bytes{}));
}

TEST(N64ByteOrderTest, ConversionKeepsTrailingBytes) {
  Bytes swapped7 = {0x37, 0x80, 0x40, 0x12, 0xAA, 0xBB, 0xCC};
  EXPECT_EQ(n64_to_big_endian(swapped7), (Bytes{0x80, 0x37, 0x12, 0x40, 0xBB, 0xAA, 0xCC}));
  Bytes little6 = {0x40, 0x12, 0x37, 0x80, 0xAA, 0xBB};
  EXPECT_EQ(n64_to_big_endian(little6), (Bytes{0x80, 0x37, 0x12, 0x40, 0xAA, 0xBB}));
  Bytes big = {0x80, 0x37, 0x12, 0x40, 1, 2, 3};
  EXPECT_EQ(n64_to_big_endian(big), big);
  Bytes other = {1, 2, 3, 4, 5};
  EXPECT_EQ(n64_to_big_endian(other), other);
  EXPECT_EQ(n64_to_big_endian(Bytes{0x37, 0x80, 0x40}), (Bytes{0x37, 0x80, 0x40}));
  EXPECT_TRUE(n64_to_big_endian(Bytes{}).empty());
  EXPECT_EQ(n64_byte_order(Bytes{0x40, 0x12, 0x37}), N64ByteOrder::Unrecognised);
}

TEST(SmdDeinterleave, RestoresThePlainImage) {
  Bytes plain(3 * 16384);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 31 + i / 16384);
  Bytes smd = test::interleave_smd(plain);
  EXPECT_EQ(smd_deinterleave(smd), plain);
  for (size_t at :
       {size_t{0}, size_t{1}, size_t{0x100}, size_t{16383}, size_t{16384}, size_t{3 * 16384 - 1}})
    EXPECT_EQ(smd_plain_byte(smd, at), plain[at]) << at;

  // Copies: exactly 512 bytes; AA BB with a length that is not 512 + k * 16 KiB.
  Bytes just_header = zeros(512);
  just_header[8] = 0xAA;
  just_header[9] = 0xBB;
  EXPECT_EQ(smd_deinterleave(just_header), just_header);
  Bytes odd = zeros(512 + 16384 + 2);
  odd[8] = 0xAA;
  odd[9] = 0xBB;
  EXPECT_EQ(smd_deinterleave(odd), odd);
  EXPECT_TRUE(smd_deinterleave(Bytes{}).empty());
}

TEST(Crc16Modbus, CheckValue) {
  std::string_view check = "123456789";
  EXPECT_EQ(crc16_modbus(std::span(reinterpret_cast<const uint8_t*>(check.data()), check.size())),
            0x4B37);
  EXPECT_EQ(crc16_modbus({}), 0xFFFF);
}

}  // namespace
}  // namespace orvel
