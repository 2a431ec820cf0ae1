/*
 * Checks the cover picker from the name search up to the window's buttons. filter_cover_names
 * turns a search into indices into the name list, shown_cover_names turns these into the rows, and
 * cover_db_window draws the rows and queues actions. The search, kind, selection and preview live
 * in a CoverBrowser, which the tests edit directly between frames to reach a state without any
 * download.
 */
#include "app/windows/cover_picker.h"

#include <gtest/gtest.h>

#include "core/text.h"
#include "ui/harness.h"

namespace orvel {
namespace {

using Names = std::vector<std::string>;

// "Game 007": three digits, so that list order is number order.
std::string numbered(const char* stem, int i) {
  std::string n = std::to_string(i);
  // For 7 this puts two zeros before "7". The number must stay below 1000, as a fourth digit would
  // make the unsigned 3 - n.size() wrap round.
  return std::string(stem) + " " + std::string(3 - n.size(), '0') + n;
}

// The filter returns positions in the list and not names; this looks them up for readable
// comparisons.
std::vector<std::string> names_at(const Names& names, const std::vector<uint32_t>& idx) {
  std::vector<std::string> out;
  for (uint32_t i : idx) out.push_back(names[i]);
  return out;
}

// Spaces and tabs alone count as no search. The cap is 200 rows, and a shorter list is shown
// whole.
TEST(CoverNameFilter, BlankSearchShowsTheFirstTwoHundredInListOrder) {
  Names names;
  for (int i = 0; i < 300; ++i) names.push_back(numbered("Game", i));
  for (const char* search : {"", "   ", "\t"}) {
    const auto shown = filter_cover_names(names, search);
    ASSERT_EQ(shown.size(), 200u) << search;
    EXPECT_EQ(shown.front(), 0u);
    EXPECT_EQ(shown.back(), 199u);
  }
  EXPECT_EQ(filter_cover_names(Names{"A", "B"}, "").size(), 2u);
}

TEST(CoverNameFilter, TheBestHitsWithEqualScoresInListOrder) {
  // 300 names with the query at their start score alike; one with it later scores lower; one
  // that only holds its letters scores lowest; one does not match.
  Names names = {"Zzz mario", "Nothing", "m a r i o x"};
  for (int i = 0; i < 300; ++i) names.push_back(numbered("Mario", i));
  // The three odd names stand first in the list, so list order alone would show them at the top.
  // Ranked by score, "Mario 000" leads although its index is 3, and the cap falls within the equal
  // scores, after "Mario 199".
  const auto shown = names_at(names, filter_cover_names(names, "mario"));
  ASSERT_EQ(shown.size(), 200u);
  EXPECT_EQ(shown[0], "Mario 000");
  EXPECT_EQ(shown[199], "Mario 199");

  const Names few = {"Super Mario World", "Mario Kart", "Wario Land", "Tetris"};
  const auto best = names_at(few, filter_cover_names(few, "mario"));
  // Only the first two places are fixed: the hit at the start of "Mario Kart" beats the one inside
  // "Super Mario World", which comes earlier in the list.
  ASSERT_GE(best.size(), 2u);
  EXPECT_EQ(Names(best.begin(), best.begin() + 2), (Names{"Mario Kart", "Super Mario World"}));
  EXPECT_TRUE(filter_cover_names(few, "zzzz").empty());

  // Pairs of index and score. By falling score, then rising index, the order is 1, 3, 0, 2, 4; cut
  // to three, 1, 3 and 0 remain.
  std::vector<NameHit> hits = {{0, 5}, {1, 9}, {2, 5}, {3, 9}, {4, 1}};
  sort_name_hits(hits, 3);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].index, 1u);
  EXPECT_EQ(hits[1].index, 3u);
  EXPECT_EQ(hits[2].index, 0u);
}

TEST(CoverNameFilter, ShownNamesFollowTheListAndTheSearch) {
  CoverBrowser picker;
  std::optional<Names> names = Names{"Alpha", "Beta", "Gamma"};
  EXPECT_TRUE(shown_cover_names(std::nullopt, 0, picker).empty());
  picker.search = "beta";
  auto shown = shown_cover_names(names, 1, picker);
  EXPECT_EQ(shown, (std::vector<std::string_view>{"Beta"}));
  picker.search = "";
  EXPECT_EQ(shown_cover_names(names, 1, picker).size(), 3u);
  // The same buffer and length with other names, as a replaced list may have.
  (*names)[0] = "Delta";
  // The number tells the lists apart: address and size are the same as before, so without the step
  // from 1 to 2 the rows kept in the picker could pass for current.
  EXPECT_EQ(shown_cover_names(names, 2, picker).front(), "Delta");
}

// The smaller of the two scales counts, and small pictures are enlarged. 100 x 100 allows 2.1 and
// 2.6, giving 210 x 210; 400 x 1000 allows 0.525 and 0.26, giving 104 x 260.
TEST(CoverPreview, FitsTwoHundredTenByTwoHundredSixty) {
  EXPECT_FLOAT_EQ(cover_preview_size(100, 100).x, 210.0f);
  EXPECT_FLOAT_EQ(cover_preview_size(100, 100).y, 210.0f);
  EXPECT_FLOAT_EQ(cover_preview_size(400, 1000).x, 104.0f);
  EXPECT_FLOAT_EQ(cover_preview_size(400, 1000).y, 260.0f);
}

// Holds what the window needs and draws it in German. `saved` takes the language before the
// constructor body changes it, and the destructor puts it back, also when an assertion leaves the
// test early.
struct Picker {
  test::UiHarness ui;
  bool saved = lang_english;
  CoverBrowser picker{.rom_id = 7, .kind = CoverKind::Boxart, .search = "Chrono"};
  std::optional<Names> names = Names{"Chrono Trigger (USA)", "Chrono Cross"};
  bool loading = false;
  ActionList actions;
  // Reads the members anew in each frame, so a test sets a field and sees it in the next one. It
  // holds `this`, so a Picker must not be copied or moved.
  std::function<void()> draw = [this] {
    ui.window([&] {
      const auto shown = shown_cover_names(names, 1, picker);
      cover_db_window(picker, shown, names.has_value(), loading, actions);
    });
  };
  Picker() {
    lang_english = false;
    ui.frame(draw);
  }
  ~Picker() { lang_english = saved; }
  bool click(std::string_view label) {
    // Draws first, so that the button is looked up in a frame that already shows the fields
    // changed since the last one.
    ui.frame(draw);
    return ui.click(label, draw);
  }
};

TEST(CoverPickerWindow, WithoutAListItOffersTheDownload) {
  Picker p;
  p.names.reset();
  p.ui.frame(p.draw);
  EXPECT_NE(p.ui.find("Die Datenbank-Liste ist noch nicht geladen."), nullptr);
  EXPECT_EQ(p.ui.find("##cover_search"), nullptr);
  ASSERT_TRUE(p.click("Datenbank laden"));
  EXPECT_EQ(p.actions, ActionList{Action::LoadCoverNames{}});

  p.loading = true;
  p.ui.frame(p.draw);
  // While loading, the button is gone, so the same list cannot be asked for twice.
  EXPECT_EQ(p.ui.find("Datenbank laden"), nullptr);
  EXPECT_NE(p.ui.find("wird geladen …"), nullptr);
  EXPECT_NE(p.ui.find("##spinner"), nullptr);
}

TEST(CoverPickerWindow, NameRowsPreviewAndTheSpinnerBesideTheSearch) {
  Picker p;
  EXPECT_NE(p.ui.find("##cover_search"), nullptr);
  EXPECT_EQ(p.ui.find("##spinner"), nullptr);
  EXPECT_NE(p.ui.find("Links einen Eintrag wählen."), nullptr);
  // A click also on the selected name downloads it again.
  p.picker.selected = "Chrono Cross";
  ASSERT_TRUE(p.click("Chrono Cross"));
  ASSERT_TRUE(p.click("Chrono Trigger (USA)"));
  // The click on the name already selected is in the list too, and the actions stand in click
  // order.
  EXPECT_EQ(p.actions, (ActionList{Action::PreviewCover{"Chrono Cross"},
                                   Action::PreviewCover{"Chrono Trigger (USA)"}}));

  // A cached list of the same system while a new one loads.
  p.loading = true;
  p.ui.frame(p.draw);
  EXPECT_NE(p.ui.find("##spinner"), nullptr);

  p.picker.search = "zzz";
  p.ui.frame(p.draw);
  EXPECT_NE(p.ui.find("Keine Treffer."), nullptr);

  p.picker.pending = "Chrono Cross";
  p.ui.frame(p.draw);
  // A name on its way counts as a choice, so the hint to choose one has to go.
  EXPECT_EQ(p.ui.find("Links einen Eintrag wählen."), nullptr);
}

// A chosen name whose preview failed says why, not that nothing is chosen.
TEST(CoverPickerWindow, AFailedPreviewShowsItsReason) {
  Picker p;
  p.picker.selected = "Chrono Cross";
  p.picker.preview_error = "Netzwerkfehler: HTTP 404";
  p.ui.frame(p.draw);
  EXPECT_NE(p.ui.find("Netzwerkfehler: HTTP 404"), nullptr);
  EXPECT_EQ(p.ui.find("Links einen Eintrag wählen."), nullptr);

  // Another kind asks again: the reason goes with the old answer.
  ASSERT_TRUE(p.click("Titelbild"));
  p.ui.frame(p.draw);
  EXPECT_FALSE(p.picker.preview_error);
  EXPECT_EQ(p.ui.find("Netzwerkfehler: HTTP 404"), nullptr);
}

TEST(CoverPickerWindow, KindChangesClearThePreviewAndFetchTheSelectedNameAgain) {
  Picker p;
  p.picker.downloaded = DownloadedCover{"x", {1}};
  ASSERT_TRUE(p.click("Boxart"));  // the current kind: nothing
  EXPECT_TRUE(p.picker.downloaded);
  ASSERT_TRUE(p.click("Titelbild"));
  EXPECT_EQ(p.picker.kind, CoverKind::TitleScreen);
  EXPECT_FALSE(p.picker.downloaded);
  EXPECT_TRUE(p.actions.empty());  // nothing selected

  p.picker.selected = "Chrono Cross";
  p.picker.pending = "Chrono Cross";
  ASSERT_TRUE(p.click("Screenshot"));
  EXPECT_EQ(p.picker.kind, CoverKind::Screenshot);
  // The widget only queues the request for the new kind; the pending name is not its to change.
  EXPECT_EQ(p.picker.pending, "Chrono Cross");  // untouched
  EXPECT_EQ(p.actions, ActionList{Action::PreviewCover{"Chrono Cross"}});
}

TEST(CoverPickerWindow, ApplyOnlyWithADownloadedPreviewAndTheOtherButtons) {
  Picker p;
  // click succeeds for a disabled button as well, since it only has to find it. The empty action
  // list below is what shows that nothing happened.
  ASSERT_TRUE(p.click("Übernehmen"));  // disabled: no preview yet
  p.picker.pending = "Chrono Cross";
  ASSERT_TRUE(p.click("Übernehmen"));  // still loading
  EXPECT_TRUE(p.actions.empty());
  p.picker.pending.reset();
  p.picker.downloaded = DownloadedCover{"Chrono Cross", {1, 2}};
  ASSERT_TRUE(p.click("Übernehmen"));
  ASSERT_TRUE(p.click("Abbrechen"));
  ASSERT_TRUE(p.click("Im Browser öffnen"));
  // The 7 is the rom_id given to the fixture's CoverBrowser. Cancelling only queues its action, so
  // the window is still drawn and the browser button can be clicked after it.
  EXPECT_EQ(p.actions, (ActionList{Action::ApplyCoverPreview{}, Action::CloseCoverBrowser{},
                                   Action::OpenCoverWebsite{7}}));
}

}  // namespace
}  // namespace orvel
