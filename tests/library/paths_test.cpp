#include "library/paths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/utf8path.h"
#include "library/roms.h"

namespace orvel {
namespace {

TEST(DataPaths, TenPathsUnderTheDataFolder) {
  DataPaths p = make_data_paths("/x/RomDatenbank");
  EXPECT_EQ(p.data_dir, "/x/RomDatenbank");
  EXPECT_EQ(p.roms_dir, "/x/RomDatenbank/roms");
  EXPECT_EQ(p.hacks_dir, "/x/RomDatenbank/hacks");
  EXPECT_EQ(p.covers_dir, "/x/RomDatenbank/covers");
  EXPECT_EQ(p.attachments_dir, "/x/RomDatenbank/attachments");
  EXPECT_EQ(p.saves_dir, "/x/RomDatenbank/saves");
  EXPECT_EQ(p.emulators_dir, "/x/RomDatenbank/emulatoren");
  EXPECT_EQ(p.tmp_dir, "/x/RomDatenbank/tmp");
  EXPECT_EQ(p.dats_dir, "/x/RomDatenbank/dats");
  EXPECT_EQ(p.db_json, "/x/RomDatenbank/db.json");
}

// Names that are not UTF-8 exist only where names are bytes; elsewhere the text's path holds
// U+FFFD in their place.
constexpr bool BYTE_NAMES = sizeof(std::filesystem::path::value_type) == 1;

TEST(PathStem, Cases) {
  struct Case {
    const char* path;
    const char* stem;
  } cases[] = {
      {"a.b.sfc", "a.b"},
      {"readme", "readme"},
      {".hidden", ".hidden"},
      {"/roms/Zelda(E).SRM", "Zelda(E)"},
      {"name.", "name"},
      {"", "ROM"},
      {"/", "ROM"},
      {"dir/..", "ROM"},
      {"dir/sub/", "sub"},
      {"D:\\Spiele\\Demo.gba", "Demo"},
      {"bad\xff.sav", BYTE_NAMES ? "ROM" : "bad\xEF\xBF\xBD"},
      {"Pokémon.gb", "Pokémon"},
      // "." parts at the end name no file: the part before them does.
      {"dir/x.sfc/.", "x"},
      {"a/./", "a"},
      {".", "ROM"},
      {"/.", "ROM"},
  };
  for (const Case& c : cases) EXPECT_EQ(path_stem(path_from_utf8(c.path)), c.stem) << c.path;
}

TEST(StorageExtension, LowerCasedOrTheSystemDefault) {
  EXPECT_EQ(storage_extension("/a/Game.SMC", System::Snes), "smc");
  EXPECT_EQ(storage_extension("/a/Sonic.SMD", System::Md), "smd");
  EXPECT_EQ(storage_extension("/a/game", System::Gba), "gba");
  EXPECT_EQ(storage_extension("/a/game.", System::Snes), "sfc");
  // Indexed by the enum's value, so the order must match the declaration of System; a system added
  // to ALL_SYSTEMS needs an entry here, or the loop reads past the end.
  const char* defaults[] = {"sfc", "z64", "nes", "gb", "gba", "bin", "iso", "md", "sms", "nds"};
  for (System s : ALL_SYSTEMS) EXPECT_EQ(storage_extension("x", s), defaults[static_cast<int>(s)]);
}

TEST(SaveFileName, Cases) {
  EXPECT_EQ(save_file_name(17, "/s/Zelda(E).SRM"), "17__Zelda_E_.srm");
  EXPECT_EQ(save_file_name(3, "/s/My Game.sav"), "3__My Game.sav");
  EXPECT_EQ(save_file_name(5, "/s/readme"), "5__readme");
  EXPECT_EQ(save_file_name(5, "/s/.hidden"), "5__.hidden");
  EXPECT_EQ(save_file_name(9, path_from_utf8("/s/Pokémon.sav")), "9__Pok_mon.sav");
  EXPECT_EQ(save_file_name(12, path_from_utf8("/s/\xff\xfe.sav")),
            BYTE_NAMES ? "12__ROM.sav" : "12____.sav");
}

// What follows the last dot of a Linux name can hold characters no stored name may: the name
// made for it is still one that becomes a path (a ROM, save or attachment so named imports).
TEST(StoredNames, ExtensionsWithCharactersAStoredNameCannotHoldAreMadeStorable) {
  struct Case {
    const char* file;
    const char* save_name;
    const char* rom_extension;
  } cases[] = {
      {"/s/Hack v1.0: final", "7__Hack v1.0_ final", "0_ final"},
      {"/s/notes v1.2 ", "7__notes v1.2", "2"},
      {"/s/a.b<c>|d", "7__a.b_c__d", "b_c__d"},
      {"/s/x.sfc:evil", "7__x.sfc_evil", "sfc_evil"},
      {"/s/tail. .", "7__tail", "sfc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string name = save_file_name(7, c.file);
    EXPECT_EQ(name, c.save_name);
    EXPECT_TRUE(is_plain_file_name(name));
    EXPECT_EQ(storage_extension(c.file, System::Snes), c.rom_extension);
  }
}

// A name from db.json may come from a backup or another folder; only one plain file name
// may become a path, so nothing outside the data folder can be opened or removed.
TEST(JoinPath, OnlyPlainFileNamesBecomePaths) {
  EXPECT_EQ(join_path("/d/saves", "17__x.srm"), std::filesystem::path("/d/saves/17__x.srm"));
  EXPECT_EQ(join_path("/d/saves", ".hidden"), std::filesystem::path("/d/saves/.hidden"));
  EXPECT_EQ(join_path("/d/saves", "a..b"), std::filesystem::path("/d/saves/a..b"));
  const char* refused[] = {"",      ".",     "..",    "../db.json", "/etc/passwd",
                           "sub/x", "..\\x", "C:\\x", "a/"};
  for (const char* n : refused) {
    EXPECT_FALSE(join_path("/d/saves", n)) << n;
    EXPECT_FALSE(is_plain_file_name(n)) << n;
  }
  // The length is given because a plain literal would end at the NUL and pass as "a".
  EXPECT_FALSE(join_path("/d/saves", std::string_view("a\0b", 3)));
}

// A data folder moves between Linux and Windows through backups, so a stored name is used only
// when both systems hold it as it is; a name one of them cannot hold names no file on either,
// rather than something else on one of them (a drive, a share, a device, a stream, a name
// Windows would cut short).
TEST(JoinPath, NamesEitherSystemCannotHoldAreRefusedOnBoth) {
  std::string emoji_128;
  for (int i = 0; i < 128; ++i) emoji_128 += "\xF0\x9F\x8E\xAE";  // 256 UTF-16 units
  const std::string refused[] = {
      "C:\\",      "C:",       "C:x",        "c:db.json",    "\\\\server\\share",
      "CON",       "con",      "NUL.txt",    "nul .txt",     "Aux.sfc",
      "COM1",      "lpt9.log", "CONIN$",     "COM\xC2\xB9",  "x.",
      "x ",        "x.sfc.",   "a.sfc:evil", "a.sfc::$DATA", "a?b",
      "a*b",       "a<b",      "a>b",        "a|b",          "a\"b",
      "tab\there", "\x7F",     "a\xFF.sfc",  "\xC3",         std::string(256, 'a'),
      emoji_128,   "C:/x",     "/",          "x. .",         "a.sfc:evil:$DATA",
      "x.sfc ",    "CONOUT$",  "con.tar.gz", "\\\\.\\CON",   "\\\\?\\C:\\x",
  };
  for (const std::string& n : refused) {
    EXPECT_FALSE(is_plain_file_name(n)) << n;
    EXPECT_FALSE(join_path("/d/roms", n)) << n;
  }
  const std::string accepted[] = {
      "1__Pok\xC3\xA9mon.gb",
      "2__\xE6\x97\xA5\xE6\x9C\xAC.nds",
      "3__\xF0\x9F\x8E\xAE.z64",
      "com10",
      "console",
      "nul_.txt",
      "conx.sfc",
      std::string(255, 'a'),
      ".x",
  };
  for (const std::string& n : accepted) EXPECT_TRUE(is_plain_file_name(n)) << n;
}

// Such a name is reported missing even where a file of that name exists on Linux.
TEST(JoinPath, AStoredNameWindowsCannotHoldIsMissingOnLinuxToo) {
  const auto dir = std::filesystem::temp_directory_path() / "orvel_paths_portable";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Rom rom;
  for (const char* name : {"1__x.sfc:evil", "CON", "1__x.sfc."}) {
    std::ofstream(dir / name) << "x";
    if (!std::filesystem::exists(dir / name)) continue;  // a system that cannot hold it
    rom.file = name;
    EXPECT_FALSE(rom_file_present(dir, rom)) << name;
  }
  rom.file = "1__x.sfc";
  std::ofstream(dir / path_from_utf8(rom.file)) << "x";
  EXPECT_TRUE(rom_file_present(dir, rom));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orvel
