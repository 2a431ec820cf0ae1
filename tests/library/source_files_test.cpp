// Files handed to the library operations that are unusual but ordinary: an empty file, and a
// file whose name is not valid UTF-8. Both are read like any other file.
#include <gtest/gtest.h>

#include "core/checksum.h"
#include "core/utf8path.h"
#include "library/apply.h"
#include "library/attachments.h"
#include "library/hacks.h"
#include "library/libops_fixture.h"
#include "library/patch_builders.h"
#include "library/roms.h"
#include "library/saves.h"

namespace fs = std::filesystem;

namespace orvel {
namespace {

using testing::LibraryTest;
using SourceFiles = LibraryTest;

TEST_F(SourceFiles, AnEmptyFileIsReadLikeAnyOther) {
  const fs::path empty_rom = put("Blank.sfc", std::string_view());
  auto linked = link_rom_file(db_, paths_.db_json, System::Gba, empty_rom);
  ASSERT_TRUE(linked) << linked.error();
  const Rom& rom = db_.roms.back();
  EXPECT_EQ(rom.system, System::Snes);  // by its extension
  EXPECT_EQ(rom.name, "Blank");
  EXPECT_EQ(rom.size, 0u);
  EXPECT_EQ(rom.crc32, "00000000");
  EXPECT_EQ(rom.raw_crc32, "00000000");
  const uint64_t rom_id = rom.id, set_id = rom.active_set;

  // A patch without content takes its format from the extension.
  auto hack = import_hack_file(db_, paths_, rom_id, set_id, put("Nothing.ips", std::string_view()));
  ASSERT_TRUE(hack) << hack.error();
  EXPECT_EQ(db_.roms.back().hack_sets[0].hacks.back().format, "IPS");
  EXPECT_EQ(
      read_file(paths_.hacks_dir / path_from_utf8(db_.roms.back().hack_sets[0].hacks.back().file))
          ->size(),
      0u);

  auto save = import_save_file(db_, paths_, rom_id, put("Blank.srm", std::string_view()));
  ASSERT_TRUE(save) << save.error();
  EXPECT_EQ(db_.roms.back().saves.back().kind, SaveKind::Sram);
  auto att = add_attachment(db_, paths_, rom_id, put("notes.txt", std::string_view()));
  ASSERT_TRUE(att) << att.error();
  EXPECT_TRUE(
      fs::exists(paths_.attachments_dir / path_from_utf8(db_.roms.back().attachments.back().file)));

  // Not an image: the signature test speaks, not the reading.
  auto cover = set_cover_from_file(db_, paths_, rom_id, put("box.png", std::string_view()));
  ASSERT_FALSE(cover);
  EXPECT_EQ(cover.error(), "This file is not a readable image.");

  // The empty patch reaches the patch engine, whose text names the hack.
  Rom copy = db_.roms.back();
  auto applied = apply_hack_set(paths_, copy, set_id, false);
  ASSERT_FALSE(applied);
  EXPECT_TRUE(applied.error().starts_with("Hack “Nothing”: ")) << applied.error();
  EXPECT_EQ(applied.error().find("not readable"), std::string::npos) << applied.error();

  // An empty ROM is patched from nothing.
  copy.hack_sets[0].hacks[0].file = "grow.ips";
  ASSERT_TRUE(
      write_file_replacing(paths_.hacks_dir / "grow.ips", testing::make_ips({{0, {0x41, 0x42}}})));
  auto grown = apply_hack_set(paths_, copy, set_id, false);
  ASSERT_TRUE(grown) << grown.error();
  EXPECT_EQ(grown->data, (std::vector<uint8_t>{0x41, 0x42}));
}

TEST_F(SourceFiles, ANameThatIsNotUtf8IsLinkedAsLossyText) {
  if constexpr (testing::BYTE_NAMES) {
    const fs::path odd = put("Spiel\xff.gba", std::string_view("GBA data"));
    auto id = link_rom_file(db_, paths_.db_json, System::Gba, odd);
    ASSERT_TRUE(id) << id.error();
    const Rom& rom = db_.roms.back();
    EXPECT_EQ(rom.name, "ROM");  // the stem is no text
    EXPECT_EQ(rom.link, (src_ / "Spiel\xEF\xBF\xBD.gba").string());
    EXPECT_EQ(rom.size, 8u);

    // Pointing an entry at such a file stores the same text.
    const fs::path other = put("Neu\xfe.gba", std::string_view("x"));
    ASSERT_TRUE(set_rom_link(db_, paths_.db_json, *id, other));
    EXPECT_EQ(db_.roms.back().link, (src_ / "Neu\xEF\xBF\xBD.gba").string());
    EXPECT_NE(read_text(paths_.db_json).find("Neu\xEF\xBF\xBD.gba"), std::string::npos);
  }
}

}  // namespace
}  // namespace orvel
