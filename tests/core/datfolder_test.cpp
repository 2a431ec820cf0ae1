/*
 * Exercises the life of a DAT folder: files are imported into it, loaded as a list of collections
 * plus one CRC index, and removed by name. The fixture gives its tests a temporary root with a
 * dats folder inside, so files placed beside that folder act as import sources or as things that
 * must stay untouched. Error texts depend on the global lang_english, which the fixture sets to
 * false before and after each of its tests. The tests without the fixture need no disk and check
 * collection sorting, game lookup by CRC and the comparison of typed CRC texts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/dat.h"
#include "core/fileio.h"
#include "core/text.h"
#include "core/utf8path.h"
#include "helpers/system_calls.h"

namespace fs = std::filesystem;

namespace orvel {
namespace {

// Arguments go into the markup unescaped, so a quote or ampersand in them would change the XML. An
// empty header_name gives an empty name element, which makes the loader fall back to the file's
// stem.
std::string xml_dat(std::string_view header_name, std::string_view game, std::string_view crc) {
  return fmt(R"(<datafile><header><name>{}</name></header><game name="{}"><rom crc="{}"/></game>)",
             header_name, game, crc);
}

class DatFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps tests running at the same time apart. Ids get reused, so
    // whatever an earlier run left under the same name is deleted before the folder is made.
    root_ = fs::temp_directory_path() /
            ("orvel_datfolder_" + std::to_string(test::process_id()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    dats_ = root_ / "dats";
    fs::create_directories(dats_);
    lang_english = false;
  }
  // Runs even when an ASSERT ends the test body early, so a test that switched to English cannot
  // affect the next one.
  void TearDown() override {
    lang_english = false;
    fs::remove_all(root_);
  }
  // A failing ASSERT here returns from put only; the calling test is marked failed but carries on.
  void put(const fs::path& p, std::string_view text) {
    ASSERT_TRUE(write_file_replacing(p, text).has_value());
  }
  // An unreadable file yields a marker text, so a comparison fails with a clear message instead of
  // dereferencing an empty result.
  std::string content(const fs::path& p) {
    auto b = read_file(p);
    return b ? std::string(b->begin(), b->end()) : std::string("<missing>");
  }
  // Sorted because directory_iterator has no specified order. Subfolders would be listed too, so
  // an empty result means that nothing at all is in dats_.
  std::vector<std::string> listing() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dats_)) names.push_back(utf8_file_name(e.path()));
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path root_, dats_;
};

}  // namespace

TEST_F(DatFolderTest, LoadsDatAndXmlFirstListedWins) {
  // Both files carry the same CRC in different letter case. Each collection therefore counts 1
  // while the merged index holds a single entry.
  put(dats_ / "a.dat", "game (\n name \"Foo\"\n rom ( crc 1A2B3C4D )\n)\n");
  put(dats_ / "b.XML", xml_dat("", "Bar", "1a2b3c4d"));
  // Passed over without a message: a folder named like a DAT, another extension, no CRCs.
  fs::create_directory(dats_ / "x.dat");
  put(dats_ / "readme.txt", "game ( name \"T\" rom ( crc 1 ) )");
  put(dats_ / "empty.dat", "");
  put(dats_ / "none.xml", "<datafile></datafile>");

  DatFolder f = load_dat_folder(dats_);
  ASSERT_EQ(f.collections.size(), 2u);
  // Sorted by name: the stems stand in for the missing header names.
  EXPECT_EQ(f.collections[0].file, "a.dat");
  EXPECT_EQ(f.collections[0].name, "a");
  EXPECT_EQ(f.collections[0].count, 1u);
  EXPECT_EQ(f.collections[1].file, "b.XML");
  EXPECT_EQ(f.collections[1].name, "b");
  EXPECT_EQ(f.collections[1].count, 1u);
  EXPECT_EQ(f.index.size(), 1u);

  // The file the folder listing delivers first gives the name.
  std::string first;
  // The winner depends on the file system's order, so the test repeats the iteration to find it.
  // The folder must not change between the load and this loop.
  for (const auto& e : fs::directory_iterator(dats_)) {
    std::string n = utf8_file_name(e.path());
    if (n == "a.dat" || n == "b.XML") {
      first = n;
      break;
    }
  }
  EXPECT_EQ(f.index.find(0x1A2B3C4Du), first == "a.dat" ? "Foo" : "Bar");

  DatFolder missing = load_dat_folder(root_ / "nope");
  EXPECT_TRUE(missing.collections.empty());
  EXPECT_TRUE(missing.index.empty());
}

TEST_F(DatFolderTest, RealDatsMerge) {
  const fs::path dir = ORVEL_SOURCE_DIR "/../shared/testdata/dat";
  ASSERT_TRUE(fs::is_directory(dir)) << "the real DATs are missing: " << dir;
  DatFolder f = load_dat_folder(dir);
  ASSERT_EQ(f.collections.size(), 6u);
  std::vector<std::string> names;
  uint64_t sum = 0;
  for (const DatCollection& c : f.collections) {
    names.push_back(c.name);
    sum += c.count;
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"MAME", "Nintendo - Game Boy", "Nintendo - Nintendo 64",
                                      "Nintendo - Super Nintendo Entertainment System",
                                      "Sega - Mega Drive - Genesis", "Sony - PlayStation"}));
  EXPECT_EQ(sum, 22822u + 2254 + 1435 + 4268 + 3365 + 10270);
  // A CRC found in several DATs is counted in each but indexed once, so the index may be smaller
  // than the sum of 44414.
  EXPECT_LE(f.index.size(), sum);
  EXPECT_EQ(dat_game_name(f.index, "9a024415", ""), "10-Pin Bowling (USA) (Proto)");
  EXPECT_EQ(dat_game_name(f.index, "8A848A91", ""), "Defi au Tetris Magique (France)");
  EXPECT_EQ(f.collections[5].file, "Sony - PlayStation.dat");
}

TEST(DatCollections, SortIsStableByFullLowerCase) {
  std::vector<DatCollection> list = {
      {"1", "beta", 0},         {"2", "Alpha", 0}, {"3", "alpha", 0},
      {"4", "\xC3\x84rger", 0}, {"5", "zeta", 0},
  };
  // "Alpha" and "alpha" compare equal once lowered, so only a stable sort guarantees that file 2
  // stays ahead of file 3.
  sort_dat_collections(list);
  std::vector<std::string> files;
  for (const auto& c : list) files.push_back(c.file);
  // "ä" (C3 A4) sorts after every ASCII letter when compared as bytes.
  EXPECT_EQ(files, (std::vector<std::string>{"2", "3", "1", "5", "4"}));
}

TEST_F(DatFolderTest, ImportChecksNamesAndCopiesBytes) {
  fs::path src = root_ / "snes.xml";
  // Invalid UTF-8 in the file: the copy keeps the bytes as read, not the decoded text.
  std::string bytes = xml_dat("Super \xFF Set", "Game", "12345678");
  put(src, bytes);
  auto r = import_dat_file(dats_, src);
  ASSERT_TRUE(r.has_value()) << r.error();
  // The returned name is decoded text: the invalid byte FF has become U+FFFD, which is EF BF BD in
  // UTF-8.
  EXPECT_EQ(*r, "Super \xEF\xBF\xBD Set");
  EXPECT_EQ(content(dats_ / "snes.xml"), bytes);
  ASSERT_TRUE(import_dat_file(dats_, src).has_value());
  ASSERT_TRUE(import_dat_file(dats_, src).has_value());
  // A taken name gets a counter and the extension .dat, even for an XML source. The numbered names
  // list first because "-" (2D) sorts before "." (2E).
  EXPECT_EQ(listing(), (std::vector<std::string>{"snes-1.dat", "snes-2.dat", "snes.xml"}));
  EXPECT_EQ(content(dats_ / "snes-2.dat"), bytes);

  fs::path odd = root_ / "No-Intro (2024).dat";
  put(odd, "game ( name \"G\" rom ( crc 1 ) )");
  auto o = import_dat_file(dats_, odd);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(*o, "No-Intro (2024)");  // the stem when the DAT names itself nowhere
  // Parentheses become underscores in the stored file name, while the name returned above keeps
  // them.
  EXPECT_TRUE(fs::is_regular_file(dats_ / "No-Intro _2024_.dat"));
}

TEST_F(DatFolderTest, ImportFailuresWriteNothing) {
  lang_english = true;
  auto missing = import_dat_file(dats_, root_ / "missing.dat");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "DAT not readable: " + os_error_text(ENOENT));

  fs::path text = root_ / "notes.dat";
  put(text, "just some text\n");
  auto none = import_dat_file(dats_, text);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), "No checksums found in the DAT file.");
  EXPECT_TRUE(listing().empty());

  // The write fails (the folder is gone): an error, and no partial file is left behind.
  lang_english = false;
  fs::path good = root_ / "good.dat";
  put(good, "game ( name \"G\" rom ( crc 1 ) )");
  fs::path gone = root_ / "gone";
  // Import does not create a missing target folder. The source is a valid DAT, so the error can
  // only come from the writing step.
  auto w = import_dat_file(gone, good);
  ASSERT_FALSE(w.has_value());
  EXPECT_TRUE(w.error().starts_with("DAT speichern fehlgeschlagen: ")) << w.error();
  EXPECT_FALSE(fs::exists(gone));
}

TEST_F(DatFolderTest, Remove) {
  // The content is no DAT at all: removal goes by the file name and does not need a parsable file.
  put(dats_ / "a.dat", "x");
  put(root_ / "outside.dat", "x");
  EXPECT_TRUE(remove_dat_file(dats_, "a.dat").has_value());
  EXPECT_TRUE(listing().empty());

  auto again = remove_dat_file(dats_, "a.dat");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), "DAT konnte nicht entfernt werden: " + os_error_text(ENOENT));

  // Only a plain file name of the folder: nothing outside it, not the folder itself.
  for (const char* bad : {"../outside.dat", "", ".", "..", "sub/x.dat"})
    EXPECT_FALSE(remove_dat_file(dats_, bad).has_value()) << bad;
  // An error result alone would not prove that nothing was deleted, so the targets of the refused
  // names are checked on disk.
  EXPECT_TRUE(fs::exists(root_ / "outside.dat"));
  EXPECT_TRUE(fs::exists(dats_));
}

TEST(DatLookup, GameNameByCrcThenRawCrc) {
  DatIndex index;
  EXPECT_EQ(dat_game_name(index, "1A2B3C4D", "1A2B3C4D"), std::nullopt);
  index.insert(0x1A2B3C4D, "Proper");
  index.insert(0x0BADF00D, "Whole file");
  EXPECT_EQ(dat_game_name(index, "1a2b3c4d", ""), "Proper");
  // Both CRCs are in the index here, and the first argument wins. The second is consulted only
  // when the first finds nothing, as in the next check.
  EXPECT_EQ(dat_game_name(index, "1A2B3C4D", "0BADF00D"), "Proper");
  EXPECT_EQ(dat_game_name(index, "FFFFFFFF", "0badf00d"), "Whole file");
  EXPECT_EQ(dat_game_name(index, "FFFFFFFF", ""), std::nullopt);
  EXPECT_EQ(dat_game_name(index, "", ""), std::nullopt);
}

TEST(DatLookup, TypedCrcTexts) {
  // The result has three states: true or false when both texts reduce to eight hex digits, and
  // nullopt when either does not. That keeps an unusable text distinct from a real mismatch.
  struct Case {
    const char* a;
    const char* b;
    std::optional<bool> want;
  } cases[] = {
      {"crc32: 1a2b3c4d", "1A2B3C4D", true},
      {"0x1a2b3c4d", "1a2b3c4d", true},
      {"CRC = 1A2B 3C4D", "1a2b3c4d", true},
      {"CRC32=:=1a2b3c4d", "crc1A2B3C4D", true},
      {"\xE2\x80\x83"
       "1a2b\xC2\xA0"
       "3c4d ",
       "1A2B3C4D", true},  // Unicode white space
      {"1A2B3C4D", "1A2B3C4E", false},
      {"1A2B3C4", "1A2B3C4D", std::nullopt},
      {"1A2B3C4D", "1A2B3C4DD", std::nullopt},
      {"", "1A2B3C4D", std::nullopt},
      {"1A2B3C4D", "   ", std::nullopt},
      {"0x0x1A2B3C4D", "1A2B3C4D", std::nullopt},  // "0X" is removed once
      {"1A2B3C4G", "1A2B3C4G", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(crc_text_matches(c.a, c.b), c.want) << c.a << " / " << c.b;
  EXPECT_EQ(parse_crc_text(" crc: 0a0b0c0d "), "0A0B0C0D");
}

}  // namespace orvel
