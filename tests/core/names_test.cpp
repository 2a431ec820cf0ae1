/*
 * Compares lower_extension and sanitize_file_name with tables of paths and names, covering both
 * kinds of separator, UTF-8 and malformed bytes.
 */
#include "core/names.h"

#include <gtest/gtest.h>

namespace orvel {

TEST(Names, LowerExtension) {
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {
      {"Game.SFC", "sfc"},
      {"archive.tar.gz", "gz"},
      {"name.", ""},
      {"C:\\roms\\Zelda", ""},
      {"C:\\roms.d\\Zelda", ""},
      {"/home/x.y/Zelda", ""},
      {"roms/.gitignore", ""},
      {"roms\\.config.json", "json"},
      {"ROM.Z64", "z64"},
      {"rom.\xC3\x84"
       "B",
       "\xC3\x84"
       "b"},
      {"dir/game.NES/", "nes"},
      {"dir\\game.gba\\\\", "gba"},
      {"mixed/sep\\deep.Md", "md"},
      {"dir.x/..", ""},
      {"..", ""},
      {"/", ""},
      {"C:\\", ""},
      {"C:game.sfc", "sfc"},
      {"\\\\server\\share.x", ""},
      {"\\\\server\\share\\rom.gb", "gb"},
      {"", ""},
      {"rom.\xFF\xFE", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(lower_extension(c.path), c.want) << c.path;
}

// The count kept is of characters, not bytes: the two bytes of é become one underscore, and so
// does a four-byte emoji. A stray byte such as 0xFF counts as one character.
TEST(Names, SanitizeFileNameKeepsCharacterCount) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"Super Mario (USA) [!].sfc", "Super Mario _USA_ ___.sfc"},
      {"Pok\xC3\xA9mon: Rot", "Pok_mon_ Rot"},
      {"   ", "   "},
      {"\t", "_"},
      {"a/b\\c", "a_b_c"},
      {"..", ".."},
      {"\xE6\xBC\xA2\xF0\x9F\x98\x80x", "__x"},
      {"", ""},
      {"a\xFF"
       "b",
       "a_b"},
      {"Az09-._", "Az09-._"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.in), c.want) << c.in;
}

}  // namespace orvel
