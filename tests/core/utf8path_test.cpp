#include "core/utf8path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "helpers/temp_dir.h"

namespace orvel {

namespace fs = std::filesystem;

// Names with letters outside ASCII, each in its UTF-8 bytes and its UTF-16 units.
struct NameCase {
  std::string utf8;
  std::u16string utf16;
};
const NameCase NAMES[] = {
    {"M\xC3\xA4rchen.sfc", u"M\u00E4rchen.sfc"},              // ä
    {"Pok\xC3\xA9mon.gb", u"Pok\u00E9mon.gb"},                // é
    {"\xE6\x97\xA5\xE6\x9C\xAC.nds", u"\u65E5\u672C.nds"},    // 日本
    {"\xF0\x9F\x8E\xAE game.z64", u"\xD83C\xDFAE game.z64"},  // 🎮, a surrogate pair
    {"plain.nes", u"plain.nes"},
};

TEST(Utf8Path, NamesKeepTheirCharactersOnDiskAndBack) {
  test::TempDir dir("utf8path");
  for (const auto& c : NAMES) {
    const fs::path p = dir.path() / path_from_utf8(c.utf8);
    EXPECT_EQ(utf8_file_name(p), c.utf8);
    EXPECT_EQ(exact_utf8_from_path(p.filename()), c.utf8);
    EXPECT_TRUE(p.filename().u8string() == std::u8string(c.utf8.begin(), c.utf8.end()));
    std::ofstream(p, std::ios::binary) << "x";
  }
  // What the folder lists is what was written.
  std::vector<std::string> listed;
  for (const auto& e : fs::directory_iterator(dir.path()))
    listed.push_back(utf8_file_name(e.path()));
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> want;
  for (const auto& c : NAMES) want.push_back(c.utf8);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(listed, want);
}

TEST(Utf8Path, Utf16FormMatchesAndComesBack) {
  for (const auto& c : NAMES) {
    EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8);
    EXPECT_EQ(exact_utf8_from_utf16(c.utf16), c.utf8);
  }
}

TEST(Utf8Path, IllFormedInputNeverThrowsAndIsNotPassedOffAsExact) {
  // UTF-16 with unpaired surrogates has no UTF-8 form: shown with U+FFFD, never exact.
  for (std::u16string bad : {std::u16string(u"a\xD800"
                                            "b"),
                             std::u16string(u"\xDC00"), std::u16string(u"x\xD83C")}) {
    EXPECT_NE(utf8_from_utf16(bad).find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_EQ(exact_utf8_from_utf16(bad), std::nullopt);
  }
  // Ill-formed UTF-8 becomes U+FFFD in UTF-16 (one per maximal ill-formed subsequence).
  EXPECT_EQ(utf16_from_utf8("a\xFF"
                            "b\xE2\x82"),
            u"a\uFFFDb\uFFFD");

  // A path from ill-formed UTF-8 is shown with U+FFFD. Where names are bytes it keeps them and
  // is not offered as exact text to store; where they are UTF-16 the name holds U+FFFD.
  const fs::path p = path_from_utf8("rom\xFF.sfc");
  EXPECT_EQ(utf8_from_path(p), "rom\xEF\xBF\xBD.sfc");
  if constexpr (sizeof(fs::path::value_type) == 1) {
    EXPECT_EQ(p.native(), "rom\xFF.sfc");
    EXPECT_EQ(exact_utf8_from_path(p), std::nullopt);
  } else {
    EXPECT_EQ(exact_utf8_from_path(p), "rom\xEF\xBF\xBD.sfc");
  }
  // An unpaired surrogate in a UTF-16 name has no exact UTF-8 form either.
  if constexpr (sizeof(fs::path::value_type) == 2) {
    fs::path::string_type units;
    for (char16_t c : std::u16string(u"a\xD800"
                                     "b"))
      units.push_back(static_cast<fs::path::value_type>(c));
    const fs::path lone(units);
    EXPECT_EQ(utf8_from_path(lone),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(exact_utf8_from_path(lone), std::nullopt);
  }
}

}  // namespace orvel
