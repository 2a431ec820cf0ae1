#include "app/views/library_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/shell/frame_caches.h"
#include "app/views/list_order.h"
#include "app/views/view_covers.h"
#include "core/image.h"
#include "core/text.h"
#include "core/utf8path.h"
#include "helpers/temp_dir.h"
#include "library/paths.h"
#include "ui/glyphs.h"
#include "ui/harness.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

// The checksum is derived from the id, so it identifies a row by its details line: id 7 gives
// "07070707". From id 256 on the text is longer than eight digits, which does no harm as long as
// it is only used as a label.
Rom make_rom(uint64_t id, std::string name, System system = System::Snes,
             std::string region = "Europa") {
  Rom r;
  r.id = id;
  r.name = std::move(name);
  r.system = system;
  r.region = std::move(region);
  r.crc32 = fmt("{:08X}", id * 0x01010101u);
  r.file = fmt("{}__rom.sfc", id);
  return r;
}

// The old language is saved by the member initialiser, before the constructor body overwrites it,
// and comes back even when a failed ASSERT leaves the test early.
struct LangGuard {
  bool saved = lang_english;
  explicit LangGuard(bool english) { lang_english = english; }
  ~LangGuard() { lang_english = saved; }
};

// The recorded widget whose label contains `text`.
const RecordedItem* find_containing(const test::UiHarness& ui, std::string_view text) {
  // The first match in drawing order wins, so the searched text must not occur in an earlier
  // widget. The pointer refers to the harness's own record and should be used before another frame
  // is drawn.
  for (const RecordedItem& i : ui.items())
    if (i.label.find(text) != std::string::npos) return &i;
  return nullptr;
}

ImVec2 centre(const RecordedItem& i) {
  return ImVec2((i.min.x + i.max.x) * 0.5f, (i.min.y + i.max.y) * 0.5f);
}

// The side panel of `app` as the frame loop draws it, filling the display.
struct Panel {
  test::UiHarness ui{ImVec2(400, 700)};
  App app;
  ActionList actions;
  std::vector<ListEntry> rows;
  ListCounts counts;

  // Thumbnails made here are handed back at once, as the shell does after a frame.
  ~Panel() {
    // Clearing the map releases the textures and the next call deletes them, so the order matters.
    app.thumb_textures.clear();
    delete_released_textures();
  }

  // Rows and counts are rebuilt from the App each time, without the list cache, so no invalidation
  // is needed after an edit.
  void draw() {
    ui.frame([&] {
      ui.window([&] {
        rows = build_list_entries(app, filter_roms(app));
        counts = list_counts(app, rows);
        library_side_panel(app, rows, counts, actions);
      });
    });
  }
  // The same window contents as a function, for harness calls such as click_at that draw their
  // frames themselves.
  std::function<void()> drawer() {
    return [this] {
      ui.window([&] {
        rows = build_list_entries(app, filter_roms(app));
        counts = list_counts(app, rows);
        library_side_panel(app, rows, counts, actions);
      });
    };
  }
  // The centre is worked out before click_at starts drawing, so the item may come from the
  // previous frame's record.
  void click(const RecordedItem& item) { ui.click_at(centre(item), drawer()); }
};

TEST(RomSubtitle, Table) {
  Rom snes = make_rom(1, "A", System::Snes, "Europa");
  // 1048576 bytes are 1.00 MB, and times eight bits that makes the 8 Mbit in brackets.
  snes.size = 1048576;
  Rom blank = snes;
  // A region of nothing but white space counts as none, and its separator has to disappear with
  // it.
  blank.region = " \t ";
  Rom hacked = make_rom(2, "B", System::Gb, "Japan");
  hacked.size = 512;
  hacked.hack_sets.resize(2);
  // The count adds up the hacks of all sets, 2 + 1 = 3, and not the number of sets.
  hacked.hack_sets[0].hacks.resize(2);
  hacked.hack_sets[1].hacks.resize(1);
  hacked.hacks.resize(4);  // legacy loose hacks do not count
  Rom no_region = make_rom(3, "C", System::Psp, "");
  // 1536 / 1024 = 1.5, and no Mbit part is expected for this ROM.
  no_region.size = 1536;

  struct Case {
    const Rom* rom;
    bool english;
    const char* want;
  };
  const Case cases[] = {
      {&snes, true, "SNES  ·  Europe  ·  1.00 MB  (8 Mbit)"},
      {&snes, false, "SNES  ·  Europa  ·  1.00 MB  (8 Mbit)"},
      {&blank, true, "SNES  ·  1.00 MB  (8 Mbit)"},
      {&hacked, true, "GB  ·  Japan  ·  512 B  ·  3 hack(s)"},
      {&hacked, false, "GB  ·  Japan  ·  512 B  ·  3 Hack(s)"},
      {&no_region, false, "PSP  ·  1.5 KB"},
  };
  for (const Case& c : cases) {
    // The guard lives for one pass of the loop, so each case starts from the language that was set
    // before the test.
    LangGuard lang(c.english);
    EXPECT_EQ(rom_subtitle(*c.rom), c.want);
  }
}

TEST(EmptyList, MessageAndDropHintTable) {
  // Three states are told apart: nothing in the library at all, nothing for this system, and ROMs
  // that the search or filters hide. Only the first two invite the user to drop files.
  struct Case {
    bool library_empty;
    size_t system_roms;
    System system;
    bool english;
    const char* message;
    const char* hint;
  };
  const Case cases[] = {
      {true, 0, System::Snes, false, "Noch keine ROMs.",
       "Ziehe SNES-ROMs (.sfc/.smc) hier hinein."},
      {true, 0, System::Snes, true, "No ROMs yet.", "Drop SNES ROMs (.sfc/.smc) here."},
      {false, 0, System::Gb, false, "Für dieses System noch keine ROMs.",
       "Ziehe GB-ROMs (.gb/.gbc) hier hinein."},
      {false, 0, System::Gb, true, "No ROMs for this system yet.", "Drop GB ROMs (.gb/.gbc) here."},
      {false, 0, System::Ps1, true, "No ROMs for this system yet.",
       "Drop PS1 ROMs (.bin/.cue/.img/.iso/.pbp) here."},
      {false, 12, System::Snes, false, "Keine Treffer – Suche oder Filter lockern.", ""},
      {false, 12, System::Md, true, "No matches – loosen the search or filters.", ""},
  };
  for (const Case& c : cases) {
    LangGuard lang(c.english);
    // The first number is the count of ROMs shown, zero in every case because these texts belong
    // to an empty list.
    ListCounts counts{0, c.system_roms, c.library_empty};
    EXPECT_EQ(empty_list_message(counts), c.message);
    EXPECT_EQ(empty_list_drop_hint(counts, c.system), c.hint);
  }
  // Every system has a short name and extensions of its own.
  for (System s : ALL_SYSTEMS) {
    EXPECT_FALSE(system_short_name(s).empty());
    EXPECT_TRUE(drop_hint_extensions(s).starts_with('.'));
  }
  EXPECT_EQ(system_short_name(System::Nds), "NDS");
  EXPECT_EQ(drop_hint_extensions(System::Md), ".md/.gen/.smd/.bin");
}

TEST(LibrarySidePanel, EmptyStatesAndCountLine) {
  // The expected texts below are German, so the language is fixed instead of left to the default.
  LangGuard lang(false);
  Panel p;
  p.draw();  // an empty library
  EXPECT_NE(p.ui.find("Noch keine ROMs."), nullptr);
  EXPECT_NE(p.ui.find("Ziehe SNES-ROMs (.sfc/.smc) hier hinein."), nullptr);
  EXPECT_NE(p.ui.find("0 von 0 ROM(s)"), nullptr);

  // Twelve SNES ROMs and one GB ROM: the count line must reach 12 and never 13, as it counts the
  // current system only.
  for (uint64_t i = 1; i <= 12; ++i) p.app.db.roms.push_back(make_rom(i, fmt("Spiel {}", i)));
  p.app.db.roms.push_back(make_rom(13, "Tetris", System::Gb));
  p.app.system = System::Gb;
  p.app.search_query = "zzzz";  // matches nothing in GB either
  p.draw();
  EXPECT_NE(p.ui.find("Keine Treffer – Suche oder Filter lockern."), nullptr);
  // GB has a ROM that the search merely hides, so asking for dropped files would be misleading.
  EXPECT_EQ(find_containing(p.ui, "Ziehe"), nullptr);

  // The search text is still set, yet the message about the empty system has to win over the one
  // about no matches.
  p.app.system = System::Nes;
  p.draw();
  EXPECT_NE(p.ui.find("Für dieses System noch keine ROMs."), nullptr);
  EXPECT_NE(p.ui.find("Ziehe NES-ROMs (.nes/.fds) hier hinein."), nullptr);

  p.app.system = System::Snes;
  p.draw();  // all twelve filtered away: only the no-match text
  EXPECT_NE(p.ui.find("0 von 12 ROM(s)"), nullptr);
  EXPECT_NE(p.ui.find("Keine Treffer – Suche oder Filter lockern."), nullptr);
  p.app.search_query.clear();
  p.draw();
  EXPECT_NE(p.ui.find("12 von 12 ROM(s)"), nullptr);
  EXPECT_NE(p.ui.find("Spiel 1"), nullptr);
}

TEST(LibrarySidePanel, RowClickSelectsEvenTheSelectedRom) {
  Panel p;
  p.app.db.roms = {make_rom(7, "Alpha"), make_rom(9, "Beta")};
  p.draw();
  const RecordedItem* beta = p.ui.find("Beta");
  ASSERT_NE(beta, nullptr);
  p.click(*beta);
  EXPECT_EQ(p.actions, ActionList{Action::SelectRom{9}});

  p.actions.clear();
  // The row is already selected now; the click must still queue the action instead of being
  // dropped as no change.
  p.app.selected = 9;
  p.draw();
  p.click(*p.ui.find("Beta"));
  EXPECT_EQ(p.actions, ActionList{Action::SelectRom{9}});

  // A click on the details line of a row selects it too: the whole frame is the target.
  p.actions.clear();
  p.draw();
  // The checksum stands on the details line, away from the name, which makes it a good target for
  // the rest of the row.
  const RecordedItem* crc = p.ui.find(p.app.db.roms[0].crc32);
  ASSERT_NE(crc, nullptr);
  p.click(*crc);
  EXPECT_EQ(p.actions, ActionList{Action::SelectRom{7}});
}

// A name longer than its row ends in "…" inside the row, with or without the star, and shows
// whole while the pointer is over it; a short one is left alone.
TEST(LibrarySidePanel, LongNamesEndInAnEllipsisInsideTheRow) {
  Panel p;
  const std::string long_name =
      "Super Metroid – Redesign Complete Edition with Every Optional Patch (Japan, USA)";
  // The "Zz" prefix sorts the starred ROM behind the first one, so the search for "Super Metroid"
  // further down meets the unstarred row first.
  p.app.db.roms = {make_rom(1, long_name), make_rom(2, "Zz " + long_name), make_rom(3, "Short")};
  p.app.db.roms[1].favorite = true;
  p.draw();
  size_t cut = 0;
  for (const RecordedItem& i : p.ui.items()) {
    // Labels are recorded as drawn, so a shortened name really ends in the ellipsis here, while
    // the hover text carries the whole name.
    if (!i.label.ends_with("…")) continue;
    ++cut;
    EXPECT_LE(i.max.x, 400.0f) << i.label;
  }
  EXPECT_EQ(cut, 2u);
  ASSERT_NE(p.ui.find("Short"), nullptr);
  // Only the beginning of the name is searched for, as the rest may have been cut off.
  const RecordedItem* first = find_containing(p.ui, "Super Metroid – Redesign");
  ASSERT_NE(first, nullptr);
  p.ui.move_mouse(centre(*first));
  p.draw();
  EXPECT_NE(p.ui.find("tooltip: " + long_name), nullptr);
  p.ui.move_mouse(centre(*p.ui.find("Short")));
  p.draw();
  // The pointer has left the long name, so its hover text must be gone as well as none shown for
  // the short one.
  EXPECT_EQ(find_containing(p.ui, "tooltip: "), nullptr);
}

TEST(LibrarySidePanel, HeaderClickTogglesTheLowerCasedKey) {
  Panel p;
  Rom a = make_rom(1, "Zelda (E)");
  // The two ROMs spell their group differently. They must share one header, which shows the first
  // spelling, while the action carries the lower-case key.
  a.group = "The Zelda";
  Rom b = make_rom(2, "Zelda (U)", System::Snes, "USA");
  b.group = "the zelda";
  Rom c = make_rom(3, "Mario");
  p.app.db.roms = {a, b, c};
  p.app.list_sort = ListSort::Game;
  p.draw();
  const RecordedItem* header = find_containing(p.ui, "The Zelda");
  ASSERT_NE(header, nullptr);
  EXPECT_NE(header->label.find("(2)"), std::string::npos);
  // Searching backwards from position 0 can only match at the very start, so this checks that the
  // label begins with the chevron.
  EXPECT_EQ(header->label.rfind(utf8_of(glyph::CHEVRON_DOWN), 0), 0u);
  p.click(*header);
  EXPECT_EQ(p.actions, ActionList{Action::ToggleGroup{"the zelda"}});

  // Collapsed: the header keeps its count and chevron-right, its rows leave the count line.
  p.actions.clear();
  // Nothing runs the queued action in this test, so the key is put into the set by hand.
  p.app.toggled_groups.insert("the zelda");
  p.draw();
  header = find_containing(p.ui, "The Zelda");
  ASSERT_NE(header, nullptr);
  EXPECT_NE(header->label.find("(2)"), std::string::npos);
  EXPECT_EQ(header->label.rfind(utf8_of(glyph::CHEVRON_RIGHT), 0), 0u);
  EXPECT_EQ(p.ui.find("Zelda (E)"), nullptr);
  // Only "Mario" is left visible out of three SNES ROMs, although the header still says two.
  EXPECT_NE(p.ui.find("1 von 3 ROM(s)"), nullptr);
  p.click(*header);
  EXPECT_EQ(p.actions, ActionList{Action::ToggleGroup{"the zelda"}});

  // Region order: the key is the lower-cased region, the title its shown form.
  p.actions.clear();
  p.app.list_sort = ListSort::Region;
  // "Mario" joins "Zelda (U)" under USA. The toggled key "the zelda" is still in the set but
  // matches no region.
  p.app.db.roms[2].region = "USA";
  p.draw();
  header = find_containing(p.ui, "USA");
  ASSERT_NE(header, nullptr);
  p.click(*header);
  EXPECT_EQ(p.actions, ActionList{Action::ToggleGroup{"usa"}});
}

TEST(LibrarySidePanel, GroupedRowsAreIndentedAndThumbnailsPushTheTitle) {
  test::TempDir dir("listrow");
  Panel p;
  p.app.paths = make_data_paths(dir.path());
  std::filesystem::create_directories(p.app.paths.covers_dir);
  Image wide;
  wide.width = 200;
  wide.height = 100;
  wide.pixels.assign(200 * 100 * 4, 0x80);
  auto png = encode_png(wide);
  ASSERT_TRUE(png);
  test::write_text(p.app.paths.covers_dir / "1.png", std::string(png->begin(), png->end()));
  Rom covered = make_rom(1, "Covered");
  covered.cover = "1.png";
  Rom broken = make_rom(2, "Broken");
  broken.cover = "2.png";  // no such file: no thumbnail, no failure
  Rom plain = make_rom(3, "Plain");
  p.app.db.roms = {covered, broken, plain};

  // Decoded off the frame: the first frame shows the placeholder, a later one the picture.
  p.draw();
  EXPECT_EQ(p.app.thumb_textures.count(1), 0u);
  list_covers(p.app).decoder().wait_idle();
  p.draw();
  p.draw();
  const RecordedItem* with_cover = p.ui.find("Covered");
  const RecordedItem* without = p.ui.find("Plain");
  ASSERT_NE(with_cover, nullptr);
  ASSERT_NE(without, nullptr);
  ASSERT_NE(p.ui.find("Broken"), nullptr);
  EXPECT_NEAR(p.ui.find("Broken")->min.x, without->min.x, 0.01f);
  // 200x100 at most 96 pixels: 96x48, shown within 44x30 points: 44x22, then 4 points.
  ASSERT_EQ(p.app.thumb_textures.count(1), 1u);
  EXPECT_EQ(p.app.thumb_textures.at(1).texture->width(), 96u);
  EXPECT_EQ(p.app.thumb_textures.at(1).texture->height(), 48u);
  EXPECT_NEAR(with_cover->min.x - without->min.x, 48.0f, 0.01f);
  EXPECT_EQ(p.app.thumb_textures.count(2), 0u);
  const float a_to_z_x = without->min.x;

  p.app.list_sort = ListSort::Game;
  p.draw();
  ASSERT_NE(p.ui.find("Plain"), nullptr);
  EXPECT_NEAR(p.ui.find("Plain")->min.x - a_to_z_x, 4.0f, 0.01f);
}

TEST(LibrarySidePanel, DetailsLineLinkGlyphsAndHackCount) {
  LangGuard lang(true);
  test::TempDir dir("listlink");
  Panel p;
  p.app.paths = make_data_paths(dir.path());
  test::write_text(dir / "there.sfc", "x");
  Rom stored = make_rom(1, "Stored");
  Rom there = make_rom(2, "There");
  there.file.clear();
  there.link = utf8_from_path(dir / "there.sfc");
  Rom gone = make_rom(3, "Gone");
  gone.file.clear();
  gone.link = utf8_from_path(dir / "moved.sfc");
  gone.hack_sets.resize(2);
  gone.hack_sets[0].hacks.resize(2);
  gone.hack_sets[1].hacks.resize(1);
  gone.favorite = true;
  p.app.db.roms = {stored, there, gone};
  p.draw();
  frame_caches(p.app).links.wait_idle();  // the file checks answer off the frame
  p.draw();

  auto glyphs_on_row = [&](std::string_view crc) {
    const RecordedItem* c = p.ui.find(crc);
    std::vector<std::string> found;
    if (!c) return found;
    for (const RecordedItem& i : p.ui.items())
      if (i.min.y < c->max.y && i.max.y > c->min.y &&
          (i.label == utf8_of(glyph::LINK) || i.label == utf8_of(glyph::UNLINK)))
        found.push_back(i.label);
    return found;
  };
  EXPECT_TRUE(glyphs_on_row(stored.crc32).empty());
  EXPECT_EQ(glyphs_on_row(there.crc32), std::vector<std::string>{utf8_of(glyph::LINK)});
  EXPECT_EQ(glyphs_on_row(gone.crc32), std::vector<std::string>{utf8_of(glyph::UNLINK)});
  EXPECT_NE(p.ui.find("· 3 hack(s)"), nullptr);
  EXPECT_NE(p.ui.find(utf8_of(glyph::STAR) + "Gone"), nullptr);  // star before the name
  EXPECT_NE(p.ui.find("EU"), nullptr);                           // the region badge
}

// Rows are drawn from the list cache's results as the frame loop hands them over; each row
// must show its own ROM also after the library moved under it.
TEST(LibraryList, RowsShowTheirOwnRomAfterTheLibraryMoved) {
  test::UiHarness ui(ImVec2(400, 700));
  App app;
  app.db.roms = {make_rom(1, "A"), make_rom(2, "B"), make_rom(3, "C")};
  ActionList actions;
  auto draw = [&] {
    ui.window([&] {
      // Rows and counts come from the cache here, so they can be older than the library that the
      // panel reads.
      const ListCache::ListModel& model = list_cache(app).list(app);
      library_side_panel(app, model.rows, model.counts, actions);
    });
  };
  // Draws once to learn where the row is now, then clicks there. An unknown name gives an empty
  // list, which fails the comparison in the caller.
  auto click_name = [&](std::string_view name) {
    actions.clear();
    ui.frame(draw);
    const RecordedItem* row = ui.find(name);
    if (!row) return ActionList{};
    ui.click_at(centre(*row), draw);
    return actions;
  };
  EXPECT_EQ(click_name("B"), ActionList{Action::SelectRom{2}});

  // A ROM removed: the library is shorter, the cache notices by itself.
  app.db.roms.erase(app.db.roms.begin());
  EXPECT_EQ(click_name("B"), ActionList{Action::SelectRom{2}});
  EXPECT_EQ(ui.find("A"), nullptr);

  // Two ROMs swapped without telling the cache: the rows keep their ids, and each id still
  // finds its own ROM.
  std::swap(app.db.roms[0], app.db.roms[1]);
  EXPECT_EQ(click_name("C"), ActionList{Action::SelectRom{3}});
  EXPECT_EQ(click_name("B"), ActionList{Action::SelectRom{2}});
}

TEST(LibraryList, DrawsOnlyTheEntriesInViewOfTwentyThousand) {
  test::UiHarness ui(ImVec2(400, 600));
  App app;
  // The names are hexadecimal with a fixed width, so name order equals number order. The id is one
  // higher than the number in the name: the last ROM is "Rom 00004E1F", 19999, with id 20000.
  for (uint64_t i = 0; i < 20000; ++i) app.db.roms.push_back(make_rom(i + 1, fmt("Rom {:08X}", i)));
  // Built once outside the draw function, since the library does not change and twenty thousand
  // entries need not be rebuilt per frame.
  const std::vector<ListEntry> rows = build_list_entries(app, filter_roms(app));
  const ListCounts counts = list_counts(app, rows);
  ActionList actions;
  float scroll_to = 0, max_scroll = 0;
  auto draw = [&] {
    ui.window([&] {
      ImGui::BeginChild("##scroll", ImVec2(0, 0), false);
      // A negative value leaves the scroll position alone; otherwise it is requested again in
      // every frame.
      if (scroll_to >= 0) ImGui::SetScrollY(scroll_to);
      library_list(app, rows, counts, actions);
      max_scroll = ImGui::GetScrollMaxY();
      ImGui::EndChild();
    });
  };
  auto drawn_names = [&] {
    std::vector<std::string> names;
    for (const RecordedItem& i : ui.items())
      if (i.label.starts_with("Rom ")) names.push_back(i.label);
    return names;
  };
  ui.frame(draw);
  auto names = drawn_names();
  ASSERT_FALSE(names.empty());
  // Rows are more than 40 points high, so fewer than 15 fill the 600 points of the window. The
  // limit leaves room for some extra rows at the edges but not for drawing the whole list.
  EXPECT_LT(names.size(), 30u);
  EXPECT_EQ(names.front(), "Rom 00000000");

  // The scroll area stands for all rows: at its end the last ROM is in view.
  scroll_to = 1e9f;
  // ImGui applies a requested scroll position in the following frame, so the first frame asks for
  // it and the second draws the rows there.
  ui.frame(draw);
  ui.frame(draw);
  // Entries outside the view still have to take up their height, here over 40 points each and more
  // than 800000 in total, or the scroll bar could not reach them.
  EXPECT_GT(max_scroll, 20000.0f * 40.0f);
  names = drawn_names();
  ASSERT_FALSE(names.empty());
  EXPECT_LT(names.size(), 30u);
  EXPECT_EQ(names.back(), "Rom 00004E1F");

  // Half way down: the rows around the middle, and a click there selects the row under it.
  scroll_to = max_scroll / 2;
  ui.frame(draw);
  ui.frame(draw);
  names = drawn_names();
  ASSERT_FALSE(names.empty());
  const RecordedItem* middle = ui.find(names[names.size() / 2]);
  ASSERT_NE(middle, nullptr);
  // Copied before the click, which draws new frames and records the items anew.
  const std::string name = middle->label;
  scroll_to = -1;  // stay
  ui.click_at(centre(*middle), draw);
  // Turns the name back into the id: "Rom 0000270F" gives 0x270F = 9999, plus one is 10000.
  const uint64_t want = std::stoull(name.substr(4), nullptr, 16) + 1;
  EXPECT_EQ(actions, ActionList{Action::SelectRom{want}});
  // Half of the scroll range has to land near the middle ROM; a wrong height for the skipped rows
  // would shift it much further.
  EXPECT_NEAR(static_cast<double>(want), 10000.0, 100.0);
}

}  // namespace
}  // namespace orvel
