/*
 * Draws the hack part of the detail panel in headless frames and checks two results: the texts and
 * widgets a frame recorded, and the actions its clicks queued. Nothing here carries out the queue,
 * so the ROM's data stays as a test set it up and p.actions grows until it is cleared. Open forms
 * and pending confirmations live in App and change at once with the click. A test therefore fills
 * the library, draws a first frame so that there are recorded items to click, and compares
 * p.actions in click order.
 */
#include "app/detail/hacks.h"

#include <gtest/gtest.h>

#include "app/detail/fixture.h"

namespace orvel {
namespace {

using test::LangGuard;
using test::make_hack;
using test::PanelHarness;

// A ROM (id 1) with the set 10 holding the given hacks, and a second, empty set 20.
Rom& rom_with_hacks(PanelHarness& p, std::vector<Hack> hacks) {
  // The reference points into the vector app.db.roms, so a later add_rom may leave it dangling.
  // Finish using it before adding another ROM, or fetch the ROM again with p.rom().
  Rom& rom = p.add_rom(1, "Game");
  // The name of set 20 is blank on purpose: its tab then falls back to its position and reads
  // "Hacks 2  (0)". Having a second set also keeps the button for deleting a set on screen.
  rom.hack_sets = {HackSet{.id = 10, .name = "Haupt", .hacks = std::move(hacks)},
                   HackSet{.id = 20, .name = "  "}};
  rom.active_set = 10;
  return rom;
}

// click_nth returns true for a button that is drawn but disabled, because it only needs the
// recorded item. The proof that a button is disabled is therefore the action list that stays empty
// after the click.
TEST(HackRows, DisabledButtonsQueueNothing) {
  LangGuard german(false);
  PanelHarness p;
  // A at level 0, B hidden, C at the deepest level: A cannot move up or outdent, C cannot move
  // down or indent.
  rom_with_hacks(p, {make_hack(1, "A", false), make_hack(2, "B", true, true),
                     make_hack(3, "C", false, false, 8)});
  p.frame();
  struct Case {
    const char* button;
    size_t row;  // among the visible rows
  };
  // B gets no row, so row 0 is A and row 1 is C. The export is disabled as well: A and C are
  // unticked, and B is ticked but hidden, which leaves nothing to apply.
  for (Case c : {Case{"nach oben schieben", 0}, Case{"ausrücken (höhere Ebene)", 0},
                 Case{"nach unten schieben", 1}, Case{"einrücken (tiefere Ebene)", 1},
                 Case{"Ausgewählte Hacks anwenden → ROM exportieren", 0}}) {
    ASSERT_TRUE(p.click_nth(c.button, c.row)) << c.button;
    EXPECT_TRUE(p.actions.empty()) << c.button << " of row " << c.row;
  }
  // The enabled neighbours act, past the hidden hack.
  ASSERT_TRUE(p.click_nth("nach unten schieben", 0));
  // The move queued just before has not been carried out, so C is still row 1 and the row numbers
  // hold for the clicks that follow.
  ASSERT_TRUE(p.click_nth("nach oben schieben", 1));
  ASSERT_TRUE(p.click_nth("ausrücken (höhere Ebene)", 1));
  ASSERT_TRUE(p.click_nth("einrücken (tiefere Ebene)", 0));
  // A move names the hack and a direction, not a target position. A and C are neighbours on screen
  // while B lies between them in the set, so whoever carries out the action has to deal with the
  // hidden hack.
  EXPECT_EQ(
      p.actions,
      (ActionList{Action::MoveHack{.rom_id = 1, .set_id = 10, .hack_id = 1, .up = false},
                  Action::MoveHack{.rom_id = 1, .set_id = 10, .hack_id = 3, .up = true},
                  Action::ChangeHackLevel{.rom_id = 1, .set_id = 10, .hack_id = 3, .step = -1},
                  Action::ChangeHackLevel{.rom_id = 1, .set_id = 10, .hack_id = 1, .step = 1}}));
  // B has no row; the notice counts it and shows all again.
  EXPECT_EQ(p.ui.find("B"), nullptr);
  EXPECT_NE(p.ui.find("1 ausgeblendet"), nullptr);
  p.actions.clear();
  ASSERT_TRUE(p.click("Alle einblenden"));
  EXPECT_EQ(p.actions, (ActionList{Action::ShowAllHacks{.rom_id = 1, .set_id = 10}}));
}

TEST(HackRows, IndentedByTheirLevel) {
  LangGuard german(false);
  PanelHarness p;
  rom_with_hacks(p, {make_hack(1, "A"), make_hack(2, "B", true, false, 3)});
  p.frame();
  const RecordedItem* a = p.nth("##enabled", 0);
  const RecordedItem* b = p.nth("##enabled", 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // B is three levels deeper than A, and 3 × 22 = 66.
  EXPECT_FLOAT_EQ(b->min.x - a->min.x, 66.0f);
}

TEST(HackRows, TickHideEditAndDelete) {
  LangGuard german(false);
  PanelHarness p;
  Hack a = make_hack(1, "Alpha");
  a.version = "1.0";
  rom_with_hacks(p, {a, make_hack(2, "Beta")});
  p.frame();

  ASSERT_TRUE(p.click_nth("##enabled", 0));
  // Items are looked up by their whole label, so the second line after the line break belongs to
  // the string. Row 1 is Beta.
  ASSERT_TRUE(p.click_nth("Ausblenden\nAus der Hierarchie ausblenden (wird deaktiviert)", 1));
  EXPECT_EQ(
      p.actions,
      (ActionList{Action::SetHackEnabled{.rom_id = 1, .set_id = 10, .hack_id = 1, .enabled = false},
                  Action::SetHackHidden{.rom_id = 1, .set_id = 10, .hack_id = 2, .hidden = true}}));
  EXPECT_TRUE(p.rom().hack_sets[0].hacks[0].enabled) << "the record changes when the action runs";

  // The edit form: a blank name keeps the hack's name, the version is stored trimmed.
  p.actions.clear();
  // Opening the form copies name and version into the buffers in App, and saving reads them back
  // from there. The test can therefore overwrite the buffers directly instead of typing.
  ASSERT_TRUE(p.click_nth("Name/Version bearbeiten", 0));
  EXPECT_EQ(p.app.editing_hack, 1u);
  EXPECT_EQ(p.app.hack_name_buf, "Alpha");
  EXPECT_EQ(p.app.hack_version_buf, "1.0");
  // With Alpha's tick box gone, Beta's is the one left and has index 0, so index 1 finds nothing.
  EXPECT_EQ(p.nth("##enabled", 1), nullptr) << "the form replaces the tick box";
  p.app.hack_name_buf = "   ";
  p.app.hack_version_buf = " 1.1 ";
  ASSERT_TRUE(p.click("Speichern"));
  EXPECT_FALSE(p.app.editing_hack);
  // Both texts are trimmed: "   " becomes empty, so the old name "Alpha" is sent, and " 1.1 "
  // becomes "1.1".
  EXPECT_EQ(p.actions,
            (ActionList{Action::UpdateHack{
                .rom_id = 1, .set_id = 10, .hack_id = 1, .name = "Alpha", .version = "1.1"}}));

  // Delete asks first; the confirmation is one for the whole panel.
  p.actions.clear();
  // Row 1 is Beta with id 2. confirm_delete holds one hack id, so the later request for Alpha
  // overwrites 2 with 1, and the confirmation then deletes Alpha alone.
  ASSERT_TRUE(p.click_nth("Löschen", 1));
  EXPECT_EQ(p.app.confirm_delete, 2u);
  ASSERT_TRUE(p.click_nth("Löschen", 0));
  EXPECT_EQ(p.app.confirm_delete, 1u) << "a new request replaces the pending one";
  EXPECT_TRUE(p.actions.empty());
  ASSERT_TRUE(p.click("Wirklich löschen"));
  EXPECT_EQ(p.actions, (ActionList{Action::DeleteHack{.rom_id = 1, .set_id = 10, .hack_id = 1}}));
  EXPECT_FALSE(p.app.confirm_delete);
}

TEST(ApplicationOrder, ListsTheTickedVisibleHacksInStoredOrder) {
  LangGuard german(false);
  PanelHarness p;
  // Four hacks are stored, but Off is unticked and Gone is hidden. The numbers count applied
  // hacks, so Second is "2." although it is stored fourth, and the level of First plays no part.
  rom_with_hacks(p, {make_hack(1, "First", true, false, 2), make_hack(2, "Off", false),
                     make_hack(3, "Gone", true, true), make_hack(4, "Second")});
  p.frame();
  EXPECT_NE(p.ui.find("Wird angewendet (Reihenfolge) · 2"), nullptr);
  const RecordedItem* one = p.ui.find("1.");
  const RecordedItem* two = p.ui.find("2.");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(p.ui.find("3."), nullptr);
  // Each number starts the line of its hack.
  const RecordedItem* first = p.nth("First", 0);
  // A hack's name can appear both in the order list and in its own row further down. Index 0 takes
  // the first one recorded, which must be the one level with the number.
  const RecordedItem* second = p.nth("Second", 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_LT(one->max.y, two->min.y);
  EXPECT_NEAR((first->min.y + first->max.y) / 2, (one->min.y + one->max.y) / 2, 2.0f);
  EXPECT_NEAR((second->min.y + second->max.y) / 2, (two->min.y + two->max.y) / 2, 2.0f);

  // Nothing ticked: the hint, a disabled export and no result row.
  for (Hack& h : p.rom().hack_sets[0].hacks) h.enabled = false;
  // The ticks were changed directly in the library, and the recorded items still show the old
  // state until another frame is drawn.
  p.frame();
  EXPECT_NE(p.ui.find("Kein Hack ausgewählt – hake unten mindestens einen an."), nullptr);
  EXPECT_EQ(p.ui.find("Ergebnis-CRC berechnen"), nullptr);
  // This checks just that the button stays visible; that a click on it queues nothing is covered
  // by DisabledButtonsQueueNothing.
  EXPECT_NE(p.ui.find("Ausgewählte Hacks anwenden → ROM exportieren"), nullptr);
}

TEST(ApplicationOrder, EmptySetShowsItsTextOnly) {
  LangGuard german(false);
  PanelHarness p;
  rom_with_hacks(p, {}).has_copier_header = true;
  // The harness draws the panel alone, so the option is set by hand here to give the box a ticked
  // state to start from.
  p.app.strip_copier_header = true;
  p.frame();
  EXPECT_NE(
      p.ui.find("Noch keine Hacks in diesem Reiter. Ziehe .ips/.bps/.ups/.ppf/.xdelta-Dateien "
                "hierher oder nutze den Knopf oben rechts."),
      nullptr);
  EXPECT_EQ(p.ui.find("Ausgewählte Hacks anwenden → ROM exportieren"), nullptr);
  // The copier-header box is the ROM's, shown also for an empty set; it writes only the flag.
  const std::string copier = "512-Byte-Kopierheader vor dem Patchen entfernen (empfohlen)";
  ASSERT_TRUE(p.click(copier));
  EXPECT_FALSE(p.app.strip_copier_header);
  EXPECT_TRUE(p.actions.empty());
  p.rom().has_copier_header = false;
  p.frame();
  EXPECT_EQ(p.ui.find(copier), nullptr);
}

TEST(ExportAndResultCrc, QueueForTheShownSetAndShowTheVerdict) {
  LangGuard german(false);
  PanelHarness p;
  rom_with_hacks(p, {make_hack(1, "A")});
  // The panel keeps showing ROM 1, because add_rom sets rom_id just for the first ROM added.
  p.add_rom(2, "Other");
  p.frame();
  ASSERT_TRUE(p.click("Ausgewählte Hacks anwenden → ROM exportieren"));
  ASSERT_TRUE(p.click("Ergebnis-CRC berechnen"));
  EXPECT_EQ(p.actions, (ActionList{Action::ExportPatchedRom{.rom_id = 1, .set_id = 10},
                                   Action::ComputeResultCrc{.rom_id = 1, .set_id = 10}}));
  EXPECT_EQ(p.ui.find("Ergebnis-CRC:"), nullptr) << "nothing computed yet";

  // A CRC of another ROM is not shown here.
  p.app.result_crc = std::pair<uint64_t, std::string>{2, "1A2B3C4D"};
  // result_crc pairs a ROM id with the CRC. The id 2 differs from the shown ROM 1, so the stored
  // value must stay off the screen.
  p.frame();
  EXPECT_EQ(p.ui.find("Ergebnis-CRC:"), nullptr);

  p.app.result_crc = std::pair<uint64_t, std::string>{1, "1A2B3C4D"};
  struct Case {
    const char* expected;
    const char* verdict;  // nullptr: none
  };
  // Case, a "0x" or "crc32:" prefix and blanks inside the digits do not count, so "crc32: 1A2B
  // 3C4D" matches 1A2B3C4D. Eight digits that differ give a mismatch, while an empty field or
  // seven digits give no verdict at all.
  for (Case c : {Case{"", nullptr}, Case{"0x1a2b3c4d", "passt"}, Case{"crc32: 1A2B 3C4D", "passt"},
                 Case{"1A2B3C4E", "passt nicht"}, Case{"1A2B3C4", nullptr}}) {
    p.app.expected_result_crc_buf = c.expected;
    p.frame();
    EXPECT_NE(p.ui.find("1A2B3C4D"), nullptr);
    const bool match = p.ui.find("passt") != nullptr;
    const bool mismatch = p.ui.find("passt nicht") != nullptr;
    if (!c.verdict) {
      EXPECT_FALSE(match || mismatch) << c.expected;
    } else {
      EXPECT_EQ(std::string(c.verdict) == "passt" ? match : mismatch, true) << c.expected;
      // "passt" is also the start of "passt nicht", so this holds only as long as find compares
      // whole labels.
      EXPECT_FALSE(match && mismatch) << c.expected;
    }
  }
}

TEST(HackSetTabs, SwitchOnlyToAnotherSet) {
  LangGuard german(false);
  PanelHarness p;
  Rom& rom = rom_with_hacks(p, {make_hack(1, "A")});
  rom.active_set = 99;  // stale: the first tab is the shown one
  p.frame();
  ASSERT_NE(p.ui.find("Haupt  (1)"), nullptr);
  ASSERT_NE(p.ui.find("Hacks 2  (0)"), nullptr);
  // The click is compared with the set on screen, not with the stored active_set. Against the
  // stale 99 it would have queued a pointless switch to set 10.
  ASSERT_TRUE(p.click("Haupt  (1)"));
  EXPECT_TRUE(p.actions.empty());
  ASSERT_TRUE(p.click("Hacks 2  (0)"));
  ASSERT_TRUE(p.click("Neue Hack-Struktur anlegen"));
  ASSERT_TRUE(p.click("Hack hinzufügen"));
  // AddHacks names set 10 although tab 20 was clicked before it: the switch is merely queued, so
  // set 10 is still the one shown.
  EXPECT_EQ(p.actions, (ActionList{Action::SelectHackSet{.rom_id = 1, .set_id = 20},
                                   Action::AddHackSet{.rom_id = 1},
                                   Action::AddHacks{.rom_id = 1, .set_id = 10}}));
}

// Renaming and confirming share the place below the tabs, so opening one has to clear the state of
// the other. The test goes through both directions before it really deletes.
TEST(HackSetTabs, DeleteConfirmationCycleAndRenameExcludeEachOther) {
  LangGuard german(false);
  PanelHarness p;
  rom_with_hacks(p, {make_hack(1, "A")});
  p.frame();
  const char* delete_set = "Diese Struktur löschen";
  const char* question = "Diese Hack-Struktur samt ihren Hacks wirklich löschen?";

  ASSERT_TRUE(p.click(delete_set));
  // The pair is the ROM id followed by the set id, which ties the question to one set of one ROM.
  EXPECT_EQ(p.app.confirm_delete_set, (std::pair<uint64_t, uint64_t>{1, 10}));
  EXPECT_NE(p.ui.find(question), nullptr);
  ASSERT_TRUE(p.click("Abbrechen"));
  EXPECT_FALSE(p.app.confirm_delete_set);
  EXPECT_EQ(p.ui.find(question), nullptr);
  EXPECT_TRUE(p.actions.empty());

  // Rename, then delete: only the confirmation shows; rename again hides it.
  ASSERT_TRUE(p.click("Struktur umbenennen"));
  EXPECT_EQ(p.app.renaming_set, 10u);
  EXPECT_EQ(p.app.set_name_buf, "Haupt");
  ASSERT_TRUE(p.click(delete_set));
  EXPECT_FALSE(p.app.renaming_set);
  EXPECT_EQ(p.ui.find("Name der Struktur"), nullptr);
  ASSERT_TRUE(p.click("Struktur umbenennen"));
  EXPECT_FALSE(p.app.confirm_delete_set);
  EXPECT_EQ(p.ui.find(question), nullptr);
  EXPECT_NE(p.ui.find("Name der Struktur"), nullptr);

  ASSERT_TRUE(p.click(delete_set));
  ASSERT_TRUE(p.click("Ja, löschen"));
  EXPECT_EQ(p.actions, (ActionList{Action::DeleteHackSet{.rom_id = 1, .set_id = 10}}));
  EXPECT_FALSE(p.app.confirm_delete_set);

  // The last set of a ROM has no delete button.
  p.rom().hack_sets.pop_back();
  // Popping the back removes set 20 and leaves set 10 as the only one.
  p.frame();
  EXPECT_EQ(p.ui.find(delete_set), nullptr);
}

TEST(HackSetTabs, RenameSendsTheTrimmedNameOnlyFromOk) {
  LangGuard german(false);
  PanelHarness p;
  rom_with_hacks(p, {}).hack_sets[0].name = "  Abenteuer  ";
  p.frame();
  ASSERT_TRUE(p.click("Struktur umbenennen"));
  EXPECT_EQ(p.app.set_name_buf, "  Abenteuer  ") << "copied with its blanks";
  // The field needs the focus before Enter means anything to it. Unlike the title field of the
  // panel, this one takes Enter without queuing a rename and stays open.
  ASSERT_TRUE(p.click("##set_name"));
  p.press_enter();
  EXPECT_TRUE(p.actions.empty()) << "Enter does not submit";
  EXPECT_EQ(p.app.renaming_set, 10u);
  ASSERT_TRUE(p.click("OK"));
  // Trimming happens on OK: the buffer held "  Abenteuer  " until then, and the action carries
  // "Abenteuer".
  EXPECT_EQ(p.actions,
            (ActionList{Action::RenameHackSet{.rom_id = 1, .set_id = 10, .name = "Abenteuer"}}));
  EXPECT_FALSE(p.app.renaming_set);
}

}  // namespace
}  // namespace orvel
