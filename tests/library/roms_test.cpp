/*
 * Runs the operations that link, copy in, delete and give covers to ROM entries, and checks the
 * database in memory, db.json and the files in the data folder against each other. Source files
 * are put into src_, and the fixture can block saving to provoke failures. Refusals are checked by
 * comparing the database with a copy taken before the call. Once an entry has been linked, a
 * failed save leaves it in memory, whereas a failed cover save puts the old state back.
 */
#include "library/roms.h"

#include <gtest/gtest.h>

#include "core/checksum.h"
#include "core/utf8path.h"
#include "helpers/links.h"
#include "library/libops_fixture.h"

namespace fs = std::filesystem;

namespace orvel {
namespace {

using testing::bytes_of;
using testing::LibraryTest;
using RomEntries = LibraryTest;

// Repeatable bytes for checksums. i * 31 alone repeats every 256 bytes; i >> 9 raises each block
// of 512 by one more, so with seed 1 byte 0 is 1 and byte 512 is 2. Leaving out a 512-byte header
// therefore gives different content, not just a shorter run of the same.
std::vector<uint8_t> pattern(size_t n, uint8_t seed = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + seed + (i >> 9));
  return v;
}

TEST_F(RomEntries, LinkRecordsIdsFactsAndBothChecksums) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    System system;
    std::vector<uint8_t> normalised;  // empty: as read
    size_t header;                    // bytes left out of `crc32`
  };
  std::vector<uint8_t> snes = pattern(512 + 0x8000);
  std::vector<uint8_t> nes = pattern(16 + 0x4000);
  std::copy_n("NES\x1A", 4, nes.begin());
  std::vector<uint8_t> v64 = pattern(0x1003);
  std::copy_n("\x37\x80\x40\x12", 4, v64.begin());
  std::vector<uint8_t> z64 = v64;
  // Swaps the bytes of each pair, so 37 80 40 12 becomes 80 37 12 40. The size 0x1003 is odd: the
  // last byte has no partner and stays where it is, as the loop bound requires.
  for (size_t i = 0; i + 1 < z64.size(); i += 2) std::swap(z64[i], z64[i + 1]);
  std::vector<Case> cases = {
      {"Copier.smc", snes, System::Snes, {}, 512},
      {"Plain.sfc", pattern(0x8000), System::Snes, {}, 0},
      {"Mario.nes", nes, System::Nes, {}, 16},
      {"NoHeader.nes", pattern(0x4000), System::Nes, {}, 0},
      {"Boy.GB", pattern(0x8000), System::Gb, {}, 0},
      {"Swapped.v64", v64, System::N64, z64, 0},
  };
  // Each link uses two ids, one for the ROM and one for its first hack set: 1 and 2, then 3 and 4.
  // next_id is the last id handed out, not the next free one.
  uint64_t expect_id = 1;
  for (const Case& c : cases) {
    fs::path p = put(c.name, c.bytes);
    // Gba is passed throughout although none of the cases is a GBA file, so the expected systems
    // can only come from the file itself.
    auto id = link_rom_file(db_, paths_.db_json, System::Gba, p);
    ASSERT_TRUE(id) << c.name << ": " << id.error();
    EXPECT_EQ(*id, expect_id);
    const Rom& r = db_.roms.back();
    EXPECT_EQ(r.active_set, expect_id + 1);
    ASSERT_EQ(r.hack_sets.size(), 1u);
    EXPECT_EQ(r.hack_sets[0].id, expect_id + 1);
    EXPECT_EQ(db_.next_id, expect_id + 1);
    expect_id += 2;
    EXPECT_EQ(r.system, c.system) << c.name;
    EXPECT_EQ(r.name, utf8_from_path(path_from_utf8(c.name).stem()));
    EXPECT_EQ(r.file, "");
    EXPECT_EQ(r.link, utf8_from_path(p));
    // Size and both checksums refer to the normalised image, which for the swapped N64 file is not
    // what lies on disk.
    const std::vector<uint8_t>& img = c.normalised.empty() ? c.bytes : c.normalised;
    EXPECT_EQ(r.size, img.size());
    EXPECT_EQ(r.raw_crc32, crc_hex(crc32(img))) << c.name;
    EXPECT_EQ(r.crc32, crc_hex(crc32(std::span(img).subspan(c.header)))) << c.name;
    // The 16 bytes of the NES header are left out of `crc32` as well but do not count as a copier
    // header; only the 512-byte case sets the flag.
    EXPECT_EQ(r.has_copier_header, c.header == 512);
  }
  EXPECT_TRUE(fs::exists(paths_.db_json));
  // The same file again is a second entry.
  ASSERT_TRUE(link_rom_file(db_, paths_.db_json, System::Snes, src_ / "Plain.sfc"));
  // The one more entry shares its link with an earlier one: linking does not look for duplicates.
  EXPECT_EQ(db_.roms.size(), cases.size() + 1);
}

TEST(RawCrc, DerivedFromTheBodyChecksumWithoutASecondPass) {
  std::vector<uint8_t> img = pattern(2048 + 512);
  RomInfo info;
  // Only the checksum of the 2048 bytes after the header is given; the result must equal that of
  // all 2560 bytes.
  info.crc32 = crc32(std::span(img).subspan(512));
  info.has_copier_header = true;
  EXPECT_EQ(raw_crc32_of(System::Snes, img, info), crc32(img));
  // Where body and image coincide the analysis' checksum is taken as it is.
  info.crc32 = 0x12345678;
  // The checksum is made up, so getting it back shows that it was not computed from the image
  // again. For a system other than SNES this holds even with the header flag set.
  EXPECT_EQ(raw_crc32_of(System::Gb, img, info), 0x12345678u);
  info.has_copier_header = false;
  EXPECT_EQ(raw_crc32_of(System::Snes, img, info), 0x12345678u);
}

TEST_F(RomEntries, RefusedFilesLeaveTheLibraryAsItWas) {
  add_entry();
  Database before = db_;
  for (const auto& bad : bad_sources("sfc")) {
    auto r = link_rom_file(db_, paths_.db_json, System::Snes, bad.path);
    ASSERT_FALSE(r) << bad.what;
    EXPECT_EQ(r.error(), "File not readable: " + bad.reason) << bad.what;
    EXPECT_EQ(db_, before) << bad.what;
  }
  // add_entry changes memory only and a refused file triggers no save, so db.json has not been
  // written yet.
  EXPECT_FALSE(fs::exists(paths_.db_json));
  break_saving();
  auto s = link_rom_file(db_, paths_.db_json, System::Snes, put("ok.sfc", pattern(64)));
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().starts_with("Saving failed: "));
  // One entry from add_entry and one from the link whose save failed.
  EXPECT_EQ(db_.roms.size(), 2u);  // the entry stays in memory
}

TEST_F(RomEntries, FolderWalkDepthFailuresAndOneSave) {
  // `deep` grows by one folder per round, so level1 lies one folder below "tree" and level9 nine
  // below.
  fs::path deep = "tree";
  for (int i = 1; i <= 9; ++i) {
    deep /= "d" + std::to_string(i);
    put(deep / ("level" + std::to_string(i) + ".SFC"), pattern(64));
  }
  put("tree/top.gba", pattern(64));
  put("tree/readme.txt", "x");
  test::Links links;
  links.unreadable(src_ / "tree" / "unreadable.sfc");
  // Not every system can make a FIFO; the result decides how many failures are expected further
  // down.
  const bool fifo = test::make_fifo(src_ / "tree" / "pipe.nes");
  put("tree/empty.gb", std::string_view());
  ASSERT_TRUE(links.folder(src_ / "tree" / "d1", src_ / "tree" / "linked-folder"));

  std::vector<fs::path> found;
  collect_rom_files(src_ / "tree", 0, found);
  auto has = [&](std::string_view name) {
    return std::any_of(found.begin(), found.end(),
                       [&](const fs::path& p) { return p.filename() == path_from_utf8(name); });
  };
  // The walk goes eight folders below its start, which makes level8 the last file found.
  EXPECT_TRUE(has("level8.SFC"));
  EXPECT_FALSE(has("level9.SFC"));
  // Collecting goes by name and does not open files, so the unreadable one is listed here and
  // fails only when it is linked.
  EXPECT_TRUE(has("unreadable.sfc"));
  EXPECT_FALSE(has("readme.txt"));

  auto counts = link_rom_folder(db_, paths_.db_json, System::Snes, src_ / "tree");
  // level1..8, top and the empty file, and level1..8 again through the link to d1 (followed
  // like a folder).
  EXPECT_EQ(counts.linked, 10u + 8u);
  EXPECT_EQ(counts.failed, fifo ? 2u : 1u);  // the unreadable file, the FIFO
  EXPECT_EQ(db_.roms.size(), counts.linked);
  EXPECT_NE(read_text(paths_.db_json).find("level8"), std::string::npos);

  // A file given in place of a folder yields zero counts, not an error.
  auto none = link_rom_folder(db_, paths_.db_json, System::Snes, src_ / "tree" / "top.gba");
  EXPECT_EQ(none.linked + none.failed, 0u);

  break_saving();
  size_t n = db_.roms.size();
  auto broken = link_rom_folder(db_, paths_.db_json, System::Snes,
                                src_ / "tree" / "d1" / "d2" / "d3" / "d4" / "d5" / "d6");
  EXPECT_EQ(broken.linked, 0u);
  // Depth counts from the folder the walk starts in. Starting at d6, level9 is only three folders
  // down and is found this time.
  EXPECT_EQ(broken.failed, 4u);  // level6..9, each counted failed as its save failed
  // Failed here means not saved: all four entries are in memory all the same.
  EXPECT_EQ(db_.roms.size(), n + 4);
}

TEST_F(RomEntries, DeleteRemovesOwnedFilesButNeverTheLinkedOne) {
  fs::path linked = put("Linked.sfc", pattern(64));
  auto id = link_rom_file(db_, paths_.db_json, System::Snes, linked);
  ASSERT_TRUE(id);
  Rom& r = db_.roms[0];
  // The entry has a link and a stored file at once. As long as the link is set, deleting leaves
  // the stored file alone.
  r.file = "1__Old copy.sfc";  // a stored copy left from before the link: kept
  r.cover = "1.png";
  // Hacks are held both directly on the ROM and in its hack sets; deletion has to go through both
  // lists.
  r.hacks.push_back(testing::hack_record(5, "l", "5__legacy.ips"));
  r.hack_sets[0].hacks.push_back(testing::hack_record(6, "h", "6__h.ips"));
  r.attachments.push_back(Attachment{.id = 7, .name = "a", .file = "7__a.txt"});
  r.saves.push_back(testing::save_record(8, "s", "8__s.srm"));
  // Seen from the saves folder this path leads to the linked file. It is not a plain file name, so
  // deletion must pass over it.
  r.saves.push_back(testing::save_record(9, "t", "../../src/Linked.sfc"));
  for (const fs::path& f :
       {paths_.roms_dir / path_from_utf8(r.file), paths_.covers_dir / path_from_utf8(r.cover),
        paths_.hacks_dir / "6__h.ips", paths_.attachments_dir / "7__a.txt",
        paths_.saves_dir / "8__s.srm"})
    ASSERT_TRUE(write_file_replacing(f, std::string_view("x")));
  // 5__legacy.ips is already missing: still a success.
  ASSERT_TRUE(delete_rom(db_, paths_, *id));
  EXPECT_TRUE(db_.roms.empty());
  EXPECT_TRUE(fs::exists(linked));
  EXPECT_TRUE(fs::exists(paths_.roms_dir / "1__Old copy.sfc"));
  for (const fs::path& d :
       {paths_.covers_dir, paths_.hacks_dir, paths_.attachments_dir, paths_.saves_dir})
    EXPECT_TRUE(fs::is_empty(d)) << d;

  // Without a link the stored file belongs to the entry and is removed with it, unlike the copy
  // above. The name starts with 3 because the first entry used ids 1 and 2.
  Rom& stored = add_entry();
  stored.file = "3__Stored.sfc";
  ASSERT_TRUE(
      write_file_replacing(paths_.roms_dir / path_from_utf8(stored.file), std::string_view("x")));
  ASSERT_TRUE(delete_rom(db_, paths_, stored.id));
  EXPECT_FALSE(fs::exists(paths_.roms_dir / "3__Stored.sfc"));
  // Deleting an id that does not exist counts as success.
  ASSERT_TRUE(delete_rom(db_, paths_, 99));
}

TEST_F(RomEntries, SetLinkNeedsAnExistingFile) {
  Rom& r = add_entry();
  r.file = "1__Game.sfc";
  r.crc32 = "12345678";
  Database before = db_;
  // src_ exists but is a folder, which is refused with the same message as a missing path.
  for (const fs::path& bad : {src_, src_ / "missing.sfc"}) {
    auto e = set_rom_link(db_, paths_.db_json, 1, bad);
    ASSERT_FALSE(e) << bad;
    EXPECT_EQ(e.error(), "File does not exist.");
    EXPECT_EQ(db_, before);
  }
  fs::path p = put("New.smc", "y");
  ASSERT_TRUE(set_rom_link(db_, paths_.db_json, 1, p));
  // Only the link may change: the stored file name and the checksum stay as they were, although
  // the new file has other content.
  Rom expected = before.roms[0];
  expected.link = utf8_from_path(p);
  EXPECT_EQ(db_.roms[0], expected);
}

TEST_F(RomEntries, CopyLinkedRomIn) {
  fs::path p = put("World.SMC", pattern(300));
  Rom& r = add_entry("Super Mario World (USA)");
  r.id = 7;
  db_.next_id = 7;
  r.link = utf8_from_path(p);
  // Size and checksum are deliberately wrong. Copying corrects the size to the 300 bytes read but
  // leaves the checksum untouched.
  r.size = 1;
  r.crc32 = "AAAAAAAA";
  ASSERT_TRUE(copy_linked_rom_into_database(db_, paths_, 7));
  const Rom& c = db_.roms[0];
  // The parentheses become underscores, and the extension is that of the linked file in lower
  // case, not the SNES default.
  EXPECT_EQ(c.file, "7__Super Mario World _USA_.smc");
  EXPECT_FALSE(c.link);
  EXPECT_EQ(c.size, 300u);
  EXPECT_EQ(c.crc32, "AAAAAAAA");
  EXPECT_EQ(read_file(paths_.roms_dir / path_from_utf8(c.file)).value(), pattern(300));
  EXPECT_TRUE(fs::exists(p));
  // With db.json removed, a save would show by the file coming back.
  fs::remove(paths_.db_json);
  ASSERT_TRUE(copy_linked_rom_into_database(db_, paths_, 7));  // nothing to do, no save
  EXPECT_FALSE(fs::exists(paths_.db_json));

  auto m = copy_linked_rom_into_database(db_, paths_, 8);
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error(), "ROM not found.");
  Rom& g = add_entry("Gone");
  g.link = utf8_from_path(src_ / "moved.sfc");
  Database before = db_;
  auto e = copy_linked_rom_into_database(db_, paths_, g.id);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error(), "Linked file not readable: No such file or directory");
  db_.roms.back().link = utf8_from_path(p);
  // The same link goes into the copy, so the comparison at the end shows only what the failed call
  // changed.
  before.roms.back().link = utf8_from_path(p);
  // The copy is written under a ".tmp" name first; a folder of that name makes the writing fail
  // after the source has been read.
  fs::create_directory(paths_.roms_dir / (std::to_string(g.id) + "__Gone.smc.tmp"));
  auto w = copy_linked_rom_into_database(db_, paths_, g.id);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error(), "Copying failed: Is a directory");
  EXPECT_EQ(db_, before);
}

TEST_F(RomEntries, FilePresence) {
  Rom r;
  EXPECT_FALSE(rom_file_present(paths_.roms_dir, r));  // empty file, no link
  r.file = "1__A.sfc";
  EXPECT_FALSE(rom_file_present(paths_.roms_dir, r));
  ASSERT_TRUE(write_file_replacing(paths_.roms_dir / r.file, std::string_view("x")));
  EXPECT_TRUE(rom_file_present(paths_.roms_dir, r));
  // The path leads to the file just written, yet a name with separators is refused before the disk
  // is asked.
  r.file = "../roms/1__A.sfc";
  EXPECT_FALSE(rom_file_present(paths_.roms_dir, r));
  // From here on the link decides. A missing target and a folder both count as not present, and a
  // file at the link is enough even though `file` still holds the refused name.
  r.link = utf8_from_path(src_ / "moved.sfc");
  EXPECT_FALSE(rom_file_present(paths_.roms_dir, r));
  r.link = utf8_from_path(src_);
  EXPECT_FALSE(rom_file_present(paths_.roms_dir, r));
  r.link = utf8_from_path(put("here.sfc", "x"));
  EXPECT_TRUE(rom_file_present(paths_.roms_dir, r));
}

TEST_F(RomEntries, CoverFromBytesNamesReplacesAndResetsFraming) {
  Rom& r = add_entry();
  db_.next_id = 11;
  r.id = 12;
  r.cover_zoom = 3;
  r.cover_off_x = 0.5f;
  auto png = bytes_of("png-bytes");
  ASSERT_TRUE(set_cover_from_bytes(db_, paths_, 12, png, "png"));
  EXPECT_EQ(db_.roms[0].cover, "12.png");
  EXPECT_EQ(db_.roms[0].cover_zoom, 1.0f);
  EXPECT_EQ(db_.roms[0].cover_off_x, 0.0f);
  // The extension is lower-cased. As the name changes from 12.png to 12.jpg, the old file has to
  // be removed, or it would stay behind with no entry naming it.
  ASSERT_TRUE(set_cover_from_bytes(db_, paths_, 12, bytes_of("jpg"), "JPG"));
  EXPECT_EQ(db_.roms[0].cover, "12.jpg");
  EXPECT_FALSE(fs::exists(paths_.covers_dir / "12.png"));
  // Extensions outside the stored set, and an empty one, are filed as png without converting the
  // bytes. Each round writes its own extension as content, which shows that the file under the
  // unchanged name was really replaced.
  for (const char* ext : {"gif", "", "webp"}) {
    ASSERT_TRUE(set_cover_from_bytes(db_, paths_, 12, bytes_of(ext), ext));
    EXPECT_EQ(db_.roms[0].cover, "12.png");
    EXPECT_EQ(read_text(paths_.covers_dir / "12.png"), ext);
  }
  // A failed replacement under the same name keeps the old cover.
  fs::create_directory(paths_.covers_dir / "12.png.tmp");
  Database before = db_;
  auto f = set_cover_from_bytes(db_, paths_, 12, bytes_of("new"), "png");
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error(), "Saving the cover failed: Is a directory");
  // "webp" is the content from the last round of the loop.
  EXPECT_EQ(read_text(paths_.covers_dir / "12.png"), "webp");
  EXPECT_EQ(db_, before);
  auto m = set_cover_from_bytes(db_, paths_, 77, bytes_of("x"), "bmp");
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error(), "ROM not found.");
  EXPECT_FALSE(fs::exists(paths_.covers_dir / "77.bmp"));  // no file without its ROM
}

TEST_F(RomEntries, FailedSaveOfANewCoverKeepsTheOldCoverNamed) {
  Rom& r = add_entry();
  ASSERT_TRUE(set_cover_from_bytes(db_, paths_, r.id, bytes_of("old"), "png"));
  db_.roms[0].cover_zoom = 2.5f;
  db_.roms[0].cover_off_y = 0.25f;
  // A copy, not a reference: it holds the zoom and offset set above, which a new cover would
  // reset.
  const Database before = db_;
  // The blocking path is kept so that saving can be allowed again further down.
  fs::path block = block_saving();
  auto f = set_cover_from_bytes(db_, paths_, 1, bytes_of("new"), "jpg");
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error(), "Saving failed: Is a directory");
  EXPECT_EQ(db_, before);  // name and framing of the old cover
  EXPECT_EQ(on_disk().roms.at(0).cover, "1.png");
  EXPECT_EQ(read_text(paths_.covers_dir / "1.png"), "old");
  // The new cover has a different name from the old one, so it is taken away again when the
  // database cannot name it.
  EXPECT_FALSE(fs::exists(paths_.covers_dir / "1.jpg"));
  // A first cover whose save fails leaves no file behind either.
  add_entry("Second");
  // The id is 3 because the first entry took 1 and 2.
  ASSERT_FALSE(set_cover_from_bytes(db_, paths_, 3, bytes_of("x"), "bmp"));
  EXPECT_EQ(db_.roms[1].cover, "");
  EXPECT_FALSE(fs::exists(paths_.covers_dir / "3.bmp"));

  fs::remove_all(block);
  ASSERT_TRUE(set_cover_from_bytes(db_, paths_, 1, bytes_of("new"), "jpg"));
  EXPECT_EQ(on_disk().roms.at(0).cover, "1.jpg");
  // The old cover is removed only once the new name has been saved; until then db.json still
  // refers to it.
  EXPECT_FALSE(fs::exists(paths_.covers_dir / "1.png"));
}

TEST_F(RomEntries, CoverFromFileChecksTheSignatureOnly) {
  add_entry();
  // Only the first six bytes make this a GIF; the rest is not image data, and it is accepted and
  // stored byte for byte.
  auto gif = bytes_of("GIF89a-rest");
  ASSERT_TRUE(set_cover_from_file(db_, paths_, 1, put("Box.GIF", gif)));
  EXPECT_EQ(db_.roms[0].cover, "1.png");
  EXPECT_EQ(read_file(paths_.covers_dir / "1.png").value(), gif);
  Database before = db_;
  // The extension says png but the content is text, so the name alone does not make a file an
  // image.
  auto t = set_cover_from_file(db_, paths_, 1, put("notes.png", "just text"));
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error(), "This file is not a readable image.");
  auto m = set_cover_from_file(db_, paths_, 1, src_ / "missing.png");
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error(), "Image not readable: No such file or directory");
  EXPECT_EQ(db_, before);

  const char* signatures[] = {"\x89PNG\r\n\x1A\n", "\xFF\xD8\xFF", "GIF87a",   "RIFF1234WEBP",
                              "MM\x00\x2A",        "II\x2A\x00",   "DDS ",     "BM",
                              "#?RADIANCE",        "qoif",         "farbfeld", "P6",
                              "\x76\x2F\x31\x01"};
  // The lengths are given by hand because the two TIFF signatures contain zero bytes, where strlen
  // would stop early. In the RIFF case the four bytes before "WEBP" are a size and may be
  // anything.
  size_t lens[] = {8, 3, 6, 12, 4, 4, 4, 2, 10, 4, 8, 2, 4};
  for (size_t i = 0; i < std::size(signatures); ++i)
    EXPECT_TRUE(
        has_image_signature(std::span(reinterpret_cast<const uint8_t*>(signatures[i]), lens[i])))
        << i;
  // Arrays rather than strings, again because of the zero bytes. The AVIF mark begins at offset 4,
  // after a box length.
  const uint8_t ico[] = {0, 0, 1, 0},
                avif[] = {0, 0, 0, 0x1C, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f'};
  EXPECT_TRUE(has_image_signature(ico));
  EXPECT_TRUE(has_image_signature(avif));
  // Near misses: a RIFF file of another kind, unknown digits in known marks, and a single "B",
  // which is shorter than "BM" and must not be read past its end.
  for (const char* no : {"P8", "GIF88a", "RIFF1234WAVE", "B"})
    EXPECT_FALSE(has_image_signature(bytes_of(no))) << no;
}

}  // namespace
}  // namespace orvel
