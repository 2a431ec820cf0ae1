/*
 * Imports files by path, through the dispatcher, the open dialog and the window's drop list, and
 * checks what ends up in the library, on disk and in the status line. The kind of a file is chosen
 * from its name, and the files of one request are handled in the order given, so a patch or cover
 * depends on what is selected or was imported before it. Their messages are joined into one line,
 * which counts as an error as soon as one of them does. The expected texts are mostly German, the
 * language these tests start in.
 */
#include "app/handlers/import.h"

#include <gtest/gtest.h>

#include "app/handlers/dispatch_fixture.h"
#include "app/shell/frame.h"
#include "core/checksum.h"
#include "core/fileio.h"
#include "core/text.h"
#include "core/utf8path.h"
#include "helpers/links.h"
#include "ui/harness.h"

namespace orvel::testing {
namespace {

using Paths = std::vector<fs::path>;

// Gives these tests a suite name of their own; all set-up comes from the base fixture.
class Import : public DispatchTest {};

TEST_F(Import, KindsByName) {
  // Case is ignored and the last extension has to match in full: "x.data" is no DAT. "/a/.dat" is
  // a bare dot name, which has no extension in std::filesystem. The test creates none of these
  // paths, so the name alone decides.
  struct Case {
    const char* path;
    ImportKind kind;
  } cases[] = {
      {"/a/No-Intro.DAT", ImportKind::Dat},  {"/a/x.dAt", ImportKind::Dat},
      {"/a/.dat", ImportKind::Other},        {"/a/x.data", ImportKind::Other},
      {"/a/x.xml", ImportKind::Other},       {"/a/Game.SFC", ImportKind::Rom},
      {"/a/Disc.cue", ImportKind::Rom},      {"/a/fix.bps", ImportKind::Patch},
      {"/a/fix.XDELTA3", ImportKind::Patch}, {"/a/box.JPEG", ImportKind::Image},
      {"/a/box.bmp", ImportKind::Image},     {"/a/README", ImportKind::Other},
      {"/a/manual.pdf", ImportKind::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(import_kind(c.path), c.kind) << c.path;
}

// One drop of every kind with nothing selected: the ROM comes first, so the patch, the cover
// and the attachment go to it; the folder fails as a file of its name would.
TEST_F(Import, OneDropOfEveryKind) {
  // This image starts with a 512-byte copier header. The DAT entry therefore carries the CRC of
  // everything after it, and the patch is built for the full size.
  const Bytes rom = snes_image("DROP TEST", true);
  const Paths drop = {
      put("Super Game (USA).SFC", rom),
      put("Fix v1.1.bps", tiny_bps(rom.size())),
      put("box.png", png_bytes()),
      put("SNES.DAT", dat_text("Nintendo - SNES", crc_hex(crc32(std::span(rom).subspan(512))))),
      put("README", "read me"),
      src_ / "Folder",
  };
  // The folder has to exist before the action runs; otherwise its message would be that of a
  // missing file.
  fs::create_directories(src_ / "Folder");
  run(Action::ImportPaths{drop});

  EXPECT_EQ(app_.status,
            "ROM importiert: Super Game (USA).SFC  •  Hack hinzugefügt: Fix v1.1.bps  •  "
            "Cover gesetzt.  •  DAT geladen: Nintendo - SNES  •  Datei angehängt: README  •  "
            "Datei nicht lesbar: Is a directory");
  // Five of the six imports succeeded, yet the one failure marks the whole line as an error.
  EXPECT_TRUE(app_.status_is_error);

  ASSERT_EQ(app_.db.roms.size(), 1u);
  const Rom& r = app_.db.roms[0];
  EXPECT_EQ(app_.selected, r.id);
  EXPECT_EQ(app_.system, System::Snes);
  EXPECT_EQ(r.name, "Super Game (USA)");
  // Built from the id, two underscores and the reduced name: the parentheses become underscores
  // and ".SFC" is lowered. The display name above keeps its parentheses.
  EXPECT_EQ(r.file, "1__Super Game _USA_.sfc");
  EXPECT_TRUE(r.has_copier_header);
  // Two checksums: `crc32` skips the header and is the one DAT files are matched by, `raw_crc32`
  // covers the file as stored.
  EXPECT_EQ(r.crc32, crc_hex(crc32(std::span(rom).subspan(512))));
  EXPECT_EQ(r.raw_crc32, crc_hex(crc32(rom)));
  EXPECT_EQ(read_file(app_.paths.roms_dir / path_from_utf8(r.file)),
            rom);  // stored whole, header included
  ASSERT_EQ(r.hack_sets.size(), 1u);
  ASSERT_EQ(r.hack_sets[0].hacks.size(), 1u);
  EXPECT_EQ(r.hack_sets[0].hacks[0].format, "BPS");
  EXPECT_EQ(r.cover, std::to_string(r.id) + ".png");
  ASSERT_EQ(r.attachments.size(), 1u);
  EXPECT_EQ(r.attachments[0].name, "README");
  // The DAT data was read again and knows the new ROM.
  ASSERT_EQ(app_.dat_collections.size(), 1u);
  EXPECT_EQ(app_.dat_index.find(r.crc32), "Game");
  // The database on disk agrees with the one in memory after the whole drop.
  EXPECT_EQ(stored().roms, app_.db.roms);
}

TEST_F(Import, ThreeMessagesJoinedWithTheErrorOfTheFirst) {
  // The patch comes first while nothing is selected, so it is refused. It is not held back for the
  // ROMs that follow, as the empty hack list below confirms.
  run(Action::ImportPaths{{put("a.bps", tiny_bps(16)), put("One.sfc", snes_image("ONE", false)),
                           put("Two.smc", snes_image("TWO", false, 1))}});
  EXPECT_EQ(app_.status,
            "Bitte zuerst eine ROM auswählen, bevor du einen Hack ablegst.  •  ROM importiert: "
            "One.sfc  •  ROM importiert: Two.smc");
  EXPECT_TRUE(app_.status_is_error);
  ASSERT_EQ(app_.db.roms.size(), 2u);
  EXPECT_EQ(app_.selected, app_.db.roms[1].id);  // the last ROM of the drop
  EXPECT_TRUE(app_.db.roms[0].hack_sets[0].hacks.empty());
}

// Names outside ASCII are read, shown and kept as they are; the stored copy carries the
// reduced name, and its bytes are the dropped file's.
TEST_F(Import, NamesOutsideAsciiAreShownAndKept) {
  const std::string names[] = {"M\xC3\xA4rchen", "Pok\xC3\xA9mon", "\xE6\x97\xA5\xE6\x9C\xAC",
                               "\xF0\x9F\x8E\xAE Spiel"};
  Paths drop;
  std::vector<Bytes> images;
  for (size_t i = 0; i < std::size(names); ++i) {
    // The index is the one argument that differs between the images, so each stored copy can be
    // told from the others.
    images.push_back(snes_image("NAME TEST", false, uint8_t(i)));
    drop.push_back(put(path_from_utf8(names[i] + ".sfc"), images.back()));
  }
  run(Action::ImportPaths{drop});
  ASSERT_EQ(app_.db.roms.size(), std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) {
    const Rom& r = app_.db.roms[i];
    EXPECT_EQ(r.name, names[i]);
    // Searched for, not compared, because the line joins the messages of all four files.
    EXPECT_NE(app_.status.find("ROM importiert: " + names[i] + ".sfc"), std::string::npos)
        << app_.status;
    auto stored = join_path(app_.paths.roms_dir, r.file);
    ASSERT_TRUE(stored) << r.file;
    auto bytes = read_file(*stored);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, images[i]);
  }
}

TEST_F(Import, ASelectedRomTakesThePatchNotTheNewOne) {
  Rom& chosen = add_entry("Chosen");
  // Copied before the import: the new ROM can move the vector and leave `chosen` dangling.
  const uint64_t chosen_id = chosen.id;
  app_.selected = chosen_id;
  // The ROM precedes the patch here, as in the big drop above, but a ROM was already selected when
  // the drop began. That one keeps its claim on the patch.
  run(Action::ImportPaths{{put("New.sfc", snes_image("NEW", false)), put("p.ips", "PATCHEOF")}});
  EXPECT_FALSE(app_.status_is_error) << app_.status;
  ASSERT_EQ(app_.db.roms.size(), 2u);
  EXPECT_EQ(find_rom(app_.db, chosen_id)->hack_sets[0].hacks.size(), 1u);
  EXPECT_TRUE(app_.db.roms[1].hack_sets[0].hacks.empty());
  EXPECT_EQ(app_.selected, app_.db.roms[1].id);  // the new ROM is selected afterwards
}

TEST_F(Import, PatchGoesToTheActiveSetElseTheFirst) {
  Rom& r = add_entry("Game");
  const uint64_t first = r.active_set;
  r.hack_sets.push_back(HackSet{.id = draw_id(app_.db), .name = "Second", .hacks = {}});
  r.active_set = r.hack_sets[1].id;
  app_.selected = r.id;
  run(Action::ImportPaths{{put("a.ips", "PATCHEOF")}});
  EXPECT_EQ(app_.db.roms[0].hack_sets[1].hacks.size(), 1u);
  // An active id without a matching set must not lose the patch.
  app_.db.roms[0].active_set = 999;  // names no set: the first one takes it
  run(Action::ImportPaths{{put("b.ips", "PATCHEOF")}});
  EXPECT_EQ(find_hack_set(app_.db.roms[0], first)->hacks.size(), 1u);
}

TEST_F(Import, SameCrcIsImportedWithAWarning) {
  const Bytes rom = snes_image("TWIN", false);
  run(Action::ImportPaths{{put("Twin.sfc", rom)}});
  ASSERT_FALSE(app_.status_is_error);
  // Renamed so that the warning has to quote the existing entry's present name, not the name of
  // its file.
  app_.db.roms[0].name = "First Twin";
  run(Action::ImportPaths{{put("Twin copy.sfc", rom)}});
  EXPECT_EQ(app_.status,
            "ROM importiert: Twin copy.sfc – Achtung: gleiche CRC wie „First Twin“ (mögliches "
            "Duplikat)");
  // The duplicate is kept, but the warning still sets the error flag.
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_EQ(app_.db.roms.size(), 2u);
  // The CRC of another system is no duplicate.
  lang_english = true;
  // Both earlier entries have the same CRC, so both must move to another system; one left behind
  // would still trigger the warning.
  app_.db.roms[0].system = System::Gb;
  app_.db.roms[1].system = System::Gb;
  run(Action::ImportPaths{{put("Twin 3.sfc", rom)}});
  EXPECT_EQ(app_.status, "ROM imported: Twin 3.sfc");
  EXPECT_FALSE(app_.status_is_error);
}

TEST_F(Import, ImagesAndFilesNeedATarget) {
  // Three files that need a ROM to go to, with none selected. Each gets its own message and none
  // changes the selection.
  run(Action::ImportPaths{{put("Box.JPEG", Bytes{0xFF, 0xD8, 0xFF, 0xE0}), put("notes.txt", "x"),
                           put("No-Intro.xml", "<datafile/>")}});
  EXPECT_EQ(app_.status,
            "Bitte zuerst eine ROM für das Cover auswählen.  •  Bitte zuerst eine ROM auswählen, "
            "um „notes.txt“ anzuhängen.  •  Bitte zuerst eine ROM auswählen, um „No-Intro.xml“ "
            "anzuhängen.");
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_EQ(app_.selected, std::nullopt);

  Rom& r = add_entry("Game");
  app_.selected = r.id;
  // Reuses the files written above, now with a ROM selected. The cover takes its name from the
  // ROM's id and its extension from the file, in lower case.
  run(Action::ImportPaths{{src_ / "Box.JPEG", src_ / "No-Intro.xml"}});
  EXPECT_EQ(app_.status, "Cover gesetzt.  •  Datei angehängt: No-Intro.xml");
  EXPECT_EQ(app_.db.roms[0].cover, std::to_string(r.id) + ".jpeg");
  EXPECT_TRUE(app_.dat_collections.empty());  // an XML DAT is only attached
}

TEST_F(Import, ANewCoverDropsTheCachedTexturesOfThatRom) {
  Rom& r = add_entry("Game");
  app_.selected = r.id;
  app_.thumb_textures[r.id] = CachedTexture{"old.png", nullptr};
  // A second entry under a different id, to show that the thumbnails are not all cleared.
  app_.thumb_textures[r.id + 100] = CachedTexture{"other.png", nullptr};
  app_.detail_cover = DetailCover{"old.png", r.id, nullptr};
  run(Action::ImportPaths{{put("box.png", png_bytes())}});
  EXPECT_FALSE(app_.thumb_textures.contains(r.id));
  EXPECT_TRUE(app_.thumb_textures.contains(r.id + 100));
  EXPECT_EQ(app_.detail_cover, std::nullopt);
}

// Only a regular file becomes a ROM: a folder or a dangling link with a ROM name is refused
// before any id is drawn or any file written.
TEST_F(Import, FoldersAndDanglingLinksAreNoRoms) {
  fs::create_directories(src_ / "Folder.sfc");
  test::Links links;
  // Wine cannot show a link to nothing (see links.h): there only the folder is tried.
  if (links.file(src_ / "gone.sfc", src_ / "Link.sfc")) {
    run(Action::ImportPaths{{src_ / "Folder.sfc", src_ / "Link.sfc"}});
    EXPECT_EQ(
        app_.status,
        "Datei nicht lesbar: Is a directory  •  Datei nicht lesbar: No such file or directory");
  } else {
    run(Action::ImportPaths{{src_ / "Folder.sfc"}});
    EXPECT_EQ(app_.status, "Datei nicht lesbar: Is a directory");
  }
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_TRUE(app_.db.roms.empty());
  // An id counter still at 0 and an empty roms folder show that the check came before the import
  // took any step.
  EXPECT_EQ(app_.db.next_id, 0u);
  EXPECT_TRUE(listing(app_.paths.roms_dir).empty());
  EXPECT_EQ(app_.selected, std::nullopt);
}

TEST_F(Import, RomsAreStoredNormalisedAndTheSystemTabFollows) {
  // A byte-swapped N64 image is stored big-endian; its system becomes the tab.
  Bytes v64(0x1000, 0);
  // Swapping the bytes of each pair turns 37 80 40 12 into 80 37 12 40, the order expected in the
  // stored file.
  const uint8_t swapped[] = {0x37, 0x80, 0x40, 0x12};
  std::copy(std::begin(swapped), std::end(swapped), v64.begin());
  run(Action::ImportPaths{{put("Mario.v64", v64)}});
  ASSERT_EQ(app_.db.roms.size(), 1u);
  EXPECT_EQ(app_.system, System::N64);
  Bytes stored_bytes = *read_file(app_.paths.roms_dir / path_from_utf8(app_.db.roms[0].file));
  EXPECT_EQ((Bytes{stored_bytes.begin(), stored_bytes.begin() + 4}),
            (Bytes{0x80, 0x37, 0x12, 0x40}));
  // The content is converted but the extension is not: the stored name still ends in .v64.
  EXPECT_EQ(app_.db.roms[0].file, "1__Mario.v64");
}

TEST_F(Import, AFailedSaveKeepsTheRecordButNotTheSelection) {
  // A folder that is not empty stands where the database file should go, so the save fails after
  // the ROM has been added.
  fs::create_directories(app_.paths.db_json / "keep");  // db.json cannot be replaced
  run(Action::ImportPaths{{put("Game.sfc", snes_image("GAME", false))}});
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_TRUE(app_.status.starts_with("Speichern fehlgeschlagen: ")) << app_.status;
  EXPECT_EQ(app_.db.roms.size(), 1u);
  // The record stays in memory, while the selection is left as it was before the import.
  EXPECT_EQ(app_.selected, std::nullopt);
}

TEST_F(Import, ImportRomsAsksForFilesFirst) {
  // No answer was queued, so the dialog returns nothing. The request is recorded, but neither
  // status nor library changes.
  run(Action::ImportRoms{});  // cancelled
  ASSERT_EQ(platform_.requests.size(), 1u);
  EXPECT_EQ(platform_.requests[0].kind, DialogKind::OpenFiles);
  EXPECT_EQ(platform_.requests[0].filters[0].name, "ROMs (alle Systeme)");
  EXPECT_EQ(app_.status, "");
  EXPECT_TRUE(app_.db.roms.empty());

  // Given in reverse alphabetical order, so that sorting the paths would be noticed below.
  platform_.choose({put("B.sfc", snes_image("B", false)), put("A.sfc", snes_image("A", false, 2))});
  run(Action::ImportRoms{});
  EXPECT_EQ(app_.status, "ROM importiert: B.sfc  •  ROM importiert: A.sfc");
  ASSERT_EQ(app_.db.roms.size(), 2u);
  EXPECT_EQ(app_.db.roms[0].name, "B");  // in the order the dialog returned them
}

// The window's drop callback hands the paths to the frame, whose first action imports them.
TEST_F(Import, DroppedOntoTheWindowTheyAreImportedAfterTheFrame) {
  test::UiHarness ui;
  Frame frame;
  frame.platform = &platform_;
  frame.dropped = {put("Dropped.sfc", snes_image("DROPPED", false)), ""};
  // One frame is enough: the import has finished by the time frame_update returns.
  ui.frame([&] { frame_update(app_, frame); });
  ASSERT_EQ(app_.db.roms.size(), 1u);
  EXPECT_EQ(app_.status, "ROM importiert: Dropped.sfc");
  EXPECT_EQ(app_.selected, app_.db.roms[0].id);
  // Dropped paths go straight to the import, without a file dialog.
  EXPECT_TRUE(platform_.requests.empty());
}

}  // namespace
}  // namespace orvel::testing
