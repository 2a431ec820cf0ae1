/*
 * Draws the filter strip, the sort menu and the search field through the UI harness and checks
 * what was recorded and what a click or key changed. The strip's contents come from the cached
 * tags and favourite flag of the current system, so a test that edits ROMs in place has to
 * invalidate the list cache before its next frame. Strip clicks only queue actions, while the sort
 * menu and the search field write straight into the App. Nothing runs the queued actions here, so
 * tests set the resulting state by hand.
 */
#include "app/views/filter_strip.h"

#include <gtest/gtest.h>

#include "app/shell/frame_caches.h"
#include "core/text.h"
#include "ui/glyphs.h"
#include "ui/harness.h"
#include "ui/view_common.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

// The id is part of the name, so ROMs built here stay distinguishable without naming them.
Rom tagged(uint64_t id, System system, std::vector<std::string> tags, bool favourite = false) {
  Rom r;
  r.id = id;
  r.name = fmt("ROM {}", id);
  r.system = system;
  r.tags = std::move(tags);
  r.favorite = favourite;
  return r;
}

ImVec2 centre(const RecordedItem& i) {
  return ImVec2((i.min.x + i.max.x) * 0.5f, (i.min.y + i.max.y) * 0.5f);
}

// The system is never set, so the cases rely on SNES being the default: tags and favourites of the
// GB ROM must not count.
TEST(FilterStrip, VisibilityTable) {
  struct Case {
    const char* what;
    std::vector<Rom> roms;
    bool favourites_only;
    std::vector<std::string> tag_filters;
    bool shown;
  };
  const Case cases[] = {
      {"empty library", {}, false, {}, false},
      {"no tags, no favourite", {tagged(1, System::Snes, {})}, false, {}, false},
      {"a tag", {tagged(1, System::Snes, {"RPG"})}, false, {}, true},
      {"a favourite", {tagged(1, System::Snes, {}, true)}, false, {}, true},
      {"tag and favourite elsewhere",
       {tagged(1, System::Gb, {"RPG"}, true), tagged(2, System::Snes, {})},
       false,
       {},
       false},
      {"favourites-only without favourites", {tagged(1, System::Snes, {})}, true, {}, true},
      {"a tag filter left on", {tagged(1, System::Snes, {})}, false, {"rpg"}, true},
  };
  for (const Case& c : cases) {
    // A new App per case keeps one row's ROMs and filters out of the next.
    App app;
    app.db.roms = c.roms;
    app.favorites_only = c.favourites_only;
    app.tag_filters = c.tag_filters;
    const ListCache::SystemTags& st = list_cache(app).system_tags(app);
    // In the last two cases the system has neither tag nor favourite, so only the filter state in
    // the App can make the strip appear.
    EXPECT_EQ(filter_strip_shown(app, st.tags, st.any_favourite), c.shown) << c.what;
  }
}

// The draw function captures this, so a Strip must stay where it was built: a copy would still
// draw the first one. Actions pile up over the frames until a test clears them.
struct Strip {
  test::UiHarness ui{ImVec2(600, 400)};
  App app;
  ActionList actions;
  std::function<void()> draw = [this] { ui.window([&] { filter_strip(app, actions); }); };
};

TEST(FilterStrip, NothingToFilterDrawsNothing) {
  Strip s;
  s.app.db.roms = {tagged(1, System::Snes, {})};
  s.ui.frame(s.draw);
  EXPECT_TRUE(s.ui.items().empty());

  // One favourite: the filter glyph and the favourites chip only.
  s.app.db.roms[0].favorite = true;
  list_cache(s.app).invalidate();  // as the frame loop does after the action
  s.ui.frame(s.draw);
  ASSERT_EQ(s.ui.items().size(), 2u);
  EXPECT_EQ(s.ui.items()[0].label, utf8_of(glyph::FILTER));
  EXPECT_EQ(s.ui.items()[1].label, "##favourites");
}

TEST(FilterStrip, ChipsQueueTheirFilterActions) {
  Strip s;
  // "RPG" and "rpg" must fold into one chip, and "Puzzle" must stay out because its ROM belongs to
  // another system.
  s.app.db.roms = {tagged(1, System::Snes, {"RPG", "Zelda-like"}),
                   tagged(2, System::Snes, {"rpg", "Action"}), tagged(3, System::Gb, {"Puzzle"})};
  s.ui.frame(s.draw);
  // One chip per tag of the system, the first spelling, in lower-case order.
  std::vector<std::string> chips;
  // The items come in drawing order, so dropping the glyph and the favourites chip leaves the tag
  // chips in the order to be checked.
  for (const RecordedItem& i : s.ui.items())
    if (i.label != utf8_of(glyph::FILTER) && i.label != "##favourites") chips.push_back(i.label);
  EXPECT_EQ(chips, (std::vector<std::string>{"Action", "RPG", "Zelda-like"}));

  ASSERT_TRUE(s.ui.click("RPG", s.draw));
  // Comparing the whole list also proves that one click queues exactly one action, however many
  // frames it takes.
  EXPECT_EQ(s.actions, ActionList{Action::ToggleTagFilter{"RPG"}});
  s.actions.clear();
  ASSERT_TRUE(s.ui.click("##favourites", s.draw));
  EXPECT_EQ(s.actions, ActionList{Action::ToggleFavoritesOnly{}});

  // An active filter written in another case still marks its chip, and a click sends the
  // chip's own spelling.
  s.actions.clear();
  s.app.tag_filters = {"rpg"};
  s.app.favorites_only = true;
  ASSERT_TRUE(s.ui.click("RPG", s.draw));
  EXPECT_EQ(s.actions, ActionList{Action::ToggleTagFilter{"RPG"}});
}

TEST(FilterStrip, FollowsTheLibraryAndTheSystem) {
  Strip s;
  s.app.db.roms = {tagged(1, System::Snes, {"RPG"}), tagged(2, System::Gb, {"Puzzle"})};
  s.ui.frame(s.draw);
  EXPECT_NE(s.ui.find("RPG"), nullptr);

  // A tag edited by an action: the frame loop invalidates the caches after the actions ran.
  s.app.db.roms[0].tags = {"Action"};
  // The edit leaves the number of ROMs unchanged, so the cache has to be told.
  list_cache(s.app).invalidate();
  s.ui.frame(s.draw);
  EXPECT_EQ(s.ui.find("RPG"), nullptr);
  EXPECT_NE(s.ui.find("Action"), nullptr);

  // A ROM added (the library grew) and another system chosen.
  s.app.db.roms.push_back(tagged(3, System::Gb, {"Coop"}));
  // No invalidation this time: the cache has to notice both the longer library and the other
  // system by itself.
  s.app.system = System::Gb;
  s.ui.frame(s.draw);
  EXPECT_EQ(s.ui.find("Action"), nullptr);
  EXPECT_NE(s.ui.find("Puzzle"), nullptr);
  EXPECT_NE(s.ui.find("Coop"), nullptr);

  // The last tag of the system removed: the strip goes.
  s.app.db.roms[1].tags.clear();
  s.app.db.roms[2].tags.clear();
  list_cache(s.app).invalidate();
  s.ui.frame(s.draw);
  EXPECT_TRUE(s.ui.items().empty());
}

TEST(FilterStrip, ChipsWrapOntoMoreLines) {
  Strip s;
  std::vector<std::string> tags;
  for (int i = 0; i < 40; ++i) tags.push_back(fmt("Tag number {}", i));
  s.app.db.roms = {tagged(1, System::Snes, tags)};
  s.ui.frame(s.draw);
  // The top starts far below any item and the other two at zero, so the first item replaces them.
  float right = 0, top = 1e9f, bottom = 0;
  for (const RecordedItem& i : s.ui.items()) {
    right = std::max(right, i.max.x);
    top = std::min(top, i.min.y);
    bottom = std::max(bottom, i.max.y);
  }
  EXPECT_LE(right, 600.0f);
  EXPECT_GT(bottom - top, 100.0f);  // several lines
  // Chips on one line are 5 points apart.
  const RecordedItem* a = s.ui.find("Tag number 0");
  const RecordedItem* b = s.ui.find("Tag number 1");
  ASSERT_TRUE(a && b);
  // The gap can only be measured between neighbours on one line; had the second chip wrapped, its
  // left edge would lie left of the first chip's right edge.
  ASSERT_EQ(a->min.y, b->min.y);
  EXPECT_NEAR(b->min.x - a->max.x, 5.0f, 0.01f);
}

TEST(SortMenu, AClickWritesTheOrderAtOnce) {
  test::UiHarness ui;
  App app;
  app.toggled_groups = {"zelda"};
  ActionList none;
  auto draw = [&] { ui.window([&] { list_sort_menu(app); }); };
  ui.frame(draw);
  // No language is chosen here, so "Spiel" relies on German being the default.
  EXPECT_NE(ui.find("A–Z"), nullptr);
  EXPECT_NE(ui.find("Spiel"), nullptr);
  ASSERT_TRUE(ui.click("Region", draw));
  // The order is read straight after the click, with no action list to run in between.
  EXPECT_EQ(app.list_sort, ListSort::Region);
  ASSERT_TRUE(ui.click("Spiel", draw));
  EXPECT_EQ(app.list_sort, ListSort::Game);
  ASSERT_TRUE(ui.click("A–Z", draw));
  EXPECT_EQ(app.list_sort, ListSort::AToZ);
  EXPECT_EQ(app.toggled_groups, std::set<std::string>{"zelda"});  // kept for the next time
}

TEST(SearchField, TypingEditsTheSharedQuery) {
  test::UiHarness ui;
  App app;
  size_t shown = 3, total = 12;
  bool gallery = false;
  // The flag is captured by reference, so one draw function can switch between both forms of the
  // row while the query stays in the App.
  auto draw = [&] {
    ui.window([&] {
      if (gallery)
        view_search_field(app, shown, total);
      else
        list_search_field(app);
    });
  };
  ui.frame(draw);
  const RecordedItem* glyph = ui.find(utf8_of(glyph::SEARCH));
  ASSERT_NE(glyph, nullptr);
  // The field starts right of the glyph: click into it and type.
  ui.click_at(ImVec2(glyph->max.x + 40, centre(*glyph).y), draw);
  // ImGui queues the characters and hands them to the focused field in the next frame, so the
  // click has to come first and a frame has to follow.
  for (char c : std::string("zel da")) ImGui::GetIO().AddInputCharacter(c);
  ui.frame(draw);
  EXPECT_EQ(app.search_query, "zel da");  // as typed, nothing trimmed or confirmed

  gallery = true;
  ui.frame(draw);
  EXPECT_NE(ui.find("3 von 12 ROM(s)"), nullptr);
  EXPECT_EQ(app.search_query, "zel da");
}

// Escape only leaves the field: what was typed stays the query, in both forms of the row.
TEST(SearchField, EscapeKeepsTheTypedQuery) {
  constexpr int ESCAPE_KEY = 27;
  for (const bool gallery : {false, true}) {
    test::UiHarness ui;
    // ImGui looks up Escape through this map; without an entry, setting the key down below would
    // not count as Escape.
    ImGui::GetIO().KeyMap[ImGuiKey_Escape] = ESCAPE_KEY;
    App app;
    app.search_query = "zel";
    size_t shown = 1, total = 2;
    auto draw = [&] {
      ui.window([&] {
        if (gallery)
          view_search_field(app, shown, total);
        else
          list_search_field(app);
      });
    };
    ui.frame(draw);
    const RecordedItem* glyph = ui.find(utf8_of(glyph::SEARCH));
    ASSERT_NE(glyph, nullptr);
    // The click lands behind the short text "zel", which puts the cursor at its end, so typing "
    // da" gives "zel da".
    ui.click_at(ImVec2(glyph->max.x + 40, centre(*glyph).y), draw);
    for (char c : std::string(" da")) ImGui::GetIO().AddInputCharacter(c);
    ui.frame(draw);
    ASSERT_EQ(app.search_query, "zel da") << gallery;
    // ImGui's text input by default restores the text from before the edit on Escape, which would
    // be "zel" here. One frame with the key down and one with it up make a complete key press.
    ImGui::GetIO().KeysDown[ESCAPE_KEY] = true;
    ui.frame(draw);
    ImGui::GetIO().KeysDown[ESCAPE_KEY] = false;
    ui.frame(draw);
    EXPECT_EQ(app.search_query, "zel da") << gallery;
    EXPECT_FALSE(text_field_has_keyboard()) << gallery;
  }
}

}  // namespace
}  // namespace orvel
