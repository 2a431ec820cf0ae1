/*
 * Checks how apply_hack_set turns a ROM record and its patches into a patched image. The fixture
 * writes real files into the folders of paths_ and enters them in db_; the tests then ask for set
 * 2 and compare the bytes, the applied names, the warnings or the exact error text. The ROM is
 * stored before its hacks, because hack() appends to the first hack set of the record it is given.
 * Tests that store a second ROM empty db_ first, so that the new set has id 2 again.
 */
#include "library/apply.h"

#include <gtest/gtest.h>

#include "core/checksum.h"
#include "core/utf8path.h"
#include "library/libops_fixture.h"
#include "library/patch_builders.h"

namespace fs = std::filesystem;

namespace orvel {
namespace {

using testing::LibraryTest;
using testing::make_ips;

std::vector<uint8_t> image(size_t n) {
  std::vector<uint8_t> v(n);
  // Mixing in the high byte makes neighbouring 256-byte blocks differ: byte 0 is 0 and byte 256 is
  // 1, so data moved by a whole block is noticed.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i ^ (i >> 8));
  return v;
}

class Apply : public LibraryTest {
 protected:
  // A stored ROM with one set (id 2) and the given hacks, each stored in the hacks folder.
  Rom& stored_rom(System sys, const std::vector<uint8_t>& bytes) {
    Rom& r = add_entry("Game", sys);
    r.file = "1__Game.bin";
    EXPECT_TRUE(write_file_replacing(paths_.roms_dir / path_from_utf8(r.file), bytes));
    return r;
  }
  Hack& hack(Rom& r, std::string name, const std::vector<uint8_t>& patch) {
    // The counter is raised first, so the id is its new value. The file name ends in .ips for any
    // patch, also for the UPS patch of WarningsCarryTheHackName, which must still be applied as
    // UPS.
    uint64_t id = ++db_.next_id;
    std::string file = std::to_string(id) + "__" + name + ".ips";
    EXPECT_TRUE(write_file_replacing(paths_.hacks_dir / path_from_utf8(file), patch));
    r.hack_sets[0].hacks.push_back(testing::hack_record(id, std::move(name), file));
    // Use the reference before adding another hack: push_back may move the records.
    return r.hack_sets[0].hacks.back();
  }
};

TEST_F(Apply, EnabledVisibleHacksInOrder) {
  Rom& r = stored_rom(System::Gba, image(4096));
  hack(r, "First", make_ips({{0, {0x11, 0x12}}}));
  hack(r, "Hidden", make_ips({{2, {0xEE}}})).hidden = true;  // ticked but hidden
  hack(r, "Off", make_ips({{3, {0xEE}}})).enabled = false;
  // It overwrites the 0x12 that First left at offset 1, so the result shows the order: the other
  // way round, byte 1 would be 0x12.
  hack(r, "Second", make_ips({{1, {0x22}}})).level = 4;  // indentation plays no part
  auto out = apply_hack_set(paths_, r, 2, false);
  ASSERT_TRUE(out) << out.error();
  std::vector<uint8_t> want = image(4096);
  want[0] = 0x11;
  want[1] = 0x22;
  EXPECT_EQ(out->data, want);
  EXPECT_EQ(out->applied, (std::vector<std::string>{"First", "Second"}));
  EXPECT_TRUE(out->warnings.empty());
}

TEST_F(Apply, NothingTickedIsAnErrorEvenWithAReadableRom) {
  Rom& r = stored_rom(System::Gba, image(64));
  const std::string none = "No hack selected. Tick at least one hack.";
  auto empty = apply_hack_set(paths_, r, 2, false);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), none);
  hack(r, "A", make_ips({})).enabled = false;
  Hack& b = hack(r, "B", make_ips({}));
  b.hidden = true;
  EXPECT_EQ(apply_hack_set(paths_, r, 2, false).error(), none);
  // The unknown id gets the same text as an empty set, not one of its own.
  EXPECT_EQ(apply_hack_set(paths_, r, 99, false).error(), none);  // a missing set
}

TEST_F(Apply, CopierHeaderIsDroppedOnlyForSuperNintendoWhenAsked) {
  std::vector<uint8_t> rom = image(1049088);  // 1 MiB + 512
  auto patch = make_ips({{0, {0xAB}}});
  struct Case {
    System system;
    bool strip;
    size_t header;
  } cases[] = {{System::Snes, true, 512}, {System::Snes, false, 0}, {System::Gb, true, 0}};
  for (const Case& c : cases) {
    // Starts the ids afresh so the set is number 2 again; references into the old database end
    // here.
    db_ = Database{};
    Rom& r = stored_rom(c.system, rom);
    hack(r, "H", patch);
    auto out = apply_hack_set(paths_, r, 2, c.strip);
    ASSERT_TRUE(out) << out.error();
    // Patch offsets count from behind the dropped header: with 512 bytes gone, offset 0 of the
    // patch is byte 512 of the stored file.
    std::vector<uint8_t> want(rom.begin() + static_cast<ptrdiff_t>(c.header), rom.end());
    want[0] = 0xAB;
    EXPECT_EQ(out->data, want) << int(c.system) << c.strip;
  }
  // A 512-byte image loses everything.
  db_ = Database{};
  Rom& r = stored_rom(System::Snes, image(512));
  hack(r, "Grow", make_ips({{0, {1, 2}}}));
  auto out = apply_hack_set(paths_, r, 2, true);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->data, (std::vector<uint8_t>{1, 2}));
}

TEST_F(Apply, N64AndMegaDriveImagesArePatchedInCanonicalForm) {
  std::vector<uint8_t> big = image(64);
  std::copy_n("\x80\x37\x12\x40", 4, big.begin());
  std::vector<uint8_t> little = big;
  // Reverses each group of four, so the file starts 40 12 37 80. Offset 8 of the patch means the
  // big-endian image, where the stored file has that byte at 11; the result stays big-endian.
  for (size_t i = 0; i + 3 < little.size(); i += 4)
    std::reverse(little.begin() + i, little.begin() + i + 4);
  Rom& n = stored_rom(System::N64, little);
  hack(n, "N", make_ips({{8, {0x5A}}}));
  auto out = apply_hack_set(paths_, n, 2, false);
  ASSERT_TRUE(out) << out.error();
  std::vector<uint8_t> want = big;
  want[8] = 0x5A;
  EXPECT_EQ(out->data, want);

  // SMD layout: 512-byte header (AA BB at 8, 9), one block of odd bytes then even bytes.
  std::vector<uint8_t> plain = image(16384);
  std::vector<uint8_t> smd(512, 0);
  smd[8] = 0xAA;
  smd[9] = 0xBB;
  smd.resize(512 + 16384);
  // For j = 0, plain[1] goes to 512 and plain[0] to 8704, so a patch at offset 0 only hits the
  // right byte once the halves are interleaved again.
  for (size_t j = 0; j < 8192; ++j) {
    smd[512 + j] = plain[2 * j + 1];
    smd[512 + 8192 + j] = plain[2 * j];
  }
  db_ = Database{};
  Rom& m = stored_rom(System::Md, smd);
  hack(m, "M", make_ips({{0, {0x77}}}));
  auto md = apply_hack_set(paths_, m, 2, false);
  ASSERT_TRUE(md) << md.error();
  plain[0] = 0x77;
  EXPECT_EQ(md->data, plain);
}

TEST_F(Apply, FirstFailureEndsItAndNamesTheHack) {
  Rom& r = stored_rom(System::Gba, image(256));
  hack(r, "Good", make_ips({{0, {1}}}));
  // The length is given because the text holds zero bytes. After the PATCH mark only two bytes of
  // a three-byte record offset follow.
  hack(r, "Broken", testing::bytes_of(std::string_view("PATCH\0\0", 7)));
  hack(r, "Never", make_ips({}));
  auto out = apply_hack_set(paths_, r, 2, false);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), "Hack “Broken”: The patch file is incomplete or damaged.");

  fs::remove(paths_.hacks_dir / path_from_utf8(r.hack_sets[0].hacks[1].file));
  EXPECT_EQ(apply_hack_set(paths_, r, 2, false).error(),
            "Hack “Broken” not readable: No such file or directory");
  // Only the program's own words change with the language; the system's reason stays as it is.
  lang_english = false;
  EXPECT_EQ(apply_hack_set(paths_, r, 2, false).error(),
            "Hack „Broken“ nicht lesbar: No such file or directory");
}

TEST_F(Apply, WarningsCarryTheHackName) {
  std::vector<uint8_t> rom = image(512);
  std::vector<uint8_t> target = rom;
  target[10] ^= 0xFF;
  Rom& r = stored_rom(System::Gba, rom);
  // The flipped bit makes the source checksum wrong, which must lead to a warning and not stop the
  // patch.
  hack(r, "Other version", testing::make_ups(rom, target, crc32(rom) ^ 1));
  auto out = apply_hack_set(paths_, r, 2, false);
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(out->data, target);
  ASSERT_FALSE(out->warnings.empty());
  EXPECT_TRUE(out->warnings[0].starts_with("Other version: ")) << out->warnings[0];
}

TEST_F(Apply, UnreadableRomTexts) {
  Rom& r = stored_rom(System::Gba, image(64));
  hack(r, "H", make_ips({}));
  Rom copy = r;
  // The copy still names a readable stored file, so the error shows that a link takes precedence
  // and there is no falling back.
  copy.link = utf8_from_path(src_ / "moved.gba");
  EXPECT_EQ(apply_hack_set(paths_, copy, 2, false).error(),
            "Linked ROM not found: No such file or directory");
  copy.link.reset();
  copy.file = "../src/escape.gba";
  put("escape.gba", "x");
  EXPECT_EQ(apply_hack_set(paths_, copy, 2, false).error(),
            "ROM not readable: No such file or directory");
  fs::remove(paths_.roms_dir / path_from_utf8(r.file));
  EXPECT_EQ(apply_hack_set(paths_, r, 2, false).error(),
            "ROM not readable: No such file or directory");
  copy.link = utf8_from_path(put("linked.gba", image(64)));
  EXPECT_TRUE(apply_hack_set(paths_, copy, 2, false));
}

}  // namespace
}  // namespace orvel
