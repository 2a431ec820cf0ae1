/*
 * Checks how DAT files are loaded and removed, how cached cover textures of one ROM are forgotten,
 * and how the whole library is read again from disk. Actions go through run() where the user would
 * trigger them, while load_dat_files, reload_dat_data, forget_cover_textures and reload_library
 * are called directly. The tests share the fixture's app_, whose dats_dir and db.json are filled
 * beforehand, and then compare the in-memory state and the German status line. A test that writes
 * into dats_dir itself needs a load or reload before dat_index shows the new checksums.
 */
#include "app/handlers/dats.h"

#include <gtest/gtest.h>

#include <tuple>

#include "app/handlers/dispatch_fixture.h"
#include "covers/channel.h"
#include "library/store.h"

namespace orvel::testing {
namespace {

class Dats : public DispatchTest {};

// One good and one useless file in the same choice: the good one decides the status, and the
// failure of noise.dat is not shown as an error.
TEST_F(Dats, LoadCountsSuccessesAndTheWholeIndex) {
  const fs::path a = put("a.dat", dat_text("A", "11111111"));
  const fs::path noise = put("noise.dat", "no checksums in here");
  // choose() scripts the answer of the next dialog, so it must come before the run() that opens
  // it.
  platform_.choose({a, noise});
  run(Action::LoadDatFiles{});
  EXPECT_EQ(app_.status, "1 DAT-Sammlung(en) geladen – 1 Prüfsummen insgesamt.");
  EXPECT_FALSE(app_.status_is_error);
  ASSERT_EQ(app_.dat_collections.size(), 1u);
  EXPECT_EQ(app_.dat_collections[0].name, "A");

  // Checksums already known do not raise the total; the count is of this call only.
  const fs::path b = put("b.xml",
                         "<datafile><header><name>B</name></header><game name=\"G\"><rom "
                         "crc=\"11111111\"/><rom crc=\"22222222\"/></game></datafile>");
  // b.xml brings 11111111 again and 22222222 as new. The index therefore grows from 1 to 2
  // checksums while the number of loaded collections in the status is still 1.
  platform_.choose({b});
  run(Action::LoadDatFiles{});
  EXPECT_EQ(app_.status, "1 DAT-Sammlung(en) geladen – 2 Prüfsummen insgesamt.");
  EXPECT_EQ(app_.dat_collections.size(), 2u);
}

// With no success at all the error of the last file wins. With no files at all the status line is
// left alone, though the index is still rebuilt.
TEST_F(Dats, OnlyFailuresShowTheLastAndAnEmptyListNothing) {
  // x.dat fails for its content and missing.dat because it does not exist. The system's text for a
  // missing file proves that the second error replaced the first.
  load_dat_files(app_, {put("x.dat", "nothing"), src_ / "missing.dat"});
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_NE(app_.status.find("No such file or directory"), std::string::npos) << app_.status;
  app_.status = "vorher";
  app_.status_is_error = false;
  // A DAT put into the folder by hand is picked up by any load, also an empty one.
  test::write_text(app_.paths.dats_dir / "hand.dat", dat_text("Hand", "33333333"));
  load_dat_files(app_, {});
  EXPECT_EQ(app_.status, "vorher");
  // Only the checksum from hand.dat counts, so the two failed files above left nothing in the
  // index.
  EXPECT_EQ(app_.dat_index.size(), 1u);
}

TEST_F(Dats, RemoveCollection) {
  test::write_text(app_.paths.dats_dir / "a.dat", dat_text("A", "11111111"));
  test::write_text(app_.paths.dats_dir / "b.dat", dat_text("B", "22222222"));
  // The files were written past the handlers, so the index knows them only after this reload.
  reload_dat_data(app_);
  ASSERT_EQ(app_.dat_index.size(), 2u);
  // The collection is named by its file name in dats_dir, not by the name in its header, which
  // would be "A".
  run(Action::RemoveDatCollection{.file = "a.dat"});
  EXPECT_EQ(app_.status, "DAT-Sammlung entfernt.");
  EXPECT_FALSE(app_.status_is_error);
  EXPECT_EQ(app_.dat_index.size(), 1u);
  ASSERT_EQ(app_.dat_collections.size(), 1u);
  EXPECT_EQ(app_.dat_collections[0].file, "b.dat");

  // A name that leads out of the DAT folder ends in an error, and the b.dat inside the folder must
  // survive it.
  run(Action::RemoveDatCollection{.file = "../b.dat"});
  EXPECT_TRUE(app_.status_is_error);
  EXPECT_TRUE(app_.status.starts_with("DAT konnte nicht entfernt werden: ")) << app_.status;
  EXPECT_EQ(app_.dat_index.size(), 1u);  // the DAT data stays
  EXPECT_TRUE(fs::exists(app_.paths.dats_dir / "b.dat"));
}

// The three maps are keyed by ROM id, while the detail and scene covers carry the id as their
// second value. Forgetting ROM 1 has to clear both kinds and leave ROM 2 alone.
TEST_F(Dats, ForgetCoverTexturesOfOneRom) {
  app_.thumb_textures[1] = {"1.png", nullptr};
  app_.thumb_textures[2] = {"2.png", nullptr};
  app_.gallery_textures[1] = {"1.png", nullptr};
  app_.carousel_textures[1] = {"1.png", nullptr};
  app_.carousel_textures[2] = {"2.png", nullptr};
  // The detail cover belongs to ROM 2 and the scene cover to ROM 1, so the first call may drop
  // only the scene cover.
  app_.detail_cover = DetailCover{"2.png", 2, nullptr};
  app_.scene_cover = SceneCover{"1.png", 1, nullptr};
  forget_cover_textures(app_, 1);
  EXPECT_EQ(app_.thumb_textures.size(), 1u);
  EXPECT_TRUE(app_.gallery_textures.empty());
  EXPECT_TRUE(app_.carousel_textures.contains(2));
  EXPECT_EQ(app_.scene_cover, std::nullopt);
  ASSERT_TRUE(app_.detail_cover.has_value());  // another ROM's
  forget_cover_textures(app_, 7);              // nothing cached: nothing changes
  EXPECT_EQ(app_.thumb_textures.size(), 1u);
  // The same detail cover that survived the calls for 1 and 7 goes once its own id is given.
  forget_cover_textures(app_, 2);
  EXPECT_EQ(app_.detail_cover, std::nullopt);
}

// After a restore or takeover the ids name other records: everything that held an id of the
// old library is dropped, and a late reply of a cover job started before finds nobody.
TEST_F(Dats, ReloadReplacesTheLibraryAndDropsWhatNamedTheOldOne) {
  // What a restore left on disk: two ROMs, the first of the N64.
  Database restored;
  // Above both ids used below, as the counter of a stored library has to be.
  restored.next_id = 20;
  for (auto [id, system, name] : {std::tuple{11, System::N64, "Restored N64"},
                                  std::tuple{12, System::Snes, "Restored SNES"}}) {
    Rom r;
    r.id = static_cast<uint64_t>(id);
    r.system = system;
    r.name = name;
    restored.roms.push_back(r);
  }
  ASSERT_TRUE(save_database(app_.paths.db_json, restored));
  test::write_text(app_.paths.dats_dir / "a.dat", dat_text("A", "11111111"));

  // add_entry changes only app_.db. The file db.json still holds the restored library, so the two
  // differ until the reload.
  add_entry("Old");
  app_.system = System::Gba;
  app_.selected = 1;
  app_.prev_selected = 1;
  app_.notes_buf = "unsaved";
  app_.notes_rom = 1;
  app_.notes_dirty = true;
  app_.thumb_textures[1] = {"1.png", nullptr};
  app_.gallery_textures[1] = {"1.png", nullptr};
  app_.emulator_icons[3] = {"3.png", nullptr};
  app_.detail_cover = DetailCover{"1.png", 1, nullptr};
  app_.scene_cover = SceneCover{"1.png", 1, nullptr};
  app_.cover_names = std::vector<std::string>{"Old Game"};
  // The senders stay in this test and only the receivers move into app_. That way a dropped
  // receiver can be noticed later by a send that returns false.
  auto [search_tx, search_rx] = make_channel<AutoCoverMessage>();
  auto [names_tx, names_rx] = make_channel<CoverNamesMessage>();
  auto [preview_tx, preview_rx] = make_channel<CoverPreviewMessage>();
  app_.cover_search_rx = std::move(search_rx);
  app_.cover_search_rom = 1;
  app_.cover_names_rx = std::move(names_rx);
  app_.cover_names_loading = true;
  app_.cover_preview_rx = std::move(preview_rx);
  app_.cover_browser.emplace().rom_id = 1;
  app_.emulator_edit.emplace().emulator_id = 3;
  app_.confirm_delete = 12;  // now another record's id
  // Both 11 and 12 exist in the restored library. A confirmation that outlived the reload would
  // ask about a record the user never chose.
  app_.confirm_delete_rom = 11;
  app_.confirm_delete_set = std::pair<uint64_t, uint64_t>{1, 2};
  // Kept as they are.
  app_.search_query = "zelda";
  app_.tag_filters = {"rpg"};
  app_.result_crc = std::pair<uint64_t, std::string>{1, "12345678"};
  app_.show_dat = true;

  reload_library(app_);

  ASSERT_EQ(app_.db.roms.size(), 2u);
  EXPECT_EQ(app_.db.roms[0].name, "Restored N64");
  // The tab moves from Gba to the system of the first ROM in the list, not to that of the second.
  EXPECT_EQ(app_.system, System::N64);
  EXPECT_EQ(app_.selected, std::nullopt);
  EXPECT_EQ(app_.prev_selected, std::nullopt);
  EXPECT_EQ(app_.notes_buf, "");
  EXPECT_EQ(app_.notes_rom, std::nullopt);
  EXPECT_FALSE(app_.notes_dirty);
  EXPECT_TRUE(app_.thumb_textures.empty());
  EXPECT_TRUE(app_.gallery_textures.empty());
  EXPECT_TRUE(app_.emulator_icons.empty());
  EXPECT_EQ(app_.detail_cover, std::nullopt);
  EXPECT_EQ(app_.scene_cover, std::nullopt);
  EXPECT_EQ(app_.cover_names, std::nullopt);
  // The reload also reads the DAT folder, as a.dat was written to disk without loading it.
  EXPECT_EQ(app_.dat_index.size(), 1u);

  EXPECT_FALSE(app_.cover_search_rx.has_value());
  EXPECT_FALSE(app_.cover_names_rx.has_value());
  EXPECT_FALSE(app_.cover_preview_rx.has_value());
  EXPECT_EQ(app_.cover_search_rom, std::nullopt);
  EXPECT_FALSE(app_.cover_names_loading);
  EXPECT_FALSE(app_.cover_browser.has_value());
  EXPECT_FALSE(app_.emulator_edit.has_value());
  EXPECT_EQ(app_.confirm_delete, std::nullopt);
  EXPECT_EQ(app_.confirm_delete_rom, std::nullopt);
  EXPECT_EQ(app_.confirm_delete_set, std::nullopt);
  // A job of the old library that answers now is not heard.
  EXPECT_FALSE(search_tx.send(AutoCoverMessage{Bytes{1}, "x", 11}));
  // The content of these messages does not matter: send reports false because the receiving end is
  // gone.
  EXPECT_FALSE(names_tx.send(CoverNamesMessage{}));
  EXPECT_FALSE(preview_tx.send(CoverPreviewMessage{}));

  EXPECT_EQ(app_.search_query, "zelda");
  EXPECT_EQ(app_.tag_filters, std::vector<std::string>{"rpg"});
  EXPECT_TRUE(app_.result_crc.has_value());
  EXPECT_TRUE(app_.show_dat);
  EXPECT_EQ(app_.status, "");  // the caller reports
}

// Without a first ROM there is no system to take the tab from, so the current one stays.
TEST_F(Dats, ReloadOfAnEmptyLibraryKeepsTheSystemTab) {
  add_entry("Old");
  app_.system = System::Gba;
  reload_library(app_);  // no db.json: an empty library
  EXPECT_TRUE(app_.db.roms.empty());
  EXPECT_EQ(app_.system, System::Gba);
}

}  // namespace
}  // namespace orvel::testing
