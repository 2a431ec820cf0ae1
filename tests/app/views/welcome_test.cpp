/*
 * Checks the welcome screen, the about and restore windows and the status bar by drawing them in a
 * harness and looking up the recorded labels. The widgets do not act themselves: a click appends
 * to an ActionList or clears a flag the caller owns, and the tests compare exactly that. Expected
 * texts depend on the global lang_english and colours on dark_theme, so a test sets these before
 * drawing and puts them back at its end.
 */
#include "app/views/welcome.h"

#include <gtest/gtest.h>

#include "app/views/status_bar.h"
#include "core/text.h"
#include "core/utf8path.h"
#include "ui/harness.h"

namespace orvel {
namespace {

// One button in one language, with the action its click has to queue.
struct WelcomeCase {
  bool english;
  const char* label;
  Action expected;
};

TEST(WelcomeScreen, EachButtonQueuesExactlyItsAction) {
  const WelcomeCase cases[] = {
      {false, "ROM importieren …", Action::ImportRoms{}},
      {false, "Bibliothek aus Quillmend übernehmen …", Action::ImportLegacyFolder{}},
      {false, "Backup einspielen …", Action::PickRestoreZip{}},
      {true, "Import ROM …", Action::ImportRoms{}},
      {true, "Import library from Quillmend …", Action::ImportLegacyFolder{}},
      {true, "Restore backup …", Action::PickRestoreZip{}},
  };
  for (const WelcomeCase& c : cases) {
    lang_english = c.english;
    test::UiHarness ui;
    ActionList actions;
    // Captures by reference and is passed on to click, which draws with it again, so a queued
    // action lands in the same list.
    auto draw = [&] { ui.window([&] { welcome_screen(0, actions); }); };
    ui.frame(draw);
    EXPECT_NE(ui.find(c.english ? "Welcome to Orvel" : "Willkommen bei Orvel"), nullptr);
    ASSERT_TRUE(ui.click(c.label, draw)) << c.label;
    // Comparing the whole list also shows that the action was queued once, although the screen is
    // drawn several times around a click.
    EXPECT_EQ(actions, ActionList{c.expected}) << c.label;
  }
  lang_english = false;
}

TEST(WelcomeScreen, WithRomsAsksToPickOneAndOffersNoButtons) {
  test::UiHarness ui;
  ActionList actions;
  ui.frame([&] { ui.window([&] { welcome_screen(3, actions); }); });
  EXPECT_NE(ui.find("Keine ROM ausgewählt"), nullptr);
  EXPECT_NE(ui.find("Wähle links eine ROM aus – oder ziehe Dateien in dieses Fenster."), nullptr);
  EXPECT_EQ(ui.find("ROM importieren …"), nullptr);
  EXPECT_EQ(ui.find("Backup einspielen …"), nullptr);
  // A click into the middle of the width, where the screen without ROMs has its buttons, must
  // queue nothing.
  ui.click_at(ImVec2(580, 300), [&] { ui.window([&] { welcome_screen(3, actions); }); });
  EXPECT_TRUE(actions.empty());
}

TEST(WelcomeScreen, HeadingIsCentredBelowTheTop) {
  test::UiHarness ui;
  ActionList actions;
  ui.frame([&] { ui.window([&] { welcome_screen(0, actions); }); });
  const RecordedItem* icon = ui.find("\xEE\x83\x9F");  // U+E0DF
  ASSERT_NE(icon, nullptr);
  EXPECT_GE(icon->min.y, 70.0f);
  // The harness window is 1160 points wide by default, so the centre is at 580; two points of
  // tolerance allow for rounding of the text position.
  EXPECT_NEAR((icon->min.x + icon->max.x) / 2, 1160.0f / 2, 2.0f);
  const RecordedItem* import = ui.find("ROM importieren …");
  ASSERT_NE(import, nullptr);
  EXPECT_NEAR((import->min.x + import->max.x) / 2, 1160.0f / 2, 2.0f);
}

TEST(AboutWindow, CloseClearsTheFlag) {
  for (bool english : {false, true}) {
    lang_english = english;
    test::UiHarness ui;
    bool show = true;
    auto draw = [&] { ui.window([&] { about_window("/data/RomDatenbank", show); }); };
    ui.frame(draw);
    EXPECT_NE(ui.find(english ? "Data: /data/RomDatenbank" : "Daten: /data/RomDatenbank"), nullptr);
    // Name and version stand side by side and are recorded as one label, hence no space between
    // them.
    EXPECT_NE(ui.find("OrvelVersion 3.0.4"), nullptr);
    EXPECT_TRUE(show);
    ASSERT_TRUE(ui.click(english ? "Close" : "Schließen", draw));
    // The window gets the flag by reference and clears it itself; no action is involved.
    EXPECT_FALSE(show);
  }
  lang_english = false;
}

TEST(AboutWindow, DataFolderUnderTheWorkingFolderShowsAsRelativePath) {
  test::UiHarness ui;
  bool show = true;
  ui.frame([&] { ui.window([&] { about_window("./RomDatenbank", show); }); });
  EXPECT_NE(ui.find("Daten: ./RomDatenbank"), nullptr);
}

TEST(RestoreWindow, ButtonsQueueConfirmOrCancel) {
  test::UiHarness ui;
  ActionList actions;
  auto draw = [&] { ui.window([&] { restore_window("backup.zip", actions); }); };
  ui.frame(draw);
  EXPECT_NE(ui.find("Datei: backup.zip"), nullptr);
  ASSERT_TRUE(ui.click("Ja, einspielen", draw));
  EXPECT_EQ(actions, ActionList{Action::ConfirmRestore{}});
  // The list only grows while drawing, so it is emptied before the second button is checked.
  actions.clear();
  ASSERT_TRUE(ui.click("Abbrechen", draw));
  EXPECT_EQ(actions, ActionList{Action::CancelRestore{}});
}

// The chosen archive is a path, as the file dialog gives it; a name without an exact UTF-8
// form (bytes that are not UTF-8 on Linux, an unpaired surrogate in a Windows name) is not
// shown as other characters.
TEST(RestoreWindow, FileLabel) {
  namespace fs = std::filesystem;
  EXPECT_EQ(restore_file_label(path_from_utf8("/home/u/Backups/orvel-2024.zip")), "orvel-2024.zip");
  EXPECT_EQ(restore_file_label(path_from_utf8("/home/u/Sicherung Grüße 日本.zip")),
            "Sicherung Grüße 日本.zip");
  // Both branches compile everywhere, as a path can be built from narrow and wide strings; the
  // size of its character type picks the one that is ill-formed on this platform. The bytes FF and
  // FE never occur in UTF-8. In the wide name D800 DC00 is a valid pair, and the second DC00 is
  // left without a partner.
  const fs::path ill_formed = sizeof(fs::path::value_type) == 1
                                  ? fs::path("/home/u/\xFF\xFE.zip")
                                  : fs::path(std::wstring(L"C:\\u\\\xD800\xDC00\xDC00.zip"));
  EXPECT_EQ(restore_file_label(ill_formed), "Backup.zip");
  EXPECT_EQ(restore_file_label(fs::path("/")), "Backup.zip");
  EXPECT_EQ(restore_file_label(fs::path()), "Backup.zip");
}

TEST(StatusBar, IconAndColourFollowTheErrorFlag) {
  test::UiHarness ui;
  dark_theme = true;
  // Taken after dark_theme is set, so that the expected colours are those of the theme the bar is
  // drawn in.
  const Palette& p = palette();
  struct Case {
    const char* text;
    bool error;
    const char* glyph;
    Color32 colour;
  };
  for (Case c : {Case{"Fehler", true, "\xEE\x86\x93", p.danger},
                 Case{"Gut", false, "\xEE\x83\xB9", p.text_muted},
                 Case{"", false, "\xEE\x83\xB9", p.text_muted}}) {
    bool coloured = false;
    ui.frame([&] {
      ui.window([&] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // Vertices from this index on were added by status_bar, so a colour used earlier in the
        // window cannot satisfy the check. ImGui stores the colour in each vertex.
        const int from = dl->VtxBuffer.Size;
        status_bar(c.text, c.error);
        for (int i = from; i < dl->VtxBuffer.Size; ++i)
          coloured |= dl->VtxBuffer[i].col == to_imgui(c.colour);
      });
    });
    EXPECT_NE(ui.find(std::string(c.glyph) + c.text), nullptr) << c.text;
    EXPECT_TRUE(coloured) << c.text;
  }
  dark_theme = false;
}

TEST(StatusBar, ALongTextEndsInAnEllipsisAndShowsWholeOnHover) {
  test::UiHarness ui(ImVec2(400, 100));
  const std::string text =
      "Die Datenbank (db.json) ist beschädigt (Zeile 1, Spalte 3). Sie wurde "
      "als db.defekt-1767000000.json gesichert; Orvel startet leer.";
  auto draw = [&] { ui.window([&] { status_bar(text, true); }); };
  ui.frame(draw);
  const RecordedItem* line = nullptr;
  // Searched by its beginning, because the recorded label is the shortened text and lacks the end.
  for (const RecordedItem& i : ui.items())
    if (i.label.find("Die Datenbank") != std::string::npos) line = &i;
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->label.ends_with("…"));
  EXPECT_LE(line->max.x, 400.0f);
  ui.move_mouse(ImVec2((line->min.x + line->max.x) * 0.5f, (line->min.y + line->max.y) * 0.5f));
  ui.frame(draw);
  // The harness records a tooltip under this prefix; it has to carry the full text and not the
  // shortened one.
  EXPECT_NE(ui.find("tooltip: " + text), nullptr);
}

}  // namespace
}  // namespace orvel
