/*
 * Drives the ROM detail panel through headless frames with simulated clicks, keys and typed
 * characters, then checks the edit buffers and flags in the app, the queued actions and the labels
 * recorded in the last frame. Most tests use a harness that only collects actions: nothing runs
 * them, so the database keeps its old values and a test clears the list itself between steps. One
 * test goes through the whole window frame instead, because there the change of selection matters.
 * Widgets are found by their visible text, so each test sets the language before it draws.
 */
#include "app/detail/panel.h"

#include <gtest/gtest.h>

#include "app/detail/fixture.h"
#include "app/shell/frame.h"
#include "helpers/temp_dir.h"
#include "library/paths.h"

namespace orvel {
namespace {

using test::LangGuard;
using test::PanelHarness;

// Copies the actions of one kind out of the list, in queue order, and skips the others without a
// word. A test that must rule out other kinds therefore also checks the list itself. The copies
// stay usable after the list is cleared.
template <class T>
std::vector<T> actions_of(const ActionList& actions) {
  std::vector<T> out;
  for (const Action& a : actions)
    if (const T* t = std::get_if<T>(&a)) out.push_back(*t);
  return out;
}

TEST(NotesField, TypingAndLeavingQueuesOneSave) {
  LangGuard german(false);
  PanelHarness p;
  p.add_rom(7, "Game");
  // The harness shows a ROM without going through a selection, so the edit buffer is filled by
  // hand here.
  p.app.notes_buf = "old";
  p.frame();

  // Focusing and leaving without typing stores nothing.
  ASSERT_TRUE(p.click("##notes"));
  p.click_away();
  EXPECT_TRUE(p.actions.empty());
  EXPECT_FALSE(p.app.notes_dirty);

  p.type_into("##notes", " plus");
  EXPECT_TRUE(p.app.notes_dirty);
  EXPECT_TRUE(p.actions.empty()) << "nothing is stored while the field has the focus";
  p.click_away();
  // One frame more than leaving the field needs: a panel that queued the save on each frame
  // without focus would have two actions here instead of one.
  p.frame();
  ASSERT_EQ(p.actions.size(), 1u);
  const auto saves = actions_of<Action::SaveNotes>(p.actions);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].rom_id, 7u);
  EXPECT_NE(saves[0].notes.find("plus"), std::string::npos);
  EXPECT_EQ(saves[0].notes, p.app.notes_buf);
}

// The whole frame: typed notes of one ROM land in that ROM when another one is selected while
// the field still has the focus, and the still-active field never writes into the next ROM.
TEST(NotesField, ASelectionChangeWhileTypingKeepsEachRomsText) {
  LangGuard german(false);
  test::TempDir dir{"detail_notes"};
  test::UiHarness ui(ImVec2(1160, 3200));
  ImGui::GetIO().KeyMap[ImGuiKey_Enter] = test::ENTER_KEY;
  App app;
  app.paths = make_data_paths(dir / "RomDatenbank");
  for (uint64_t id : {1, 2}) {
    Rom r;
    r.id = id;
    r.name = id == 1 ? "First" : "Second";
    r.notes = id == 1 ? "" : "second's notes";
    app.db.roms.push_back(r);
  }
  // The selection is set directly, with no action, so the frame has to notice the change by
  // itself.
  app.selected = 1;
  Frame frame;
  ActionList actions;
  auto draw = [&] { frame_update(app, frame, actions); };
  ui.frame(draw);
  ASSERT_TRUE(ui.click("##notes", draw));
  for (char c : std::string("abc")) ImGui::GetIO().AddInputCharacter(c);
  ui.frame(draw);
  ASSERT_EQ(app.notes_buf, "abc");

  // The switch comes while the field is active and the buffer holds "abc". The next frame has to
  // put that text into ROM 1 before it loads ROM 2's notes into the same buffer; the other order
  // would lose it.
  app.selected = 2;
  ui.frame(draw);
  EXPECT_EQ(find_rom(app.db, 1)->notes, "abc");
  EXPECT_EQ(app.notes_buf, "second's notes");
  // An active ImGui text field edits its own copy of the text and writes it back to the buffer. If
  // the field stayed active across the switch, these characters would bring "abczz" into ROM 2's
  // buffer.
  for (char c : std::string("zz")) ImGui::GetIO().AddInputCharacter(c);
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_EQ(app.notes_buf, "second's notes");
  EXPECT_FALSE(app.notes_dirty);
  // The test runs no actions itself and no save is left in the list, so ROM 1 got its text within
  // the frame.
  EXPECT_TRUE(actions_of<Action::SaveNotes>(actions).empty());
}

TEST(TitleRow, EnterQueuesTheTrimmedNameAndABlankNameNothing) {
  LangGuard german(false);
  struct Case {
    const char* typed;
    bool by_enter;  // else by "Speichern"
    std::optional<std::string> queued;
  };
  // Only the ends are trimmed: "  Neuer  Name " keeps its two inner spaces. Three spaces and the
  // empty text both come down to nothing, which closes the editor without an action.
  const Case cases[] = {
      {"  Neuer  Name ", true, "Neuer  Name"},
      {"Kurz", false, "Kurz"},
      {"   ", true, std::nullopt},
      {"", false, std::nullopt},
  };
  for (const Case& c : cases) {
    // A fresh harness for each case, so that no open editor or queued action carries over.
    PanelHarness p;
    p.add_rom(3, "Alt");
    p.frame();
    ASSERT_TRUE(p.click("Umbenennen"));
    EXPECT_TRUE(p.app.renaming_title);
    EXPECT_EQ(p.app.title_buf, "Alt");
    // Set directly, since typed characters would be added to the "Alt" already in the buffer.
    p.app.title_buf = c.typed;
    if (c.by_enter) {
      // Enter reaches the field only while it has the focus, hence the click first.
      ASSERT_TRUE(p.click("##title"));
      p.press_enter();
    } else {
      ASSERT_TRUE(p.click("Speichern"));
    }
    EXPECT_FALSE(p.app.renaming_title) << c.typed;
    const auto renames = actions_of<Action::RenameRom>(p.actions);
    if (c.queued) {
      ASSERT_EQ(renames.size(), 1u) << c.typed;
      EXPECT_EQ(renames[0], (Action::RenameRom{.rom_id = 3, .name = *c.queued}));
    } else {
      EXPECT_TRUE(p.actions.empty()) << c.typed;
    }
  }
}

TEST(TitleRow, LeavingTheFieldWithoutEnterKeepsTheEditorOpen) {
  LangGuard german(false);
  PanelHarness p;
  p.add_rom(3, "Alt");
  p.frame();
  ASSERT_TRUE(p.click("Umbenennen"));
  p.type_into("##title", "X");
  // Losing the focus neither stores nor discards the title, unlike the notes, which are saved at
  // this point. "Alt" plus "X" stays in the buffer until a button or Enter decides.
  p.click_away();
  EXPECT_TRUE(p.app.renaming_title);
  EXPECT_EQ(p.app.title_buf, "AltX");
  ASSERT_TRUE(p.click("Abbrechen"));
  EXPECT_FALSE(p.app.renaming_title);
  EXPECT_TRUE(p.actions.empty());
}

TEST(TitleRow, EscapeLeavesTheFieldAndKeepsTheTypedText) {
  LangGuard german(false);
  PanelHarness p;
  p.add_rom(3, "Alt");
  p.frame();
  ASSERT_TRUE(p.click("Umbenennen"));
  p.type_into("##title", "er Name");
  // By default an ImGui text field answers Escape by putting back the text it had when it was
  // entered, here "Alt". The panel has to keep "Alter Name" in spite of that.
  p.press(test::ESCAPE_KEY);
  EXPECT_EQ(p.app.title_buf, "Alter Name");
  EXPECT_TRUE(p.app.renaming_title);
  EXPECT_TRUE(p.actions.empty());
}

TEST(NotesField, EscapeKeepsTheTypedNotesAndSavesThem) {
  LangGuard german(false);
  PanelHarness p;
  p.add_rom(7, "Game");
  p.app.notes_buf = "old";
  p.frame();
  p.type_into("##notes", " new");
  p.press(test::ESCAPE_KEY);
  EXPECT_EQ(p.app.notes_buf, "old new");
  // Escape ends the editing, so it counts as leaving the field. Comparing the whole list also
  // shows that the two frames of the key press queue the save once.
  EXPECT_EQ(p.actions, (ActionList{Action::SaveNotes{.rom_id = 7, .notes = "old new"}}));
}

// Editors of different sections open at once: each button acts for its own section.
TEST(DetailPanel, ButtonsOfOpenEditorsDoNotShareIds) {
  LangGuard german(false);
  PanelHarness p;
  p.add_rom(3, "Alt");
  p.frame();
  ASSERT_TRUE(p.click("Umbenennen"));
  ASSERT_TRUE(p.click("Kategorie ändern / einem Spiel zuordnen"));
  ASSERT_TRUE(p.click("ROM löschen"));
  ASSERT_TRUE(p.app.renaming_title && p.app.editing_category && p.app.confirm_delete_rom);
  // ImGui makes a widget's id from its label, so equal labels in one window collide unless each
  // section adds an id of its own. The index counts from 0 in drawing order: title row, category
  // editor, delete confirmation.
  ASSERT_TRUE(p.click_nth("Abbrechen", 2));  // the delete confirmation's
  EXPECT_FALSE(p.app.confirm_delete_rom);
  EXPECT_TRUE(p.app.renaming_title && p.app.editing_category);
  ASSERT_TRUE(p.click_nth("Speichern", 1));  // the category editor's
  EXPECT_FALSE(p.app.editing_category);
  EXPECT_TRUE(p.app.renaming_title);
  // The category editor was opened with the category derived from the name, so it saves "Alt"
  // unchanged. The title editor, still open with the same text, must add no rename.
  EXPECT_EQ(p.actions, (ActionList{Action::SetCategory{.rom_id = 3, .name = "Alt"}}));
}

TEST(TitleRow, StarTogglesTheFavourite) {
  LangGuard german(false);
  PanelHarness p;
  // Starts as a favourite, so the click is tested in the direction that takes the star away.
  p.add_rom(4, "Game").favorite = true;
  p.frame();
  ASSERT_TRUE(p.click("##favorite"));
  EXPECT_EQ(p.actions, (ActionList{Action::ToggleFavorite{.rom_id = 4}}));
}

TEST(CategoryEditor, OpensWithTheKeyAndSavesTheTrimmedText) {
  LangGuard german(false);
  PanelHarness p;
  p.add_rom(1, "Zelda (USA)");
  // Gives the drop-down an entry to choose. The reference from add_rom points into the ROM vector
  // and may dangle after the next add_rom, so it is used at once.
  p.add_rom(2, "Other").group = "Abenteuer";
  p.frame();
  // ROM 1 has no category of its own, so one is derived from its name: "Zelda (USA)" gives
  // "Zelda", marked as automatic.
  EXPECT_NE(p.ui.find("(automatisch)"), nullptr);
  EXPECT_NE(p.ui.find("Zelda"), nullptr);
  ASSERT_TRUE(p.click("Kategorie ändern / einem Spiel zuordnen"));
  EXPECT_TRUE(p.app.editing_category);
  EXPECT_EQ(p.app.category_buf, "Zelda");

  // Choosing from the drop-down fills the buffer.
  ASSERT_TRUE(p.click("##category_combo"));
  ASSERT_TRUE(p.click("Abenteuer"));
  EXPECT_EQ(p.app.category_buf, "Abenteuer");

  p.app.category_buf = "  Neue Reihe ";
  ASSERT_TRUE(p.click("Speichern"));
  EXPECT_FALSE(p.app.editing_category);
  EXPECT_EQ(p.actions, (ActionList{Action::SetCategory{.rom_id = 1, .name = "Neue Reihe"}}));

  // The list grows over the frames; without this the next comparison would still see the
  // SetCategory from above.
  p.actions.clear();
  ASSERT_TRUE(p.click("Kategorie ändern / einem Spiel zuordnen"));
  ASSERT_TRUE(p.click("Automatisch"));
  EXPECT_EQ(p.actions, (ActionList{Action::ClearCategory{.rom_id = 1}}));
  EXPECT_FALSE(p.app.editing_category);
}

// The category is the user's text: a "##" in it is shown, not taken as the toolkit's id mark.
TEST(CategoryEditor, DropDownShowsACategoryWithHashMarksWhole) {
  LangGuard german(false);
  PanelHarness p;
  p.add_rom(1, "Zelda (USA)").group = "Zelda ##2 Teil";
  p.frame();
  ASSERT_TRUE(p.click("Kategorie ändern / einem Spiel zuordnen"));
  // Passed on as a plain label, the text would end at the mark and read "Zelda ".
  EXPECT_NE(p.ui.find("Zelda ##2 Teil"), nullptr) << "the closed face";
  ASSERT_TRUE(p.click("##category_combo"));
  EXPECT_NE(p.ui.find("Zelda ##2 Teil"), nullptr) << "the entry of the open list";
}

TEST(TitleRow, ALongNameEndsInAnEllipsisBeforeTheRenameButton) {
  LangGuard german(false);
  PanelHarness p;
  const std::string name(200, 'W');
  p.add_rom(1, name).group = std::string(200, 'K');
  p.frame();
  const float right = ImGui::GetIO().DisplaySize.x;
  for (const char* button : {"Umbenennen", "Kategorie ändern / einem Spiel zuordnen"}) {
    const RecordedItem* b = p.ui.find(button);
    ASSERT_NE(b, nullptr) << button;
    EXPECT_LE(b->max.x, right) << button;
  }
  size_t cut = 0;
  for (const RecordedItem& i : p.ui.items())
    if (i.label.starts_with("WWW") || i.label.starts_with("KKK")) {
      EXPECT_TRUE(i.label.ends_with("…")) << i.label;
      ++cut;
    }
  // One cut title and one cut category. The count also fails when either line is not drawn at all,
  // which the loop alone would let pass.
  EXPECT_EQ(cut, 2u);
  // Hovering the cut title shows it whole.
  for (const RecordedItem& i : p.ui.items())
    if (i.label.starts_with("WWW")) p.ui.move_mouse(PanelHarness::centre(i));
  // The pointer moved after the last frame was drawn, so the tooltip can show in this one at the
  // earliest.
  p.frame();
  EXPECT_NE(p.ui.find("tooltip: " + name), nullptr);
}

// A hint wider than its field ends in "…" and is shown whole while the pointer is over the
// empty field; one that fits is left alone.
TEST(TagEditor, HintWiderThanTheFieldShowsWholeOnHover) {
  for (bool english : {false, true}) {
    LangGuard lang(english);
    PanelHarness p;
    p.add_rom(5, "Game");
    p.frame();
    const RecordedItem* field = p.ui.find("##new_tag");
    ASSERT_NE(field, nullptr);
    p.ui.move_mouse(PanelHarness::centre(*field));
    p.frame();
    const bool whole_shown = p.ui.find("tooltip: Schlagwort hinzufügen …") != nullptr;
    // The German hint is wider than the field and needs the tooltip; the English one fits, so
    // hovering must show none.
    EXPECT_EQ(whole_shown, !english);
    EXPECT_EQ(p.ui.find("tooltip: Add tag …"), nullptr) << "it fits";
  }
}

TEST(TagEditor, AddsTrimmedTagsAndRemovesChips) {
  LangGuard german(false);
  PanelHarness p;
  p.add_rom(5, "Game").tags = {"rpg", "translated"};
  p.frame();
  p.type_into("##new_tag", "  coop  ");
  p.press_enter();
  EXPECT_EQ(p.actions, (ActionList{Action::AddTag{.rom_id = 5, .tag = "coop"}}));
  EXPECT_EQ(p.app.new_tag, "  coop  ") << "the handler empties the input";

  p.actions.clear();
  // The field has to lose the focus before the buffer is changed from outside, or its own copy of
  // the old text could be written back over the blanks.
  p.click_away();
  p.app.new_tag = "   ";
  ASSERT_TRUE(p.click("+"));
  EXPECT_TRUE(p.actions.empty()) << "a blank tag is never sent";
  EXPECT_EQ(p.app.new_tag, "   ");

  // Chips follow the order of the tags, so index 1 is "translated".
  ASSERT_TRUE(p.click_nth("Schlagwort entfernen", 1));
  EXPECT_EQ(p.actions, (ActionList{Action::RemoveTag{.rom_id = 5, .tag = "translated"}}));
}

// After Enter the field stays the one typed into, so tags go in one after the other.
TEST(TagEditor, TheFieldKeepsTheFocusAfterEnter) {
  LangGuard german(false);
  PanelHarness p;
  p.add_rom(5, "Game");
  p.frame();
  p.type_into("##new_tag", "coop");
  // Not done with press(), which draws the key's down and up frames in one go: the input has to be
  // emptied between the two, as the handler would do.
  ImGui::GetIO().KeysDown[test::ENTER_KEY] = true;
  p.frame();
  EXPECT_EQ(p.actions, (ActionList{Action::AddTag{.rom_id = 5, .tag = "coop"}}));
  p.actions.clear();
  p.app.new_tag.clear();  // what the handler does after the frame
  ImGui::GetIO().KeysDown[test::ENTER_KEY] = false;
  p.frame();
  // No click comes before these characters, so they arrive only if the field kept the focus. The
  // result "rpg" rather than "cooprpg" also shows that the active field took over the emptied
  // buffer.
  for (char c : std::string_view("rpg")) ImGui::GetIO().AddInputCharacter(c);
  p.frame();
  EXPECT_EQ(p.app.new_tag, "rpg");
  p.press_enter();
  EXPECT_EQ(p.actions, (ActionList{Action::AddTag{.rom_id = 5, .tag = "rpg"}}));
}

TEST(DeleteRom, ConfirmationCycle) {
  LangGuard german(false);
  PanelHarness p;
  p.add_rom(9, "Game");
  p.add_rom(10, "Other");
  p.frame();
  ASSERT_TRUE(p.click("ROM löschen"));
  // The flag holds the id of the ROM in question, not just a yes. That is why ROM 10 shows its
  // plain button while the question for ROM 9 stays open.
  EXPECT_EQ(p.app.confirm_delete_rom, 9u);
  EXPECT_TRUE(p.actions.empty());
  EXPECT_EQ(p.ui.find("ROM löschen"), nullptr);

  // Another ROM shows its plain button; the confirmation comes back with the first one.
  p.rom_id = 10;
  p.frame();
  EXPECT_NE(p.ui.find("ROM löschen"), nullptr);
  p.rom_id = 9;
  p.frame();
  ASSERT_TRUE(p.click("Abbrechen"));
  EXPECT_FALSE(p.app.confirm_delete_rom);
  EXPECT_TRUE(p.actions.empty());

  ASSERT_TRUE(p.click("ROM löschen"));
  ASSERT_TRUE(p.click("Ja, löschen"));
  EXPECT_EQ(p.actions, (ActionList{Action::DeleteRom{.rom_id = 9}}));
  EXPECT_FALSE(p.app.confirm_delete_rom);
}

TEST(DetailPanel, ShortTextsOfEmptySections) {
  LangGuard german(false);
  PanelHarness p;
  p.add_rom(1, "Game").system = System::Gba;
  // An emulator for another system must not count: the ROM is a GBA one, so the hint still shows.
  p.app.db.emulators.push_back(Emulator{.id = 50, .system = System::Snes});
  p.frame();
  const char* no_emulator =
      "Noch kein Emulator für dieses System. Oben rechts unter „Emulatoren“ verknüpfst du einen.";
  const char* no_files =
      "Keine Dateien. Ziehe z. B. eine Readme oder PDF hierher oder nutze den Knopf.";
  EXPECT_NE(p.ui.find(no_emulator), nullptr);
  EXPECT_NE(p.ui.find(no_files), nullptr);

  // Changes the ROM in the database; the harness draws from a new copy each frame, so the next
  // frame shows the file.
  p.rom().attachments.push_back(Attachment{.id = 2, .name = "readme.txt", .file = "2__readme.txt"});
  p.app.db.emulators.push_back(Emulator{.id = 51, .system = System::Gba});
  p.frame();
  EXPECT_EQ(p.ui.find(no_emulator), nullptr);
  EXPECT_EQ(p.ui.find(no_files), nullptr);
}

}  // namespace
}  // namespace orvel
