/*
 * Checks the sort order of saves and what the saves panel does with clicks. The panel test draws
 * frames, clicks widgets by their label and compares the actions collected in p.actions. Queued
 * actions are not carried out here, so the test puts a save into the ROM itself and draws another
 * frame before clicking that save's buttons. The labels are looked up in German, which the
 * language guard selects.
 */
#include "app/detail/saves.h"

#include <gtest/gtest.h>

#include "app/detail/fixture.h"

namespace orvel {
namespace {

using test::LangGuard;
using test::PanelHarness;

TEST(SaveOrder, KindThenFullyLowerCasedName) {
  const SaveGame b{.id = 1, .name = "b.srm", .kind = SaveKind::Sram};
  const SaveGame a_state{.id = 2, .name = "A.state", .kind = SaveKind::State};
  const SaveGame a{.id = 3, .name = "a.srm", .kind = SaveKind::Sram};
  const SaveGame umlaut{.id = 4, .name = "Ärger", .kind = SaveKind::Sram};
  const SaveGame a_upper{.id = 5, .name = "A.srm", .kind = SaveKind::Sram};
  std::vector<const SaveGame*> order = {&b, &a_state, &a, &umlaut, &a_upper};
  sort_by_kind_name(order);
  // Kind ranks first: by name alone A.state would land before b.srm. Lower-cased, a.srm and A.srm
  // tie and keep their input order, ids 3 then 5. Ärger follows b.srm, as in a byte comparison,
  // where its first UTF-8 byte 0xC3 is above the ASCII letters.
  EXPECT_EQ(order, (std::vector<const SaveGame*>{&a, &a_upper, &b, &umlaut, &a_state}));
}

TEST(Saves, ButtonsQueueTheirActionsAndDeleteAsksFirst) {
  LangGuard german(false);
  PanelHarness p;
  Rom& rom = p.add_rom(1, "Game");
  p.frame();
  EXPECT_NE(p.ui.find("Noch keine Spielstände. Sichere hier deine SRAM-/Savestate-Dateien "
                      "(mehrere pro ROM möglich – Original, Hack, verschiedene Stellen) oder "
                      "importiere sie mit einem Klick aus deinem Emulator-Ordner."),
            nullptr);
  ASSERT_TRUE(p.click("Spielstand hinzufügen"));
  ASSERT_TRUE(p.click("Aus Ordner importieren …"));
  rom.saves = {SaveGame{.id = 9, .name = "x.srm", .notes = "  ", .kind = SaveKind::Sram}};
  p.frame();
  ASSERT_TRUE(p.click("Exportieren"));
  ASSERT_TRUE(p.click("Ersetzen"));
  ASSERT_TRUE(p.click("Art ändern"));
  p.frame();                            // the menu settles its size and place
  ASSERT_TRUE(p.click_nth("SRAM", 1));  // the chip of the card comes first
  // The list has grown since the first click, so this checks the order as well. Opening the menu
  // queued nothing, while picking the kind the save already has still queues an action.
  EXPECT_EQ(p.actions,
            (ActionList{Action::AddSaves{.rom_id = 1}, Action::ImportSavesFromFolder{.rom_id = 1},
                        Action::ExportSave{.rom_id = 1, .save_id = 9},
                        Action::ReplaceSave{.rom_id = 1, .save_id = 9},
                        Action::SetSaveKind{.rom_id = 1, .save_id = 9, .kind = SaveKind::Sram}}));
  p.actions.clear();
  ASSERT_TRUE(p.click_nth("Löschen", 0));
  // The first click just remembers the save's id; the second button queues the delete and clears
  // the id.
  EXPECT_EQ(p.app.confirm_delete, 9u);
  EXPECT_TRUE(p.actions.empty());
  ASSERT_TRUE(p.click("Wirklich löschen"));
  EXPECT_EQ(p.actions, (ActionList{Action::DeleteSave{.rom_id = 1, .save_id = 9}}));
  EXPECT_FALSE(p.app.confirm_delete);

  // The edit form: a blank name is queued empty, the notes as typed.
  p.actions.clear();
  ASSERT_TRUE(p.click("Bearbeiten"));
  EXPECT_EQ(p.app.editing_save, 9u);
  EXPECT_EQ(p.app.save_name_buf, "x.srm");
  p.app.save_name_buf = "   ";
  p.app.save_notes_buf = " vor dem Boss";
  ASSERT_TRUE(p.click("OK"));
  EXPECT_EQ(p.actions, (ActionList{Action::UpdateSave{
                           .rom_id = 1, .save_id = 9, .name = "", .notes = " vor dem Boss"}}));
  EXPECT_FALSE(p.app.editing_save);
}

}  // namespace
}  // namespace orvel
