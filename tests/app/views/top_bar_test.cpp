/*
 * Clicks through the toolbar, the system tabs and the view switcher as part of the whole frame, by
 * running frame_update in the UI harness. A click ends in one of two ways: an action is put in the
 * list, or a field of App changes directly, as with window flags and the view mode. Nothing here
 * carries out the queued actions, so their effects do not show up in App. Each of these tests
 * draws one frame before its first click, which gives the harness items to find by label.
 */
#include "app/views/top_bar.h"

#include <gtest/gtest.h>

#include "app/shell/frame.h"
#include "core/text.h"
#include "ui/harness.h"
#include "ui/style.h"

namespace orvel {
namespace {

// Callers that name no system get a Super Nintendo ROM, the system that the view switcher test has
// on show.
Rom rom(uint64_t id, std::string name, System sys = System::Snes) {
  Rom r;
  r.id = id;
  r.system = sys;
  r.name = std::move(name);
  return r;
}

// Clicks a drop-down menu open and one of its entries.
bool click_menu_entry(test::UiHarness& ui, std::string_view menu, std::string_view entry,
                      const std::function<void()>& draw) {
  // False means that the menu or the entry was not found, which lets callers assert on the result.
  if (!ui.click(menu, draw)) return false;
  ui.frame(draw);  // the menu sizes itself in its first frame
  return ui.click(entry, draw);
}

TEST(Toolbar, EveryControlQueuesItsActionOrOpensItsWindow) {
  struct Case {
    const char* menu;  // nullptr: a toolbar button
    const char* label;
    // Empty for controls that must queue nothing; the list is then checked to be empty.
    std::optional<Action> action;
    // The flag that the control must set, as a pointer to a bool member of App, or nullptr if
    // there is none.
    bool App::*field;
  };
  const Case cases[] = {
      {nullptr, "ROM importieren", Action::ImportRoms{}, nullptr},
      {nullptr, "##theme", Action::ToggleTheme{}, nullptr},
      {nullptr, "Über", std::nullopt, &App::show_about},
      {nullptr, "Emulatoren", std::nullopt, &App::show_emulators},
      {"Datenbank", "Ordner öffnen", Action::OpenDataFolder{}, nullptr},
      {"Datenbank", "Vollständig (mit ROM-Kopien) …", Action::CreateBackup{.full = true}, nullptr},
      {"Datenbank", "Schlank (nur Verweise) …", Action::CreateBackup{.full = false}, nullptr},
      {"Datenbank", "Backup einspielen … (ZIP)", Action::PickRestoreZip{}, nullptr},
      {"Datenbank", "Aus altem Ordner übernehmen …", Action::ImportLegacyFolder{}, nullptr},
      {"Datenbank", "ROMs verifizieren (DAT) …", std::nullopt, &App::show_dat},
      {"Verknüpfen", "ROM verknüpfen … (nur Verweis)", Action::LinkRoms{}, nullptr},
      {"Verknüpfen", "Ordner verknüpfen … (alle ROMs)", Action::LinkFolder{}, nullptr},
  };
  for (const Case& c : cases) {
    // A new harness and a new App for each row, so that a window or menu opened by one control
    // cannot cover the next.
    test::UiHarness ui;
    App app;
    ActionList actions;
    Frame frame;
    auto draw = [&] { frame_update(app, frame, actions); };
    ui.frame(draw);
    const bool clicked =
        c.menu ? click_menu_entry(ui, c.menu, c.label, draw) : ui.click(c.label, draw);
    ASSERT_TRUE(clicked) << c.label;
    if (c.action) {
      // Comparing the whole list also fails if the action is queued twice, and it compares the
      // action's own data: the two backup entries differ in nothing but full.
      EXPECT_EQ(actions, ActionList{*c.action}) << c.label;
    } else {
      EXPECT_TRUE(actions.empty()) << c.label;
    }
    if (c.field) {
      // The member pointer is applied last: c.field is read first and then selects the flag in
      // app.
      EXPECT_TRUE(app.*c.field) << c.label;
    }
    if (c.menu) {
      // The menu was still drawn in the frame that took the click, so its closing can be seen one
      // frame later.
      ui.frame(draw);
      EXPECT_EQ(ui.find(c.label), nullptr) << "the menu closes after " << c.label;
    }
  }
}

TEST(Toolbar, EnglishLabels) {
  bool saved = lang_english;
  // The language is global and other tests look for German labels, so the old value is kept and
  // put back at the end.
  lang_english = true;
  test::UiHarness ui;
  App app;
  ActionList actions;
  Frame frame;
  auto draw = [&] { frame_update(app, frame, actions); };
  ui.frame(draw);
  for (const char* label :
       {"Import ROM", "Link", "Database", "Emulators", "About", "List view",
        "Gallery (cover shelf)", "Carousel (cover flow)", "3D cartridge (rotatable)"})
    EXPECT_NE(ui.find(label), nullptr) << label;
  ASSERT_TRUE(click_menu_entry(ui, "Link", "Link folder … (all ROMs)", draw));
  EXPECT_EQ(actions, ActionList{Action::LinkFolder{}});
  lang_english = saved;
}

TEST(SystemTabs, TooltipsCountTheWholeLibrary) {
  // The count is passed in and printed as it is, 0 included.
  EXPECT_EQ(system_tab_tooltip(SYSTEM_TABS[0], 3), "Super Nintendo · 3 ROM(s)");
  EXPECT_EQ(system_tab_tooltip(SYSTEM_TABS[9], 0), "Sony PlayStation Portable · 0 ROM(s)");
  // A tab's index is its place on screen, not the value of its System, so code must go through the
  // system field and not convert the index.
  EXPECT_EQ(SYSTEM_TABS[5].system, System::Md);  // display order differs from System order
  EXPECT_EQ(SYSTEM_TABS[8].system, System::Ps1);
}

TEST(SystemTabs, OnlyAnotherTabQueuesASelection) {
  test::UiHarness ui;
  App app;
  app.db.roms = {rom(1, "a"), rom(2, "b", System::Gba)};
  // Starts on a tab other than the first one, with a ROM in each of two systems.
  app.system = System::Gba;
  ActionList actions;
  Frame frame;
  auto draw = [&] { frame_update(app, frame, actions); };
  ui.frame(draw);
  ASSERT_TRUE(ui.click("GBA", draw));
  EXPECT_TRUE(actions.empty()) << "a click on the current tab queues nothing";
  ASSERT_TRUE(ui.click("PSP", draw));
  EXPECT_EQ(actions, ActionList{Action::SelectSystem{.system = System::Psp}});
  EXPECT_EQ(app.system, System::Gba) << "the action changes the system, not the tab";
}

TEST(ViewSwitcher, SwitchesTheViewAndFocusesTheSelectedRom) {
  test::UiHarness ui;
  App app;
  // "Other" belongs to a different system and is not on show. If it were counted, it would sort
  // between Mario and Zelda and push the selected ROM from index 2 to 3.
  app.db.roms = {rom(1, "Zelda"), rom(2, "Mario"), rom(3, "Axelay"), rom(4, "Other", System::Nes)};
  app.selected = 1;  // third by name: Axelay, Mario, Zelda
  // A speed and a target that are not at rest, so that the switch to the carousel can be seen to
  // clear them.
  app.carousel_vel = 2.5f;
  app.carousel_target = 7.0f;
  ActionList actions;
  Frame frame;
  auto draw = [&] { frame_update(app, frame, actions); };
  ui.frame(draw);

  ASSERT_TRUE(ui.click("Galerie (Cover-Regal)", draw));
  EXPECT_EQ(app.view_mode, ViewMode::Gallery);
  // The selected ROM would be at index 2, so a 0 here shows that the focus was left alone.
  EXPECT_EQ(app.focus_index, 0u) << "the gallery does not move the focus";

  ASSERT_TRUE(ui.click("Karussell (Coverflow)", draw));
  EXPECT_EQ(app.view_mode, ViewMode::Carousel);
  // The switch looks up the selected ROM's place in the sorted list and puts both the focus and
  // the carousel there at once, with no speed and no target left to move it on.
  EXPECT_EQ(app.focus_index, 2u);
  EXPECT_EQ(app.carousel_pos, 2.0f);
  EXPECT_EQ(app.carousel_vel, 0.0f);
  EXPECT_FALSE(app.carousel_target);

  // Clicking the selected view again re-centres and stops the motion.
  app.carousel_pos = 5.5f;
  app.carousel_vel = 1.0f;
  ASSERT_TRUE(ui.click("Karussell (Coverflow)", draw));
  EXPECT_EQ(app.carousel_pos, 2.0f);
  EXPECT_EQ(app.carousel_vel, 0.0f);

  // A selected ROM hidden by the filters leaves the focus and the motion as they are; the 3D
  // view then holds the index within its one ROM and leaves the carousel alone. (Switched from
  // the list, so that no carousel frame runs meanwhile.)
  ASSERT_TRUE(ui.click("Listen-Ansicht", draw));
  // Hides the selected Zelda, while the focus is still 2 from the carousel. With Mario as the one
  // ROM left, the 3D view has to bring that index down to 0.
  app.search_query = "mario";
  app.carousel_pos = 5.5f;
  app.carousel_vel = 1.0f;
  ASSERT_TRUE(ui.click("3D-Modul (drehbar)", draw));
  EXPECT_EQ(app.view_mode, ViewMode::Cartridge3D);
  EXPECT_EQ(app.focus_index, 0u);
  EXPECT_EQ(app.carousel_pos, 5.5f);
  EXPECT_EQ(app.carousel_vel, 1.0f);

  ASSERT_TRUE(ui.click("Listen-Ansicht", draw));
  EXPECT_EQ(app.view_mode, ViewMode::List);
  // All of these switches wrote to App directly; none went through the action list.
  EXPECT_TRUE(actions.empty());
}

}  // namespace
}  // namespace orvel
