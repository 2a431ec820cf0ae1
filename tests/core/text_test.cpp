/*
 * Checks text formatting with fmt, the choice of language in tr, and the conversion of system
 * names to text and back.
 */
#include <gtest/gtest.h>

#include "core/system.h"
#include "core/text.h"

namespace orvel {

// A placeholder without an argument stays as it is, and 1.25, which is exact in binary, rounds to
// the even digit, 1.2.
TEST(Text, FmtFillsPlaceholdersInOrder) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {fmt("Backup fehlgeschlagen: {}", "x"), "Backup fehlgeschlagen: x"},
      {fmt("{} [{}].{}", std::string("A"), "B", "sfc"), "A [B].sfc"},
      {fmt("{:08X}", 0xABCu), "00000ABC"},
      {fmt("{:02X}/{:04X}", 10, 0xBEEF), "0A/BEEF"},
      {fmt("{:.1} MB", 1.25), "1.2 MB"},
      {fmt("{:.2}", 2.0f), "2.00"},
      {fmt("{} {}", 42u, -7), "42 -7"},
      {fmt("{} and {}", "one"), "one and {}"},
      {fmt("{{}} {}", 1), "{} 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Text, TrFollowsTheLanguageFlag) {
  lang_english = false;
  EXPECT_EQ(tr("Hallo", "Hello"), "Hallo");
  lang_english = true;
  EXPECT_EQ(tr("Hallo", "Hello"), "Hello");
  // The flag is global, so it is put back to German for tests that run later.
  lang_english = false;
}

TEST(System, NamesRoundTripInFixedOrder) {
  EXPECT_EQ(static_cast<int>(System::Nds), 9);
  for (System s : ALL_SYSTEMS) EXPECT_EQ(system_from_name(system_name(s)), s);
  EXPECT_FALSE(system_from_name("snes").has_value());
  EXPECT_EQ(crc_hex(0x1234ABCD), "1234ABCD");
}

}  // namespace orvel
