/*
 * Runs localize_info_text under both settings of the global flag lang_english and compares the
 * result with a fixed text. With the flag set, German words inside an info text turn into English;
 * with it clear, the text stays German and the spelling Daenemark becomes Dänemark. Both tests set
 * the flag through a guard object before the first call.
 */
#include "core/lang.h"

#include <gtest/gtest.h>

#include "core/text.h"

namespace orvel {
namespace {

// The destructor sets the flag to false, not to its earlier value, so guards must not be nested:
// an inner one would leave the outer scope in German.
struct LanguageGuard {
  explicit LanguageGuard(bool english) { lang_english = english; }
  ~LanguageGuard() { lang_english = false; }
};

TEST(LocalizeInfoText, English) {
  LanguageGuard guard(true);
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"China / Hongkong", "China / Hong Kong"},
      {"Schweden / Skandinavien", "Sweden / Scandinavia"},
      {"n64 (Little-Endian)", "n64 (Little-Endian)"},
      {"unbekannt", "unknown"},
      {"Unbekannt (0x12)", "Unknown (0x12)"},
      {"Zu klein für GBA-Header", "Too small for GBA-Header"},
      {"Game Boy Color (nur GBC)", "Game Boy Color (GBC only)"},
      {"Export (USA/Europa)", "Export (USA/Europe)"},
      {"SEGA MEGA DRIVE · Prüfsumme 3A7F", "SEGA MEGA DRIVE · checksum 3A7F"},
      {"Kein iNES-Header", "No iNES header"},
      {"Kein Mega-Drive-Header", "No Mega Drive header"},
      {"Kein SMS-/GG-Header", "No SMS/GG header"},
      {"Kein DS-Header", "No DS header"},
      {"Game Boy · Sonstiger Mapper", "Game Boy · Other mapper"},
      {"Daenemark, Dänemark", "Denmark, Denmark"},
      {"USA / Kanada", "USA / Canada"},
      {"Asien (NTSC)", "Asia (NTSC)"},
      {"EUROPA Europa Europa", "EUROPA Europe Europe"},
      {"PlayStation-Disc · Serial SLUS-00594", "PlayStation-Disc · Serial SLUS-00594"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(localize_info_text(c.in), c.want) << c.in;
}

TEST(LocalizeInfoText, GermanMendsOnlyTheOldSpelling) {
  LanguageGuard guard(false);
  EXPECT_EQ(localize_info_text("Daenemark / Daenemark"), "Dänemark / Dänemark");
  EXPECT_EQ(localize_info_text("Dänemark"), "Dänemark");
  EXPECT_EQ(localize_info_text("Unbekannt (0x12)"), "Unbekannt (0x12)");
  EXPECT_EQ(localize_info_text(""), "");
}

}  // namespace
}  // namespace orvel
