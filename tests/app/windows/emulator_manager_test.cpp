/*
 * Checks the emulator manager window against a real data folder in a temporary directory: its
 * cards, edit form, icons and the gesture that frames an icon. Most buttons only queue an action,
 * and as no test carries these out, the records and the card order stay as they were. The system
 * choice, the edit form and the delete confirmation are changed by the window in App at once, and
 * the framing gesture also writes the database file. ManagerHarness supplies the library and
 * clicks by label and position; FramingHarness adds an icon texture.
 */
#include "app/windows/emulator_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "app/app.h"
#include "app/detail/emulators.h"
#include "app/detail/fixture.h"
#include "core/fileio.h"
#include "core/image.h"
#include "core/text.h"
#include "core/utf8path.h"
#include "helpers/recording_emulator.h"
#include "helpers/temp_dir.h"
#include "library/emulators.h"
#include "library/paths.h"
#include "platform/desktop.h"
#include "ui/harness.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using test::LangGuard;

// The manager's body in a window of its own, over a library in a temporary data folder.
struct ManagerHarness {
  test::UiHarness ui{ImVec2(1160, 1400)};
  test::TempDir dir{"emu_manager"};
  App app;
  ActionList actions;
  // Holds `this`, so a harness must stay where it was built.
  std::function<void()> draw = [this] {
    ui.window([this] { emulator_manager_window(app, actions); });
  };

  ManagerHarness() {
    app.paths = make_data_paths(dir / "RomDatenbank");
    // The tests write and read icons in this folder, so it has to exist before an emulator is
    // added.
    fs::create_directories(app.paths.emulators_dir);
  }
  // An emulator whose program file exists (unless `present` is false).
  Emulator& add(uint64_t id, System system, std::string name, bool present = true) {
    Emulator e;
    e.id = id;
    e.system = system;
    e.name = std::move(name);
    // Each emulator gets a folder of its own, emu5/run.exe for id 5, so one program can be missing
    // or removed without touching another.
    e.path = utf8_from_path(dir / fmt("emu{}", id) / "run.exe");
    if (present) test::write_text(path_from_utf8(e.path), "MZ");
    app.db.emulators.push_back(std::move(e));
    // Points into the vector: a later add may move the records, so the reference is good only
    // until then. emu(id) looks the record up anew.
    return app.db.emulators.back();
  }
  void frame() { ui.frame(draw); }
  // The count goes down only on a matching label, because && skips n-- otherwise. With n = 1 the
  // first match lowers it to 0 and the second is returned; with too few matches the result is
  // null.
  const RecordedItem* nth(std::string_view label, size_t n) const {
    for (const RecordedItem& i : ui.items())
      if (i.label == label && n-- == 0) return &i;
    return nullptr;
  }
  size_t count(std::string_view label) const {
    size_t n = 0;
    // The comparison adds 1 for an equal label and 0 for another. Labels are compared whole, so
    // "Entfernen" does not count "Emulator entfernen".
    for (const RecordedItem& i : ui.items()) n += i.label == label;
    return n;
  }
  static ImVec2 centre(const RecordedItem& i) {
    return ImVec2((i.min.x + i.max.x) * 0.5f, (i.min.y + i.max.y) * 0.5f);
  }
  // Clicks the n-th widget of that label and draws one more frame.
  bool click(std::string_view label, size_t n = 0) {
    const RecordedItem* item = nth(label, n);
    if (!item) return false;
    // The further frame after the click makes the recorded items show what the click changed, such
    // as an opened menu or form, so the next lookup finds it.
    ui.click_at(centre(*item), draw);
    frame();
    return true;
  }
  // Dereferences the result of the lookup, so the id must be in the library.
  Emulator& emu(uint64_t id) { return *find_emulator(app.db, id); }
};

TEST(EmulatorManager, CardButtonsQueueTheirActionsWithTheirIds) {
  LangGuard german(false);
  ManagerHarness h;
  h.add(5, System::Snes, "First");
  h.add(6, System::N64, "Other system");
  h.add(7, System::Snes, "Second", /*present=*/false);
  h.add(8, System::Snes, "Third");
  h.frame();

  EXPECT_TRUE(h.ui.find("First"));
  // SNES is the system shown at the start. The N64 entry stands between the others in the library
  // but gets no card, so cards 0, 1 and 2 are the ids 5, 7 and 8.
  EXPECT_FALSE(h.ui.find("Other system"));
  EXPECT_EQ(h.count("Öffnen"), 3u);
  // The ends leave out their move button: down on the first two, up on the last two.
  EXPECT_EQ(h.count("Nach unten"), 2u);
  EXPECT_EQ(h.count("Nach oben"), 2u);
  // The first "down" belongs to card 5 and the first "up" to card 7, further below. The second
  // "down" is card 7's as well, so it is on the same line as that "up" or lower.
  EXPECT_LT(h.nth("Nach unten", 0)->min.y, h.nth("Nach oben", 0)->min.y);
  EXPECT_GT(h.nth("Nach unten", 1)->min.y, h.nth("Nach oben", 0)->min.y - 1);
  // Only the missing program offers relinking.
  EXPECT_EQ(h.count("Neu verknüpfen …"), 1u);

  ASSERT_TRUE(h.click("Emulator hinzufügen …"));
  // Card 1 is id 7, whose program is missing: the button still queues the start.
  ASSERT_TRUE(h.click("Öffnen", 1));
  ASSERT_TRUE(h.click("Nach oben", 0));   // the second card's
  ASSERT_TRUE(h.click("Nach unten", 1));  // the second card's
  ASSERT_TRUE(h.click("Neu verknüpfen …"));
  // Opens the menu of the third card, id 8. The item clicked next has to carry that card's id
  // although its label is the same for all cards.
  ASSERT_TRUE(h.click("Symbol", 2));
  ASSERT_TRUE(h.click("Aus der .exe laden"));
  EXPECT_FALSE(h.ui.find("Aus Bilddatei …")) << "the menu closes after its item";
  ASSERT_TRUE(h.click("Symbol", 0));
  ASSERT_TRUE(h.click("Aus Bilddatei …"));
  // In click order. The flag of MoveEmulator is true for up and false for down.
  EXPECT_EQ(h.actions, (ActionList{Action::AddEmulator{System::Snes}, Action::StartEmulator{7},
                                   Action::MoveEmulator{7, true}, Action::MoveEmulator{7, false},
                                   Action::RelinkEmulator{7}, Action::LoadEmulatorIconFromExe{8},
                                   Action::SetEmulatorIconFromImage{5}}));
}

TEST(EmulatorManager, RemoveAsksFirstAndSharesTheConfirmation) {
  LangGuard german(false);
  ManagerHarness h;
  h.add(5, System::Snes, "First");
  h.add(6, System::Snes, "Second");
  // One field holds the confirmation for hacks and emulators alike. 99 is the id of neither
  // emulator here, so both cards still show their remove button, and the click replaces it with 6.
  h.app.confirm_delete = 99;  // a hack's confirmation in the detail panel
  h.frame();
  EXPECT_EQ(h.count("Emulator entfernen"), 2u);
  ASSERT_TRUE(h.click("Emulator entfernen", 1));
  EXPECT_EQ(h.app.confirm_delete, std::optional<uint64_t>(6));
  EXPECT_TRUE(h.actions.empty());
  // Card 6 now shows the question in place of its button, so only card 5's is left.
  EXPECT_EQ(h.count("Emulator entfernen"), 1u);
  ASSERT_TRUE(h.click("Abbrechen"));
  EXPECT_FALSE(h.app.confirm_delete);
  ASSERT_TRUE(h.click("Emulator entfernen", 0));
  // The confirming button closes the question itself and queues the deletion; the record and the
  // file are still there afterwards.
  ASSERT_TRUE(h.click("Entfernen"));
  EXPECT_FALSE(h.app.confirm_delete);
  EXPECT_EQ(h.actions, ActionList{Action::DeleteEmulator{5}});
  EXPECT_TRUE(fs::exists(path_from_utf8(h.emu(5).path))) << "the widget removes nothing itself";
}

TEST(EmulatorManager, EditFormCopiesSavesAndCloses) {
  LangGuard german(false);
  ManagerHarness h;
  Emulator& a = h.add(5, System::Snes, "First");
  a.version = "1.2";
  a.args = "-f {rom}";
  a.notes = "note a";
  // `a` is not used after this line, since adding a record may move the earlier ones.
  h.add(6, System::Snes, "Second").notes = "note b";
  h.frame();
  EXPECT_FALSE(h.ui.find("##emu_name"));

  // Opens the form for the second card, id 6, with copies of its fields.
  ASSERT_TRUE(h.click("Bearbeiten", 1));
  ASSERT_TRUE(h.app.emulator_edit);
  EXPECT_EQ(h.app.emulator_edit->emulator_id, 6u);
  EXPECT_EQ(h.app.emulator_edit->notes, "note b");
  ASSERT_TRUE(h.ui.find("##emu_name"));

  // Typing changes only the buffers.
  h.app.emulator_edit->name = "typed";
  ASSERT_TRUE(h.click("Bearbeiten", 0));  // moves the form, fresh copies
  ASSERT_TRUE(h.app.emulator_edit);
  // There is one form for all cards: opening it elsewhere drops the text typed for id 6, and that
  // record keeps its name "Second".
  EXPECT_EQ(h.app.emulator_edit->emulator_id, 5u);
  EXPECT_EQ(h.app.emulator_edit->name, "First");
  EXPECT_EQ(h.app.emulator_edit->args, "-f {rom}");
  EXPECT_EQ(h.emu(6).name, "Second");

  h.app.emulator_edit->args = "";
  ASSERT_TRUE(h.click("Speichern"));
  // Carries all fields of the form, changed or not, with the emptied arguments as an empty string.
  EXPECT_EQ(h.actions, (ActionList{Action::UpdateEmulator{5, "First", "1.2", "", "note a"}}));
  EXPECT_TRUE(h.app.emulator_edit) << "the dispatcher closes the form";

  ASSERT_TRUE(h.click("Abbrechen"));
  EXPECT_FALSE(h.app.emulator_edit);
}

TEST(EmulatorManager, EscapeInTheNoteKeepsTheTypedText) {
  LangGuard german(false);
  ManagerHarness h;
  // ImGui finds the Escape key through this map; without the entry the key press below would not
  // reach the text field.
  ImGui::GetIO().KeyMap[ImGuiKey_Escape] = test::ESCAPE_KEY;
  h.add(5, System::Snes, "First").notes = "old";
  h.frame();
  ASSERT_TRUE(h.click("Bearbeiten"));
  ASSERT_TRUE(h.click("##emu_notes"));
  for (char c : std::string(" new")) ImGui::GetIO().AddInputCharacter(c);
  h.frame();
  // The typed characters have to be in the buffer before Escape is pressed, or the check after it
  // would prove nothing.
  ASSERT_EQ(h.app.emulator_edit->notes, "old new");
  // Left to itself, an ImGui text field goes back to its initial text on Escape. Here the note has
  // to stay "old new" through the press and the release.
  ImGui::GetIO().KeysDown[test::ESCAPE_KEY] = true;
  h.frame();
  ImGui::GetIO().KeysDown[test::ESCAPE_KEY] = false;
  h.frame();
  ASSERT_TRUE(h.app.emulator_edit);
  EXPECT_EQ(h.app.emulator_edit->notes, "old new");
  ASSERT_TRUE(h.click("Speichern"));
  // The arguments were never set, so "{rom}" is what a new Emulator starts with.
  EXPECT_EQ(h.actions, (ActionList{Action::UpdateEmulator{5, "First", "", "{rom}", "old new"}}));
}

TEST(EmulatorManager, SystemPickerAndEmptyState) {
  LangGuard german(false);
  ManagerHarness h;
  h.add(5, System::Snes, "First");
  h.frame();
  ASSERT_TRUE(h.click("Bearbeiten"));
  ASSERT_TRUE(h.app.emulator_edit);
  // The selected system's button still closes the form.
  ASSERT_TRUE(h.click("SNES"));
  EXPECT_EQ(h.app.emulator_system, System::Snes);
  EXPECT_FALSE(h.app.emulator_edit);
  EXPECT_FALSE(h.ui.find("Für dieses System ist noch kein Emulator hinterlegt."));

  // Switching the system changes App at once and without an action; the add button then queues the
  // newly chosen system.
  ASSERT_TRUE(h.click("PSP"));
  EXPECT_EQ(h.app.emulator_system, System::Psp);
  EXPECT_TRUE(h.ui.find("Für dieses System ist noch kein Emulator hinterlegt."));
  EXPECT_FALSE(h.ui.find("Öffnen"));
  ASSERT_TRUE(h.click("Emulator hinzufügen …"));
  EXPECT_EQ(h.actions, ActionList{Action::AddEmulator{System::Psp}});
}

TEST(EmulatorManager, CardTextsFollowTheRecordAndTheDisk) {
  LangGuard english(true);
  ManagerHarness h;
  Emulator& a = h.add(5, System::Snes, "Blank extras");
  // A version or note of nothing but spaces and tabs counts as empty and is left out. Other texts
  // are shown untrimmed, as the second record checks.
  a.version = "   ";
  a.notes = " \t ";
  // Percent signs in a name must come out as they are, which they would not if the name were used
  // as a printf format.
  Emulator& b = h.add(6, System::Snes, "%s %n name");
  b.version = " v2 ";
  b.notes = " keep spaces ";
  // A copy, because the file is removed by this path and the label is looked up again afterwards.
  const std::string path = b.path;
  h.frame();
  EXPECT_TRUE(h.ui.find("Blank extras")) << "no version run joined to the name";
  // The version " v2 " brings its own spaces, so joined to the name it reads "name v2 " with one
  // space before it and one after.
  EXPECT_TRUE(h.ui.find("%s %n name v2 ")) << "version shown as stored";
  EXPECT_TRUE(h.ui.find(" keep spaces "));
  EXPECT_FALSE(h.ui.find(" \t "));
  EXPECT_TRUE(h.ui.find(path));
  EXPECT_FALSE(h.ui.find("Relink …"));

  // The file check runs every frame: removing the program shows the notice at once.
  fs::remove(path_from_utf8(path));
  h.frame();
  // The notice takes the place of the path, and relinking is offered for this card alone.
  EXPECT_FALSE(h.ui.find(path));
  EXPECT_EQ(h.count("Relink …"), 1u);
}

// Whether the last frame drew the glyph `c` of `f`: some vertex takes its corner in the atlas.
bool drew_glyph(ImFont* f, ImWchar c) {
  // The lookup without fallback gives null for a character the font lacks; the plain one would
  // give the replacement glyph, and the search would be for the wrong shape.
  const ImFontGlyph* g = f ? f->FindGlyphNoFallback(c) : nullptr;
  if (!g) return false;
  const ImDrawData* dd = ImGui::GetDrawData();
  // Each face and size has its own place in the atlas, so the corner tells an italic q at 11.5
  // from an upright one. Glyph coordinates are copied into the vertices unchanged, which allows an
  // exact comparison.
  for (int l = 0; l < dd->CmdListsCount; ++l)
    for (const ImDrawVert& v : dd->CmdLists[l]->VtxBuffer)
      if (v.uv.x == g->U0 && v.uv.y == g->V0) return true;
  return false;
}

// The notes line is set in the italic face at 11.5; the name beside it keeps the upright one.
TEST(EmulatorManager, TheNotesLineIsItalic) {
  ManagerHarness h;
  h.add(5, System::Snes, "Snes").notes = "quick";
  h.frame();
  ASSERT_TRUE(h.ui.find("quick"));
  EXPECT_TRUE(drew_glyph(font(FontFamily::Italic, 11.5f), 'q'));
  // The q stands in the note and the S in the name, so each letter tells which face its text was
  // drawn in.
  EXPECT_FALSE(drew_glyph(font(FontFamily::Proportional, 11.5f), 'q'));
  EXPECT_FALSE(drew_glyph(font(FontFamily::Italic, 11.5f), 'S'));
}

// A Windows user points an entry at an .exe, a Linux user at a program or a script: the hint
// and the remove button's hover text speak of what the user of each system picks, and only on
// Windows of an ".exe".
TEST(EmulatorManager, TextsNameAnExeOnWindowsAndAProgramOnLinux) {
  const bool windows = programs_are_exe_files();
  for (bool english : {false, true}) {
    LangGuard lang(english);
    ManagerHarness h;
    Emulator& e = h.add(5, System::Snes, "snes9x");
    e.path = utf8_from_path(h.dir / "snes9x" / (windows ? "snes9x-x64.exe" : "snes9x-gtk"));
    test::write_text(path_from_utf8(e.path), windows ? "MZ" : "#!/bin/sh");
    h.frame();
    // One of the two labels exists, depending on the language. A click on a label not found draws
    // nothing, so the first try does not disturb the second.
    ASSERT_TRUE(h.click("Emulator entfernen") || h.click("Remove emulator"));
    const RecordedItem* remove = h.nth(english ? "Remove" : "Entfernen", 0);
    ASSERT_NE(remove, nullptr);
    // The tooltip appears only while the pointer rests on the confirming button, so the pointer is
    // moved there and one more frame is drawn.
    h.ui.move_mouse(ManagerHarness::centre(*remove));
    h.frame();
    if (windows) {
      EXPECT_NE(h.ui.find(english ? "References to the .exe. The name comes from the parent folder "
                                    "(usually holding the version number); the icon is taken from "
                                    "the .exe."
                                  : "Verweise auf die .exe. Der Name kommt aus dem übergeordneten "
                                    "Ordner (dort steht meist die Versionsnummer); das Symbol wird "
                                    "aus der .exe gezogen."),
                nullptr);
      EXPECT_NE(h.ui.find(english ? "tooltip: Only the entry goes – the .exe stays."
                                  : "tooltip: Nur der Eintrag geht – die .exe bleibt."),
                nullptr);
      // No text of the window may speak of a program here, not just the two checked above.
      for (const RecordedItem& i : h.ui.items())
        EXPECT_EQ(i.label.find(english ? "program" : "Programm"), std::string::npos) << i.label;
      continue;
    }
    bool hint = false;
    // The reverse of the Windows case: no label may hold ".exe", and at least one has to name a
    // program or a script.
    for (const RecordedItem& i : h.ui.items()) {
      EXPECT_EQ(i.label.find(".exe"), std::string::npos) << i.label;
      hint |=
          i.label.find(english ? "program or script" : "Programm oder Skript") != std::string::npos;
    }
    EXPECT_TRUE(hint);
    EXPECT_NE(h.ui.find(english ? "tooltip: Only the entry goes – the program stays."
                                : "tooltip: Nur der Eintrag geht – das Programm bleibt."),
              nullptr);
  }
}

// Long texts of a card keep clear of the buttons on its right.
TEST(EmulatorManager, LongCardTextsStopBeforeTheButtons) {
  LangGuard english(true);
  ManagerHarness h;
  const std::string long_text(300, 'N');
  for (uint64_t id : {5, 6}) {
    // The reference is used up within this round, before the next add can move the records.
    Emulator& e = h.add(id, System::Snes, long_text);
    e.version = "1.0";
    // The program has to exist, or the card would show the notice instead of the path. 200 letters
    // still fit the usual limit of 255 for one file name.
    e.path = utf8_from_path(h.dir / std::string(200, 'p') / "run");
    test::write_text(path_from_utf8(e.path), "#!/bin/sh");
    // One place to break after 40 letters, then a word of 400 that fits no line: wrapping at
    // spaces alone would not keep it clear of the buttons.
    e.notes = std::string(40, 'n') + " " + std::string(400, 'o');
  }
  h.frame();
  const RecordedItem* button = h.nth("Remove emulator", 0);
  ASSERT_NE(button, nullptr);
  size_t texts = 0;
  for (const RecordedItem& i : h.ui.items()) {
    // Keeps the items within 60 points above or below the first card's remove button, as both
    // cards carry the same texts.
    if (i.min.y > button->max.y + 60 || i.max.y < button->min.y - 60) continue;  // the first card
    // Three letters are enough to know the name, the path and the note, even if a label was
    // shortened or split.
    if (i.label.find("NNN") == std::string::npos && i.label.find("ppp") == std::string::npos &&
        i.label.find("ooo") == std::string::npos)
      continue;
    ++texts;
    EXPECT_LE(i.max.x, button->min.x) << i.label.substr(0, 20);
  }
  // Name, path and note: without this count the loop would also pass if no text had been found.
  EXPECT_GE(texts, 3u);
}

// Whether anything drawn last frame used `texture`.
bool drawn_with(ImTextureID texture) {
  // A draw command without elements paints nothing, so a texture that is merely set does not
  // count.
  const ImDrawData* dd = ImGui::GetDrawData();
  for (int l = 0; l < dd->CmdListsCount; ++l)
    for (const ImDrawCmd& cmd : dd->CmdLists[l]->CmdBuffer)
      if (cmd.TextureId == texture && cmd.ElemCount > 0) return true;
  return false;
}

// An emulator added from a program file shows the program's own icon, the right way up, in
// the manager and in the start row; on Windows it is read from the test program as the linker
// wrote it.
TEST(EmulatorManager, AnAddedProgramsIconShowsInTheManagerAndTheStartRow) {
  using Icon = test::TestProgramIcon;
  LangGuard english(true);
  ManagerHarness h;
  const fs::path program = test::write_program_with_icon(h.dir / "Icon Emu 2.0", "icon-emu");
  // Goes through the real add_emulator and not the harness's add, so that the name and the icon
  // come from the program and its folder.
  const Result<uint64_t> id = add_emulator(h.app.db, h.app.paths, System::Snes, program);
  ASSERT_TRUE(id) << id.error();
  const std::string icon = h.emu(*id).icon;
  ASSERT_FALSE(icon.empty());

  // The record holds a file name, which is relative to the emulators folder.
  const auto bytes = read_file(h.app.paths.emulators_dir / path_from_utf8(icon));
  ASSERT_TRUE(bytes);
  const auto img = decode_png(*bytes, 0);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, Icon::SIDE);
  ASSERT_EQ(img->height, Icon::SIDE);
  ASSERT_EQ(img->channels, 4u);
  // Pixels lie row by row with four bytes each, so (8, 8) starts at (8 * width + 8) * 4.
  auto rgba = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = &img->pixels[(size_t{y} * img->width + x) * 4];
    return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
  };
  auto opaque = [](const std::array<uint8_t, 3>& c) {
    return std::array<uint8_t, 4>{c[0], c[1], c[2], 255};
  };
  // Samples lie 8 pixels in from the edges. Only the top left one has the corner colour, so a
  // picture flipped either way or turned would put it at another sample and fail.
  const uint32_t near_end = Icon::SIDE - 8;
  EXPECT_EQ(rgba(8, 8), opaque(Icon::CORNER));
  EXPECT_EQ(rgba(near_end, 8), opaque(Icon::GROUND));
  EXPECT_EQ(rgba(8, near_end), opaque(Icon::GROUND));
  EXPECT_EQ(rgba(near_end, near_end), opaque(Icon::GROUND));

  test::FakeTextures& t = test::fake_textures();
  // The fake texture store is shared by the tests of the program, so uploads are counted from here
  // and not from zero.
  const size_t uploads = t.uploaded.size();
  h.frame();
  EXPECT_TRUE(h.ui.find(fmt("emu-icon-{}", *id)));
  ASSERT_TRUE(h.app.emulator_icons.contains(*id));
  const ImTextureID texture = h.app.emulator_icons[*id].texture->id();
  // Drawing the manager uploads the icon once; the start row below must find it in emulator_icons
  // and add no upload.
  ASSERT_EQ(t.uploaded.size(), uploads + 1);
  EXPECT_EQ(t.sizes.back(), (std::pair<uint32_t, uint32_t>{256, 256}));
  EXPECT_TRUE(drawn_with(texture)) << "in the manager";

  // The detail panel's start row of a ROM of that system draws the same texture.
  const std::vector<uint64_t> ids{*id};
  Rom rom;
  rom.id = 99;
  rom.system = System::Snes;
  h.ui.frame([&] { h.ui.window([&] { emulator_start_row(ids, h.app, h.actions, rom); }); });
  EXPECT_TRUE(h.ui.find("Open Icon Emu 2.0")) << "named after its folder: " << h.emu(*id).name;
  EXPECT_TRUE(drawn_with(texture)) << "in the start row";
  EXPECT_EQ(t.uploaded.size(), uploads + 1) << "one texture for both";
}

// An emulator with a cached 128 x 64 icon texture, so that the framing gesture applies.
struct FramingHarness : ManagerHarness {
  FramingHarness() {
    Emulator& e = add(5, System::Snes, "Framed");
    e.icon = "5.png";
    const std::vector<uint8_t> rgba(128 * 64 * 4, 0xFF);
    // Stored under the emulator's id and with the same file name as the record. No file "5.png" is
    // written, so the picture comes from this entry alone.
    app.emulator_icons[5] = CachedTexture{"5.png", make_texture("emu-5", rgba, 128, 64)};
    frame();
  }
  // Needs a last frame that drew the icon, which the constructor sees to.
  ImVec2 icon_centre() const { return centre(*ui.find("emu-icon-5")); }
  // The harness itself writes no database file, so its presence means that the window saved. Tests
  // delete it to notice a second save.
  bool saved() const { return fs::exists(app.paths.db_json); }
};

TEST(EmulatorIconFraming, WheelZoomsWithinLimitsAndSavesAtOnce) {
  FramingHarness h;
  ASSERT_TRUE(h.ui.find("emu-icon-5"));
  h.ui.move_mouse(h.icon_centre());
  h.frame();
  EXPECT_FALSE(h.saved()) << "hovering writes nothing";

  ImGui::GetIO().MouseWheel = 2;  // 100 points up
  h.frame();
  // The zoom starts at 1, and 100 points of wheel movement bring it to 1.15.
  EXPECT_FLOAT_EQ(h.emu(5).icon_zoom, 1.15f);
  EXPECT_TRUE(h.saved()) << "a wheel step is saved in its own frame";
  EXPECT_FALSE(h.app.icon_adjusting);

  for (int i = 0; i < 40; ++i) {
    // ImGui clears the wheel at the end of a frame, so it is set again for each step. There are
    // far more steps than the range from 1 to 5 needs, so both ends are limits and not chance
    // values.
    ImGui::GetIO().MouseWheel = 3;
    h.frame();
  }
  EXPECT_FLOAT_EQ(h.emu(5).icon_zoom, 5.0f);
  for (int i = 0; i < 80; ++i) {
    ImGui::GetIO().MouseWheel = -3;
    h.frame();
  }
  EXPECT_FLOAT_EQ(h.emu(5).icon_zoom, 1.0f);

  // The wheel away from the icon changes nothing.
  fs::remove(h.app.paths.db_json);
  // Still inside the window of 1160 x 1400, but far from the icon, so the same wheel movement must
  // neither zoom nor save.
  h.ui.move_mouse(ImVec2(1100, 1300));
  ImGui::GetIO().MouseWheel = 2;
  h.frame();
  EXPECT_FLOAT_EQ(h.emu(5).icon_zoom, 1.0f);
  EXPECT_FALSE(h.saved());
}

TEST(EmulatorIconFraming, DragClampsOffsetsAndSavesOnceWhenItEnds) {
  FramingHarness h;
  const ImVec2 c = h.icon_centre();
  h.ui.move_mouse(c);
  h.frame();
  h.ui.set_mouse_down(true);
  h.frame();
  // 16 points right: the offsets move left by half their range.
  h.ui.move_mouse(ImVec2(c.x + 16, c.y));
  h.frame();
  // 16 points make half, so 32 points take the offset from 0 to -1. The sign is opposite because
  // the picture follows the pointer.
  EXPECT_FLOAT_EQ(h.emu(5).icon_off_x, -0.5f);
  EXPECT_EQ(h.app.icon_adjusting, std::optional<uint64_t>(5));
  // Far beyond the edge, in both directions of y.
  h.ui.move_mouse(ImVec2(c.x + 400, c.y - 400));
  h.frame();
  // 400 points to the right would be -12.5 and are held at -1; upwards the y offset grows and is
  // held at 1.
  EXPECT_FLOAT_EQ(h.emu(5).icon_off_x, -1.0f);
  EXPECT_FLOAT_EQ(h.emu(5).icon_off_y, 1.0f);
  h.frame();  // held without movement
  EXPECT_FALSE(h.saved()) << "nothing is written while the drag goes on";

  h.ui.set_mouse_down(false);
  h.frame();
  // Letting go is what saves the offsets and clears icon_adjusting, unlike the wheel, which saves
  // with each step.
  EXPECT_TRUE(h.saved());
  EXPECT_FALSE(h.app.icon_adjusting);
  EXPECT_EQ(h.emu(5).icon_zoom, 1.0f);

  fs::remove(h.app.paths.db_json);
  // With the file deleted, two idle frames must not bring it back.
  h.frame();
  h.frame();
  EXPECT_FALSE(h.saved()) << "saved once";
}

// An emulator without an icon still records an item of that name for its placeholder. Wheel and
// drag over it must leave zoom and offsets at their starting values and write no database.
TEST(EmulatorIconFraming, PlaceholderIgnoresTheGesture) {
  ManagerHarness h;
  h.add(5, System::Snes, "No icon");
  h.frame();
  const RecordedItem* icon = h.ui.find("emu-icon-5");
  ASSERT_TRUE(icon);
  h.ui.move_mouse(ManagerHarness::centre(*icon));
  ImGui::GetIO().MouseWheel = 2;
  h.frame();
  h.ui.set_mouse_down(true);
  h.frame();
  h.ui.move_mouse(ImVec2(icon->max.x + 50, icon->max.y));
  h.frame();
  h.ui.set_mouse_down(false);
  h.frame();
  EXPECT_EQ(h.emu(5).icon_zoom, 1.0f);
  EXPECT_EQ(h.emu(5).icon_off_x, 0.0f);
  EXPECT_FALSE(h.app.icon_adjusting);
  EXPECT_FALSE(fs::exists(h.app.paths.db_json));
}

}  // namespace
}  // namespace orvel
