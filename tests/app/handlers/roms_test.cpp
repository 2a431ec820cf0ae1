/*
 * Sends requests about ROMs through the dispatcher and checks what they leave in app_, on disk and
 * in the status line, whose texts are expected in German. Files are created below src_, and
 * platform_.choose() sets the answer to a file dialog, so it has to come before the request that
 * opens it. Where a change must also be saved, the test looks at stored() or at the library file
 * as well as at app_.db.
 */
#include <gtest/gtest.h>

#include "app/handlers/dispatch_fixture.h"
#include "core/utf8path.h"
#include "helpers/links.h"

namespace orvel::testing {
namespace {

class RomActions : public DispatchTest {};

TEST_F(RomActions, LinkRomsCountsSuccessesAndSelectsTheLast) {
  const fs::path a = put("A.sfc", snes_image("A", false));
  const fs::path c = put("C.gba", Bytes(0x200, 0));
  // The missing file in the middle is left out of the count: 2 of 3 are linked. The last success,
  // C.gba, becomes roms[1] and decides both the selection and the shown system.
  platform_.choose({a, src_ / "missing.sfc", c});
  run(Action::LinkRoms{});
  EXPECT_EQ(app_.status, "2 ROM(s) verknüpft.");
  EXPECT_FALSE(app_.status_is_error);
  ASSERT_EQ(app_.db.roms.size(), 2u);
  EXPECT_EQ(app_.db.roms[1].link, utf8_from_path(c));
  EXPECT_EQ(app_.selected, app_.db.roms[1].id);
  EXPECT_EQ(app_.system, System::Gba);
  EXPECT_EQ(stored().roms.size(), 2u);
}

TEST_F(RomActions, LinkRomsWhereEveryFileFails) {
  app_.system = System::Nes;
  app_.selected = 42;
  fs::create_directories(src_ / "folder.sfc");
  // The order matters, as the last error is the one shown. "one.sfc" does not exist, while
  // "folder.sfc" exists but is a directory, which gives the text looked for below.
  platform_.choose({src_ / "one.sfc", src_ / "folder.sfc"});
  run(Action::LinkRoms{});
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_NE(app_.status.find("Is a directory"), std::string::npos) << app_.status;  // the last
  EXPECT_EQ(app_.selected, 42u);
  EXPECT_EQ(app_.system, System::Nes);
}

// Subfolders are searched too. a.sfc and sub/b.smc are linked and the unreadable .sfc is skipped,
// while readme.txt appears in neither count because it is no ROM file. Unlike linking single
// files, this leaves the selection alone.
TEST_F(RomActions, LinkFolderReportsBothCountsAndKeepsTheSelection) {
  put("lib/a.sfc", snes_image("A", false));
  put("lib/sub/b.smc", snes_image("B", false, 1));
  put("lib/readme.txt", "not a ROM");
  test::Links links;
  links.unreadable(src_ / "lib" / "sub" / "unreadable.sfc");
  app_.selected = 9;
  platform_.choose({src_ / "lib"});
  run(Action::LinkFolder{});
  EXPECT_EQ(app_.status, "2 ROM(s) verknüpft, 1 übersprungen.");
  EXPECT_FALSE(app_.status_is_error);
  EXPECT_EQ(app_.selected, 9u);
  EXPECT_EQ(platform_.requests.back().title, "");

  // A folder that does not exist gives two zeros, not a message of its own.
  platform_.choose({src_ / "nothing here"});
  run(Action::LinkFolder{});
  EXPECT_EQ(app_.status, "0 ROM(s) verknüpft, 0 übersprungen.");
}

TEST_F(RomActions, RelinkAndCopyIn) {
  const fs::path file = put("Linked.sfc", snes_image("L", false));
  Rom& r = add_entry("Linked");
  const uint64_t id = r.id;
  // The entry starts with a link to a file that is not there, the state in which a user would
  // relink.
  r.link = utf8_from_path(src_ / "old place.sfc");
  platform_.choose({src_ / "nowhere.sfc"});
  run(Action::RelinkRom{.rom_id = id});
  EXPECT_EQ(app_.status, "Datei existiert nicht.");
  EXPECT_TRUE(app_.status_is_error);
  platform_.choose({file});
  run(Action::RelinkRom{.rom_id = id});
  EXPECT_EQ(app_.status, "Verknüpfung neu zugewiesen.");
  EXPECT_FALSE(app_.status_is_error);
  EXPECT_EQ(app_.db.roms[0].link, utf8_from_path(file));

  run(Action::CopyLinkedRomIntoDatabase{.rom_id = id});
  EXPECT_EQ(app_.status, "ROM in die Datenbank kopiert.");
  // Once copied, the entry has no link any more and its file names the copy in roms_dir instead.
  EXPECT_EQ(app_.db.roms[0].link, std::nullopt);
  EXPECT_TRUE(fs::exists(app_.paths.roms_dir / path_from_utf8(app_.db.roms[0].file)));
  run(Action::CopyLinkedRomIntoDatabase{.rom_id = 999});
  EXPECT_EQ(app_.status, "ROM nicht gefunden.");
  EXPECT_TRUE(app_.status_is_error);
}

TEST_F(RomActions, DeleteClearsOnlyItsOwnSelection) {
  const uint64_t a = add_entry("A").id;
  const uint64_t b = add_entry("B").id;
  app_.selected = b;
  run(Action::DeleteRom{.rom_id = a});
  EXPECT_EQ(app_.status, "ROM gelöscht.");
  EXPECT_EQ(app_.selected, b);
  run(Action::DeleteRom{.rom_id = b});
  EXPECT_EQ(app_.selected, std::nullopt);
  EXPECT_TRUE(stored().roms.empty());
  // A directory with something in it can be neither opened for writing nor replaced by a file, so
  // both the temporary path and the library path are blocked this way. The library file has to be
  // removed before a directory can take its name.
  fs::create_directories(
      path_from_utf8(utf8_from_path(app_.paths.db_json) + ".tmp/keep"));  // saving fails now
  fs::remove(app_.paths.db_json);
  fs::create_directories(app_.paths.db_json / "keep");
  // No ROM is left, so the id finds nothing, yet the request saves all the same and its failure is
  // reported.
  run(Action::DeleteRom{.rom_id = 5});
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_TRUE(app_.status.starts_with("Speichern fehlgeschlagen")) << app_.status;
}

TEST_F(RomActions, SetCategoryStoresOnlyWhatDiffersFromTheCleanTitle) {
  // The clean title is "Super Metroid", without the bracketed parts. A category equal to it apart
  // from case and outer blanks is stored as empty, as is a blank one; "  Super Metroid Hacks "
  // differs and is stored trimmed.
  const uint64_t id = add_entry("Super Metroid (Japan, USA) [!]").id;
  struct Case {
    const char* name;
    const char* group;
  } cases[] = {
      {"  super METROID \t", ""},  // blanks around and case only: the automatic category
      {"", ""},
      {"   ", ""},
      {"  Super Metroid Hacks ", "Super Metroid Hacks"},
  };
  for (const Case& c : cases) {
    // A non-empty start value shows that an empty result was written by the request and not merely
    // left over.
    app_.db.roms[0].group = "before";
    run(Action::SetCategory{.rom_id = id, .name = c.name});
    EXPECT_EQ(app_.db.roms[0].group, c.group) << c.name;
    EXPECT_EQ(stored().roms[0].group, c.group) << c.name;
  }
  fs::remove(app_.paths.db_json);
  run(Action::SetCategory{.rom_id = 999, .name = "x"});  // a missing ROM: saved all the same
  EXPECT_TRUE(fs::exists(app_.paths.db_json));
}

TEST_F(RomActions, TagsAndTheTagFilter) {
  Rom& a = add_entry("A");
  // Only the id is kept, since adding further entries may move this one.
  const uint64_t ida = a.id;
  const uint64_t idb = add_entry("B").id;
  add_entry("C", System::Gba).tags = {"Solo"};
  // The text in the input field goes once a tag is added.
  app_.new_tag = "rpg";
  run(Action::AddTag{.rom_id = ida, .tag = "RPG"});
  run(Action::AddTag{.rom_id = idb, .tag = "rpg"});
  EXPECT_EQ(app_.new_tag, "");
  EXPECT_EQ(app_.db.roms[1].tags, std::vector<std::string>{"rpg"});
  app_.status = "vorher";

  // Tags and filters are compared without regard to case: "RPG", "rpg" and "Rpg" are one tag here.
  // A filter is dropped only when the last ROM of the shown system loses its tag.
  app_.tag_filters = {"Rpg", "solo"};
  run(Action::RemoveTag{.rom_id = ida, .tag = "rpg"});
  EXPECT_EQ(app_.tag_filters, (std::vector<std::string>{"Rpg", "solo"}));  // B still has it
  run(Action::RemoveTag{.rom_id = idb, .tag = "RPG"});
  // No ROM of the system has it now; "solo" is only on another system's ROM and stays untouched.
  EXPECT_EQ(app_.tag_filters, (std::vector<std::string>{"solo"}));
  EXPECT_TRUE(stored().roms[1].tags.empty());
  EXPECT_EQ(app_.status, "vorher");  // silent
  run(Action::AddTag{.rom_id = 999, .tag = "x"});
  EXPECT_EQ(app_.status, "vorher");
}

}  // namespace
}  // namespace orvel::testing
