/*
 * Tests adding, editing, moving and deleting emulator records, and storing their icons, against
 * real files in a data folder. Calls change the database in memory and, where they save, write the
 * JSON file, so a test compares three things: the returned result, the record in db_ and what is
 * on disk. Several tests delete the JSON file first, because its return or absence then shows
 * whether the next call saved. Icons lie in a separate folder under the record's id, so record and
 * file can succeed or fail apart. The last test needs no database and checks how relative program
 * paths are resolved.
 */
#include "library/emulators.h"

#include <gtest/gtest.h>

#include <ctime>

#include "core/image.h"
#include "core/utf8path.h"
#include "helpers/image_builder.h"
#include "helpers/pe_builder.h"
#include "helpers/temp_dir.h"
#include "libops_fixture.h"
#include "library/store.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using testing::bytes_of;

class Emulators : public testing::LibraryTest {
 protected:
  fs::path exe_with_icon() {
    test::Bytes bmp = test::icon_bitmap32(32, 32, 10, 200, 30);
    // Joined with the system's own separator, as a chosen file's path is.
    return put(fs::path("Emus") / "AdvanceEmu" / "AdvanceEmu.exe",
               test::exe_with_icons({{32, 32, 32, uint32_t(bmp.size()), 1}}, {bmp}));
  }
  // Appends a record directly, without saving and without touching next_id, so a test can choose
  // its own ids. The reference points into db_.emulators and may dangle after the next append; use
  // it before calling emu or add_emulator again.
  Emulator& emu(uint64_t id, System sys, std::string name) {
    Emulator e;
    e.id = id;
    e.system = sys;
    e.name = std::move(name);
    db_.emulators.push_back(e);
    return db_.emulators.back();
  }
  std::vector<std::string> order() const {
    std::vector<std::string> out;
    for (auto& e : db_.emulators) out.push_back(e.name);
    return out;
  }
  // Reads the database back from its file, so a test can tell a change that was saved from one
  // made only in memory.
  Database on_disk() { return load_database(paths_).db; }
};

TEST_F(Emulators, AddTakesTheFolderNameAndTheProgramsIcon) {
  // The counter is raised before it is used: 41 here gives the new record id 42, and with it the
  // icon name 42.png.
  db_.next_id = 41;
  fs::path exe = exe_with_icon();
  auto id = add_emulator(db_, paths_, System::Gba, exe);
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(*id, 42u);
  ASSERT_EQ(db_.emulators.size(), 1u);
  const Emulator& e = db_.emulators[0];
  EXPECT_EQ(e.name, "AdvanceEmu");
  EXPECT_EQ(e.system, System::Gba);
  EXPECT_EQ(e.path, utf8_from_path(exe));
  EXPECT_EQ(e.args, "{rom}");
  EXPECT_TRUE(e.version.empty());
  EXPECT_TRUE(e.notes.empty());
  EXPECT_EQ(e.icon, "42.png");
  EXPECT_EQ(e.icon_zoom, 1.0f);
  auto png = read_file(paths_.emulators_dir / "42.png");
  ASSERT_TRUE(png);
  auto img = decode_png(*png, 4);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 32u);
  // Index 1 is the green byte of the first pixel, 200 as painted by exe_with_icon, so the stored
  // picture really comes from the program.
  EXPECT_EQ(img->pixels[1], 200);
  EXPECT_EQ(on_disk().emulators, db_.emulators);
}

TEST_F(Emulators, AddWithoutIconOrFolderNameAndRefusals) {
  // A bare file name has no folder part to take a name from, so the file's stem is used. The path
  // only resolves while src_ is the current folder. The old folder is restored before the ASSERT,
  // since a failing ASSERT leaves the test at once and later tests would run in the wrong place.
  fs::path old = fs::current_path();
  put("superemu.exe", "no PE here");
  fs::current_path(src_);
  auto id = add_emulator(db_, paths_, System::Snes, "superemu.exe");
  fs::current_path(old);
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(db_.emulators.back().name, "superemu");
  EXPECT_TRUE(db_.emulators.back().icon.empty());
  // The folder is named by its own part, whatever "." parts follow it; ".." names none.
  put("Emus/SuperEmu/superemu-x64.exe", "no PE here");
  put("Emus/superemu.exe", "no PE here");
  ASSERT_TRUE(add_emulator(db_, paths_, System::Snes, src_ / "Emus/SuperEmu/./superemu-x64.exe"));
  EXPECT_EQ(db_.emulators.back().name, "SuperEmu");
  // The file opened lies in Emus, but the path's folder part ends in "..", so the name falls back
  // to the stem "superemu" instead of becoming "Emus".
  ASSERT_TRUE(add_emulator(db_, paths_, System::Snes, src_ / "Emus/SuperEmu/../superemu.exe"));
  EXPECT_EQ(db_.emulators.back().name, "superemu");

  uint64_t next = db_.next_id;
  fs::remove(paths_.db_json);
  // A folder, a missing file and an empty path are refused alike. The checks after the loop show
  // that a refusal uses up no id, adds no record and saves nothing.
  for (const fs::path& bad : {src_, src_ / "missing.exe", fs::path()}) {
    auto r = add_emulator(db_, paths_, System::Snes, bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "File does not exist.");
    EXPECT_FALSE(relink_emulator(db_, paths_.db_json, db_.emulators[0].id, bad));
  }
  EXPECT_EQ(db_.next_id, next);
  EXPECT_EQ(db_.emulators.size(), 3u);
  EXPECT_FALSE(fs::exists(paths_.db_json));
}

TEST_F(Emulators, UpdateTrimsAndUnknownIdsStillSave) {
  Emulator& e = emu(3, System::Snes, "Old");
  e.version = "1";
  // Each blank field has its own rule: a blank name keeps the old one, blank arguments become
  // "{rom}", the version is trimmed and may end up empty, and notes are kept exactly as typed.
  ASSERT_TRUE(update_emulator(db_, paths_.db_json, 3, "   ", " 2.0 ", "  ", "  n  "));
  EXPECT_EQ(db_.emulators[0].name, "Old");
  EXPECT_EQ(db_.emulators[0].version, "2.0");
  EXPECT_EQ(db_.emulators[0].args, "{rom}");
  EXPECT_EQ(db_.emulators[0].notes, "  n  ");
  // U+3000 is the ideographic space, so trimming must cover Unicode blanks and not just ASCII
  // ones.
  ASSERT_TRUE(update_emulator(db_, paths_.db_json, 3, "\u3000New\t", "", " -f {rom} ", ""));
  EXPECT_EQ(db_.emulators[0].name, "New");
  EXPECT_EQ(db_.emulators[0].args, "-f {rom}");

  Database before = db_;
  // The relink target must exist, or relinking would fail on the file check before the unknown id
  // matters.
  test::write_text(paths_.data_dir / "prog", "p");
  // The unary plus turns each lambda into a plain function pointer. Without it the three lambdas
  // have different types and the braced list could not be deduced.
  for (auto op : {+[](Database&d, const DataPaths&p) {
                    return update_emulator(d, p.db_json, 99, "x", "", "", "");
                  },
                  +[](Database&d, const DataPaths&p) {
                    return relink_emulator(d, p.db_json, 99, p.data_dir / "prog");
                  },
                  +[](Database&d, const DataPaths&p) { return delete_emulator(d, p, 99); }}) {
    fs::remove(paths_.db_json);
    ASSERT_TRUE(op(db_, paths_));
    EXPECT_TRUE(fs::exists(paths_.db_json));
    EXPECT_EQ(db_, before);
  }
  break_saving();
  // A failed save is reported but not rolled back: the new name stays in memory while the file
  // lacks it.
  auto r = update_emulator(db_, paths_.db_json, 3, "Kept", "", "", "");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Saving failed: ")) << r.error();
  EXPECT_EQ(db_.emulators[0].name, "Kept");
}

TEST_F(Emulators, MoveSwapsWithTheNeighbourOfTheSameSystem) {
  emu(1, System::Snes, "A");
  emu(2, System::Nes, "B");
  emu(3, System::Snes, "C");
  // The neighbour is the nearest record of the same system, not the adjacent one. Moving 3 up in
  // A, B, C skips the Nes entry B and swaps C with A, so B keeps its place.
  ASSERT_TRUE(move_emulator(db_, paths_.db_json, 3, true));
  EXPECT_EQ(order(), (std::vector<std::string>{"C", "B", "A"}));
  fs::remove(paths_.db_json);
  ASSERT_TRUE(move_emulator(db_, paths_.db_json, 3, true));  // already first: saves anyway
  EXPECT_TRUE(fs::exists(paths_.db_json));
  ASSERT_TRUE(move_emulator(db_, paths_.db_json, 1, false));  // already last of Snes
  ASSERT_TRUE(move_emulator(db_, paths_.db_json, 2, false));  // only Nes emulator
  EXPECT_EQ(order(), (std::vector<std::string>{"C", "B", "A"}));
  fs::remove(paths_.db_json);
  // An unknown id counts as success here too, but unlike update, relink and delete it writes no
  // file.
  ASSERT_TRUE(move_emulator(db_, paths_.db_json, 77, true));
  EXPECT_FALSE(fs::exists(paths_.db_json));
}

TEST_F(Emulators, DeleteRemovesOnlyItsOwnIconFile) {
  emu(5, System::Snes, "A").icon = "5.png";
  emu(6, System::Snes, "B").icon = "../db.json";  // a hand-edited name is not followed
  put("x", "");
  test::write_text(paths_.emulators_dir / "5.png", "png");
  test::write_text(paths_.db_json, "{}");
  ASSERT_TRUE(delete_emulator(db_, paths_, 5));
  EXPECT_FALSE(fs::exists(paths_.emulators_dir / "5.png"));
  ASSERT_TRUE(delete_emulator(db_, paths_, 6));
  EXPECT_TRUE(fs::exists(paths_.db_json));
  EXPECT_TRUE(db_.emulators.empty());
  emu(7, System::Snes, "C").icon = "7.png";  // file already gone
  EXPECT_TRUE(delete_emulator(db_, paths_, 7));
}

TEST_F(Emulators, IconsFromExecutablesAndImageFiles) {
  emu(8, System::Snes, "E").path = utf8_from_path(exe_with_icon());
  // Zoom and offset start away from their defaults so that the reset done by loading a new icon
  // can be seen.
  db_.emulators[0].icon_zoom = 3.0f;
  db_.emulators[0].icon_off_x = 0.5f;
  ASSERT_TRUE(load_emulator_icon_from_exe(db_, paths_, 8));
  EXPECT_EQ(db_.emulators[0].icon, "8.png");
  EXPECT_EQ(db_.emulators[0].icon_zoom, 1.0f);
  EXPECT_EQ(db_.emulators[0].icon_off_x, 0.0f);
  EXPECT_EQ(on_disk().emulators[0].icon, "8.png");

  auto none = load_emulator_icon_from_exe(db_, paths_, 9);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "Emulator not found.");
  db_.emulators[0].path = utf8_from_path(put("plain.exe", "MZ nothing"));
  auto no_icon = load_emulator_icon_from_exe(db_, paths_, 8);
  ASSERT_FALSE(no_icon);
  EXPECT_EQ(no_icon.error(), "No icon could be read from this .exe.");

  // Decodable images are stored as PNG; anything else as it is.
  Image img{3, 2, 3, std::vector<uint8_t>(18, 77)};
  ASSERT_TRUE(set_emulator_icon_from_image(db_, paths_, 8, put("i.png", *encode_png(img))));
  // Passing 0 keeps the channel count stored in the file, so the check for 3 shows that RGB was
  // not widened to RGBA.
  auto stored = decode_png(*read_file(paths_.emulators_dir / "8.png"), 0);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->channels, 3u);
  EXPECT_EQ(stored->width, 3u);
  // The length 10 is needed because the GIF header contains zero bytes; without it the string
  // would end after seven characters.
  for (std::string odd : {std::string("GIF89a\x01\x00\x01\x00", 10), std::string("just text")}) {
    ASSERT_TRUE(set_emulator_icon_from_image(db_, paths_, 8, put("odd", odd)));
    EXPECT_EQ(read_text(paths_.emulators_dir / "8.png"), odd);
  }
  // An icon file for an id no emulator has is still written.
  ASSERT_TRUE(set_emulator_icon_from_image(db_, paths_, 55, put("t.txt", "t")));
  EXPECT_TRUE(fs::exists(paths_.emulators_dir / "55.png"));
  auto unreadable = set_emulator_icon_from_image(db_, paths_, 8, src_ / "missing.png");
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error(), "Image not readable: No such file or directory");
}

TEST_F(Emulators, ImagesAreStoredNoLargerThanIconsAreShown) {
  emu(8, System::Snes, "E");
  // Grey and alpha: an opaque black left half, a transparent white right half.
  Image two_halves{1024, 512, 2, {}};
  for (uint32_t y = 0; y < 512; ++y)
    for (uint32_t x = 0; x < 1024; ++x)
      two_halves.pixels.insert(two_halves.pixels.end(),
                               {uint8_t(x < 512 ? 0 : 255), uint8_t(x < 512 ? 255 : 0)});
  // Expected sizes follow from limiting the longer side to 256 and keeping the proportions: 1024 x
  // 512 becomes 256 x 128, and 300 x 20 becomes 256 x 17 (20 * 256 / 300 = 17.07). An image
  // already within 256 keeps its size.
  struct Case {
    Image image;
    uint32_t w, h;
  } cases[] = {
      {two_halves, 256, 128},
      {Image{300, 20, 3, std::vector<uint8_t>(300 * 20 * 3, 9)}, 256, 17},
      {Image{100, 256, 4, std::vector<uint8_t>(100 * 256 * 4, 9)}, 100, 256},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(set_emulator_icon_from_image(db_, paths_, 8, put("i.png", *encode_png(c.image))));
    auto stored = decode_png(*read_file(paths_.emulators_dir / "8.png"), 0);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->width, c.w);
    EXPECT_EQ(stored->height, c.h);
    EXPECT_EQ(stored->channels, c.image.channels);
  }
  // Stored again because the loop left its last case in 8.png.
  ASSERT_TRUE(set_emulator_icon_from_image(db_, paths_, 8, put("i.png", *encode_png(two_halves))));
  auto halves = decode_png(*read_file(paths_.emulators_dir / "8.png"), 0);
  ASSERT_TRUE(halves);
  // The offset is (row * width + column) * 2, with grey first and alpha second. Columns 10 and 250
  // lie well inside the halves, away from the blended edge at 128. The right half must keep grey
  // 255 although its alpha is 0, so scaling may not darken transparent pixels.
  EXPECT_EQ(halves->pixels[(10 * 256 + 10) * 2], 0);
  EXPECT_EQ(halves->pixels[(10 * 256 + 10) * 2 + 1], 255);
  EXPECT_EQ(halves->pixels[(10 * 256 + 250) * 2], 255);
  EXPECT_EQ(halves->pixels[(10 * 256 + 250) * 2 + 1], 0);

  // 16384 x 8192 in 0.4 MB is more than any icon or cover is shown at: it is not decoded
  // (which took seconds and a re-encoded file of megabytes) but stored as it is.
  test::ImageBytes huge = test::flat_png(16384, 8192, 2);
  // std::clock counts processor time, so the limit concerns the work done rather than time spent
  // waiting.
  std::clock_t start = std::clock();
  ASSERT_TRUE(set_emulator_icon_from_image(db_, paths_, 8, put("huge.png", huge)));
  EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 0.5);
  EXPECT_EQ(*read_file(paths_.emulators_dir / "8.png"), huge);
}

TEST_F(Emulators, AFailedIconWriteIsReportedAndChangesNoRecord) {
  emu(8, System::Snes, "E").path = utf8_from_path(exe_with_icon());
  fs::remove_all(paths_.emulators_dir);
  // A plain file in place of the folder makes every write below it fail. The emulator's program
  // still has a readable icon, so the load fails at the write and not earlier.
  test::write_text(paths_.emulators_dir, "a file where the folder should be");
  auto r = set_emulator_icon(db_.emulators, paths_.emulators_dir, 8, bytes_of("png"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Could not save the icon: ")) << r.error();
  EXPECT_TRUE(db_.emulators[0].icon.empty());
  fs::remove(paths_.db_json);
  EXPECT_FALSE(load_emulator_icon_from_exe(db_, paths_, 8));
  EXPECT_FALSE(set_emulator_icon_from_image(db_, paths_, 8, put("a.txt", "x")));
  EXPECT_TRUE(db_.emulators[0].icon.empty());
  EXPECT_FALSE(fs::exists(paths_.db_json));
  // While adding, a failed icon write only leaves the new emulator without an icon.
  auto id = add_emulator(db_, paths_, System::Snes, exe_with_icon());
  ASSERT_TRUE(id);
  EXPECT_TRUE(find_emulator(db_, *id)->icon.empty());
}

TEST(EmulatorPaths, RelativePathsResolveBesideTheDataFolder) {
  // The base is the parent of the data folder, not the data folder itself, and absolute paths pass
  // through unchanged. A data folder given without a parent uses ".", giving "./x.exe".
  EXPECT_EQ(resolve_data_path("/p/RomDatenbank", "Emus/x.exe"), fs::path("/p/Emus/x.exe"));
  EXPECT_EQ(resolve_data_path("/p/RomDatenbank", "/c/x.exe"), fs::path("/c/x.exe"));
  EXPECT_EQ(resolve_data_path("RomDatenbank", "x.exe"), fs::path("./x.exe"));
  test::TempDir dir("emupaths");
  test::write_text(dir / "Emus" / "x.exe", "x");
  fs::path data = dir / "RomDatenbank";
  EXPECT_TRUE(emulator_file_exists(data, "Emus/x.exe"));
  EXPECT_TRUE(emulator_file_exists(data, utf8_from_path(dir / "Emus" / "x.exe")));
  // The name resolves to an existing folder, which does not count as a program file.
  EXPECT_FALSE(emulator_file_exists(data, "Emus"));
  EXPECT_FALSE(emulator_file_exists(data, ""));
  EXPECT_FALSE(emulator_file_exists(data, "Emus/y.exe"));
}

}  // namespace
}  // namespace orvel
