/*
 * Checks the functions that filter, score, sort and group a ROM library into list rows, and the
 * cache that stands in front of them. The usual path is to fill a local App, let filter_roms turn
 * it into hits of id and score, and hand those to build_list_entries, view_order or list_counts.
 * Expected results are written out by hand for small libraries; for random ones they are rebuilt
 * from the comparators or from the uncached functions. The shown language is a global, so the
 * tests that set it hold a LangGuard, which puts the old value back.
 */
#include "app/views/list_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "app/app.h"
#include "core/text.h"

namespace orvel {
namespace {

// The member initialiser reads lang_english before the constructor body overwrites it, so saved
// holds the earlier language. The destructor also runs when an ASSERT leaves the test early, which
// keeps a failed test from changing the language of later ones.
struct LangGuard {
  bool saved = lang_english;
  explicit LangGuard(bool english) { lang_english = english; }
  ~LangGuard() { lang_english = saved; }
};

// Tests that never set app.system rely on Snes being both this default and the system a new App
// shows.
Rom rom(uint64_t id, std::string name, System sys = System::Snes) {
  Rom r;
  r.id = id;
  r.system = sys;
  r.name = std::move(name);
  return r;
}

std::vector<uint64_t> hit_ids(const std::vector<RomHit>& hits) {
  std::vector<uint64_t> ids;
  for (const RomHit& h : hits) ids.push_back(h.id);
  return ids;
}

// Leaves the headers out, so a grouped list can be compared with a flat order of ids. ROMs of a
// collapsed group have no row and are missing here too.
std::vector<uint64_t> row_ids(const std::vector<ListEntry>& rows) {
  std::vector<uint64_t> ids;
  for (const ListEntry& e : rows)
    if (!e.header) ids.push_back(e.id);
  return ids;
}

// "T:title:count" for headers (with "+" when collapsed), the id for ROM rows.
std::vector<std::string> shape(const std::vector<ListEntry>& rows) {
  std::vector<std::string> out;
  for (const ListEntry& e : rows)
    out.push_back(e.header
                      ? "T:" + e.title + ":" + std::to_string(e.count) + (e.collapsed ? "+" : "")
                      : std::to_string(e.id));
  return out;
}

TEST(FilterRoms, SystemFavouriteAndTagTests) {
  App app;
  Rom a = rom(1, "Alpha");
  a.tags = {"rpg", "Koop"};
  a.favorite = true;
  Rom b = rom(2, "Beta");
  b.tags = {"RPG"};
  Rom c = rom(3, "Gamma");
  // Has a matching tag but belongs to another system, so it must stay out of every result below.
  Rom d = rom(4, "Delta", System::Nes);
  d.tags = {"rpg"};
  Rom e = rom(5, "Epsilon");
  e.tags = {"ä"};
  app.db.roms = {a, b, c, d, e};
  app.system = System::Snes;

  struct Case {
    const char* what;
    bool favorites_only;
    std::vector<std::string> tags;
    std::vector<uint64_t> want;
  };
  // All conditions must hold at once. With the filters "rpg" and "koop", ROM 1 passes through
  // "rpg" and "Koop", while ROM 2 has "RPG" alone and drops out.
  const Case cases[] = {
      {"no filter keeps the system's ROMs in library order", false, {}, {1, 2, 3, 5}},
      {"favourites only", true, {}, {1}},
      {"a tag filter folds ASCII case", false, {"RPG"}, {1, 2}},
      {"two tag filters need both tags", false, {"rpg", "koop"}, {1}},
      {"non-ASCII letters do not fold", false, {"Ä"}, {}},
      {"exact non-ASCII tag", false, {"ä"}, {5}},
      {"favourite and tag together", true, {"rpg"}, {1}},
  };
  // The cases share one App, so each sets both filters; otherwise the setting of the case before
  // would carry over.
  for (const Case& k : cases) {
    app.favorites_only = k.favorites_only;
    app.tag_filters = k.tags;
    EXPECT_EQ(hit_ids(filter_roms(app)), k.want) << k.what;
  }
}

// The texts are name, region, internal title and CRC. A match scores 1000 minus the byte where it
// starts: "pilot" begins at byte 6 in "Space Pilot Deluxe" and in "SPACE PILOT", hence 994 for
// both ROMs. A query of blanks or punctuation alone keeps every ROM of the system with score 0.
TEST(FilterRoms, QueryScoresTheBestOfFourTexts) {
  App app;
  Rom a = rom(1, "Space Pilot Deluxe");
  a.region = "USA";
  a.crc32 = "1A2B3C4D";
  Rom b = rom(2, "Other Game");
  b.region = "Japan";
  b.internal_title = "SPACE PILOT";
  b.crc32 = "DEADBEEF";
  app.db.roms = {a, b};

  struct Case {
    const char* query;
    std::vector<RomHit> want;
  };
  const Case cases[] = {
      {"", {{1, 0}, {2, 0}}},          {"   ", {{1, 0}, {2, 0}}},
      {"--!", {{1, 0}, {2, 0}}},       {"usa", {{1, 1000}}},  // through the region only
      {"deadbeef", {{2, 1000}}},                              // through the CRC text
      {"pilot", {{1, 994}, {2, 994}}},                        // name and internal title alike
      {"nothing like it", {}},
  };
  for (const Case& k : cases) {
    app.search_query = k.query;
    EXPECT_EQ(filter_roms(app), k.want) << k.query;
  }
}

// pos is the caller's cursor into app.db.roms and is moved by the call. The first call returns
// index 0, the second passes over the Gb ROM at index 1 and returns index 2, which leaves pos at
// 3, the library size. From there the result is empty.
TEST(FilterRoms, StepFunctionWalksTheLibrary) {
  App app;
  app.db.roms = {rom(1, "a"), rom(2, "b", System::Gb), rom(3, "c")};
  FuzzyQuery q("");
  size_t pos = 0;
  auto h = next_rom_hit(app, q, pos);
  // ASSERT rather than EXPECT, because the next line dereferences the result.
  ASSERT_TRUE(h);
  EXPECT_EQ(h->id, 1u);
  h = next_rom_hit(app, q, pos);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->id, 3u);
  EXPECT_EQ(pos, 3u);
  EXPECT_FALSE(next_rom_hit(app, q, pos));
}

// The comparators take ids and look the names up in the library. Equal keys must give false in
// both directions, as for ROMs 1 and 4, because std::stable_sort needs a strict ordering.
TEST(Comparisons, NameKeysAreLowerCasedBytes) {
  App app;
  app.db.roms = {rom(1, "Abc"),   rom(2, "ab"),    rom(3, "abd"),   rom(4, "abc"),
                 rom(5, "Äpfel"), rom(6, "zebra"), rom(7, "ÉCLAIR")};
  struct Case {
    uint64_t a, b;
    bool less;
  };
  const Case cases[] = {
      {2, 1, true},   // ab before Abc: a prefix first
      {1, 2, false},  //
      {4, 3, true},   // abc before abd
      {1, 4, false},  // Abc and abc are equal keys
      {4, 1, false},  //
      {6, 5, true},   // ä sorts after every ASCII letter
      {5, 7, true},   // ä (C3 A4) before é (C3 A9): full lower-casing of É
      {99, 2, true},  // a missing id is the empty text
      {2, 99, false},
  };
  for (const Case& k : cases) EXPECT_EQ(cmp_by_name(app, k.a, k.b), k.less) << k.a << " < " << k.b;
  // The variant that takes the ROM vector itself must agree with the first case above.
  EXPECT_EQ(cmp_by_name_in(app.db.roms, 2, 1), true);
}

TEST(Comparisons, ScoreRegionAndGroupTitle) {
  App app;
  Rom a = rom(1, "b game");
  a.region = "Europa";
  Rom b = rom(2, "a game");
  b.region = "Europa";
  Rom c = rom(3, "c game");
  c.region = "Eu";
  app.db.roms = {a, b, c};
  // ROMs 1 and 3 share a score, so only their names can decide between them.
  ScoreMap scores{{1, 900}, {2, 700}, {3, 900}};

  EXPECT_TRUE(cmp_by_score(true, scores, app, 1, 2));    // higher score first
  // By name "a game" (2) comes before "b game" (1), so the higher score of ROM 1 must have no
  // effect.
  EXPECT_FALSE(cmp_by_score(false, scores, app, 1, 2));  // not searching: name only
  EXPECT_TRUE(cmp_by_score(true, scores, app, 1, 3));    // tie: name
  EXPECT_TRUE(cmp_by_region(app, 3, 2));                 // "Eu" is a prefix of "Europa"
  EXPECT_TRUE(cmp_by_region(app, 2, 1));                 // same region: name
  EXPECT_TRUE(cmp_by_region(app, 99, 3));                // missing id: ("", "")

  GroupMap g;
  g.groups = {{"zelda", "Zelda", {}}, {"äpfel", "Äpfel", {}}, {"apfel", "apfel", {}}};
  // Each index value is a position in groups, so the two lists must be changed together.
  g.index = {{"zelda", 0}, {"äpfel", 1}, {"apfel", 2}};
  // Compared as raw bytes, "Zelda" would come before "apfel", since Z is 0x5A and a is 0x61. The
  // test thus fails if upper and lower case are not brought together first.
  EXPECT_TRUE(cmp_group_titles(g, "apfel", "zelda"));
  EXPECT_TRUE(cmp_group_titles(g, "zelda", "äpfel"));
  EXPECT_FALSE(cmp_group_titles(g, "äpfel", "zelda"));
}

TEST(ListEntries, AToZWithAndWithoutSearch) {
  App app;
  app.db.roms = {rom(1, "Apple"),  rom(2, "apple"),       rom(3, "Äpfel"),
                 rom(4, "banana"), rom(5, "Pilot Wings"), rom(6, "A Pilot Story")};
  app.list_sort = ListSort::AToZ;

  struct Case {
    const char* query;
    std::vector<uint64_t> want;
  };
  // For the query "p", Äpfel has to score 999 although Ä takes two bytes in UTF-8: at 998 it would
  // tie with A Pilot Story and fall behind it by name.
  const Case cases[] = {
      // Alphabetical; Apple and apple keep library order; Äpfel after every ASCII name.
      {"", {6, 1, 2, 4, 5, 3}},
      {"  ", {6, 1, 2, 4, 5, 3}},
      // Punctuation counts as searching, but every score is 0: still alphabetical.
      {"?!", {6, 1, 2, 4, 5, 3}},
      // "pilot" at byte 0 (1000) before byte 2 (998), though its name sorts later.
      {"pilot", {5, 6}},
      // Pilot Wings scores 1000, the three names with p at byte 1 tie at 999 and fall back to
      // the name, A Pilot Story scores 998.
      {"p", {5, 1, 2, 3, 6}},
  };
  for (const Case& k : cases) {
    app.search_query = k.query;
    auto hits = filter_roms(app);
    auto rows = build_list_entries(app, hits);
    EXPECT_EQ(row_ids(rows), k.want) << "query '" << k.query << "'";
    // row_ids drops headers, so only the equal sizes show that there were none.
    EXPECT_EQ(rows.size(), k.want.size()) << "A-Z holds no headers";
  }
}

TEST(ListEntries, GameGroupsFoldAsciiCaseAndOrderByRegion) {
  App app;
  Rom z1 = rom(1, "Zelda (Europe)");
  z1.group = "Zelda";
  z1.region = "Japan";
  Rom z2 = rom(2, "zelda jp");
  // The blanks around the name must be trimmed for this ROM to join the group of ROM 1.
  z2.group = "  zelda ";
  z2.region = "Europa";
  // Without a group of its own, the ROM is grouped under its name with the bracketed parts
  // removed, giving the title "Metroid".
  Rom m = rom(3, "Metroid (USA) [!]");
  m.region = "USA";
  Rom z3 = rom(4, "Another Zelda");
  z3.group = "ZELDA";
  z3.region = "Europa";
  app.db.roms = {z1, z2, m, z3};
  app.list_sort = ListSort::Game;

  auto rows = build_list_entries(app, filter_roms(app));
  // One Zelda group titled as its first ROM in library order; inside: Europa before Japan,
  // then by name.
  EXPECT_EQ(shape(rows),
            (std::vector<std::string>{"T:Metroid:1", "3", "T:Zelda:3", "4", "2", "1"}));
  // Rows 0 and 1 are the Metroid header and its ROM, so row 2 is the Zelda header. The key is the
  // folded text, while the title keeps its spelling.
  EXPECT_EQ(rows[2].key, "zelda");

  // toggled_groups holds group keys, not titles. The collapsed header stays and still counts its
  // three ROMs, but their rows disappear.
  app.toggled_groups.insert("zelda");
  rows = build_list_entries(app, filter_roms(app));
  EXPECT_EQ(shape(rows), (std::vector<std::string>{"T:Metroid:1", "3", "T:Zelda:3+"}));
  ListCounts c = list_counts(app, rows);
  // rom_rows counts the ROM rows left in the list, here just Metroid, whereas system_roms ignores
  // collapsing.
  EXPECT_EQ(c.rom_rows, 1u);
  EXPECT_EQ(c.system_roms, 4u);
  EXPECT_FALSE(c.library_empty);
}

TEST(ListEntries, RegionGroupsFollowTheShownLanguage) {
  App app;
  // The names run against the expected order: by name alone ROM 2 would come before ROM 1, so the
  // result shows that the stored region text is compared first.
  Rom a = rom(1, "b");
  a.region = "Europa";
  Rom b = rom(2, "a");
  b.region = "europa";
  Rom c = rom(3, "c");
  c.region = "Deutschland";
  Rom d = rom(4, "d");
  d.region = "Japan";
  app.db.roms = {a, b, c, d};
  app.list_sort = ListSort::Region;
  // Inside the europa group the stored texts differ: "Europa" < "europa" byte-wise.
  struct Case {
    bool english;
    std::vector<std::string> want;
  };
  // Groups are sorted by the title on screen. Deutschland comes first in German, but as Germany it
  // moves behind Europe.
  const Case cases[] = {
      {false, {"T:Deutschland:1", "3", "T:Europa:2", "1", "2", "T:Japan:1", "4"}},
      {true, {"T:Europe:2", "1", "2", "T:Germany:1", "3", "T:Japan:1", "4"}},
  };
  for (const Case& k : cases) {
    LangGuard lang(k.english);
    auto rows = build_list_entries(app, filter_roms(app));
    EXPECT_EQ(shape(rows), k.want) << (k.english ? "English" : "German");
    // The key comes from the stored text and is the same in both languages, so a collapsed group
    // stays collapsed when the language changes. Only its row moves, from 2 in German to 0 in
    // English.
    EXPECT_EQ(rows[k.english ? 0 : 2].key, "europa");
  }
}

TEST(ViewOrder, ByNameWhateverTheListOrderOrSearch) {
  App app;
  Rom a = rom(1, "Pilot Wings");
  a.region = "Japan";
  Rom b = rom(2, "A Pilot Story");
  b.region = "Europa";
  Rom c = rom(3, "pilot");
  app.db.roms = {a, b, c};
  // Score order for "pilot" would be 3, 1, 2, because ROM 2 matches only at byte 2. The expected
  // 2, 3, 1 is plain name order in all six combinations.
  for (ListSort sort : {ListSort::AToZ, ListSort::Region, ListSort::Game})
    for (const char* q : {"", "pilot"}) {
      app.list_sort = sort;
      app.search_query = q;
      EXPECT_EQ(view_order(app, filter_roms(app)), (std::vector<uint64_t>{2, 3, 1}));
    }
}

// The orders are built with keys computed once; they must equal a stable sort with the
// comparators themselves.
TEST(ViewOrder, MatchesStableSortsWithTheComparators) {
  // A fixed seed repeats the same number sequence on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  const char* words[] = {"zelda", "Zelda", "ábc", "ABC", "abc", "Mario", "mario kart",
                         "Ärger", "",      "a",   "B",   "é",   "Ω",     "ω"};
  const char* regions[] = {"Europa", "europa", "Japan", "USA", "", "Deutschland"};
  App app;
  for (uint64_t id = 1; id <= 200; ++id) {
    // Two picks from 14 words give at most 196 names for 200 ROMs, so some names must repeat and
    // the sorts meet real ties. Ids are multiples of 3, which exposes code that mixes up an id
    // with a position.
    Rom r = rom(id * 3, std::string(words[rng() % 14]) + " " + words[rng() % 14]);
    r.region = regions[rng() % 6];
    r.crc32 = crc_hex(static_cast<uint32_t>(rng()));
    app.db.roms.push_back(r);
  }
  for (const char* q : {"", "zelda", "abc"}) {
    app.search_query = q;
    auto hits = filter_roms(app);
    std::vector<uint64_t> ids = hit_ids(hits);

    // Starts from the hits in library order, the order in which a stable sort must leave equal
    // names.
    std::vector<uint64_t> by_name = ids;
    std::stable_sort(by_name.begin(), by_name.end(),
                     [&](uint64_t a, uint64_t b) { return cmp_by_name(app, a, b); });
    EXPECT_EQ(view_order(app, hits), by_name) << q;

    ScoreMap scores;
    for (const RomHit& h : hits) scores[h.id] = h.score;
    bool searching = search_active(app);
    std::vector<uint64_t> by_score = ids;
    std::stable_sort(by_score.begin(), by_score.end(), [&](uint64_t a, uint64_t b) {
      return cmp_by_score(searching, scores, app, a, b);
    });
    app.list_sort = ListSort::AToZ;
    EXPECT_EQ(row_ids(build_list_entries(app, hits)), by_score) << q;

    app.list_sort = ListSort::Region;
    // The reference is built in two stages: first the group keys are sorted by title, then the
    // members inside each group by region text and name. One flat sort by region could not
    // reproduce this, as group order follows the displayed titles.
    GroupMap groups = build_groups(app, hits);
    std::vector<std::string> keys;
    for (const auto& g : groups.groups) keys.push_back(g.key);
    std::stable_sort(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
      return cmp_group_titles(groups, a, b);
    });
    std::vector<uint64_t> by_region;
    for (const std::string& k : keys) {
      std::vector<uint64_t> members = groups.find(k)->ids;
      std::stable_sort(members.begin(), members.end(),
                       [&](uint64_t a, uint64_t b) { return cmp_by_region(app, a, b); });
      by_region.insert(by_region.end(), members.begin(), members.end());
    }
    EXPECT_EQ(row_ids(build_list_entries(app, hits)), by_region) << q;
  }
}

// Separates a library without ROMs from one that merely has none for the current system: the
// single Gba ROM makes library_empty false while both counts stay 0 for Snes.
TEST(ListCounts, EmptyLibraryAndOtherSystems) {
  App app;
  EXPECT_TRUE(list_counts(app, {}).library_empty);
  app.db.roms = {rom(1, "x", System::Gba)};
  app.system = System::Snes;
  ListCounts c = list_counts(app, build_list_entries(app, filter_roms(app)));
  EXPECT_FALSE(c.library_empty);
  EXPECT_EQ(c.system_roms, 0u);
  EXPECT_EQ(c.rom_rows, 0u);
}

// The cache must give what the pure functions give after any change of the library or of the
// filter and order settings.
TEST(ListCache, FollowsEveryChangeOfItsInputs) {
  // Needed because one of the random steps flips the global language. It also fixes the starting
  // language, so the run does not depend on earlier tests.
  LangGuard lang(false);
  std::mt19937 rng(11);
  const char* words[] = {"zelda", "Zelda", "Mario", "kart", "Ärger", "pilot", "(USA)", "[!]"};
  const char* regions[] = {"Europa", "europa", "Japan", "USA", "Deutschland", ""};
  const char* tags[] = {"rpg", "RPG", "koop", "ä"};
  auto word = [&] { return std::string(words[rng() % 8]); };
  App app;
  for (uint64_t id = 1; id <= 60; ++id) {
    Rom r = rom(id, word() + " " + word(), rng() % 4 ? System::Snes : System::Gb);
    r.region = regions[rng() % 6];
    app.db.roms.push_back(r);
  }
  // Ids go on counting up and are not reused after an erase, so two ROMs never share one.
  uint64_t next = 61;
  // A single cache lives through all steps, so anything stale from an earlier step shows up as a
  // mismatch.
  ListCache cache;
  for (int step = 0; step < 400; ++step) {
    // The reference points into the vector. The steps that add or erase ROMs can invalidate it, so
    // nothing after the switch may use r.
    Rom& r = app.db.roms[rng() % app.db.roms.size()];
    switch (rng() % 14) {
      case 0:
        r.name = word() + " " + word();
        break;
      case 1:
        r.region = regions[rng() % 6];
        break;
      case 2:
        r.favorite = !r.favorite;
        break;
      case 3:
        r.tags = {tags[rng() % 4]};
        break;
      case 4:
        r.group = rng() % 2 ? word() : "";
        break;
      case 5:
        r.system = r.system == System::Snes ? System::Gb : System::Snes;
        break;
      case 6:
        app.search_query = rng() % 3 ? word() : "";
        break;
      case 7:
        app.list_sort = static_cast<ListSort>(rng() % 3);
        break;
      case 8:
        app.favorites_only = !app.favorites_only;
        break;
      case 9:
        app.tag_filters =
            rng() % 2 ? std::vector<std::string>{tags[rng() % 4]} : std::vector<std::string>{};
        break;
      case 10: {
        std::string key = rng() % 2 ? "zelda" : "europa";
        // erase returns 0 when the key was absent, and only then is it inserted, so this step
        // toggles the group.
        if (!app.toggled_groups.erase(key)) app.toggled_groups.insert(key);
        break;
      }
      case 11:
        app.db.roms.push_back(rom(next++, word()));
        break;
      case 12:
        if (app.db.roms.size() > 1) app.db.roms.erase(app.db.roms.begin() + rng() % 5);
        break;
      case 13:
        lang_english = !lang_english;
        break;
    }
    cache.invalidate();  // as the frame loop does after the frame's actions
    auto hits = filter_roms(app);
    // The view is read only on every third step, so it must also be right after several
    // invalidations in a row, and the list must not depend on the view having been asked for
    // first.
    if (step % 3 == 0) {
      const auto& v = cache.view(app);
      ASSERT_EQ(v.ids, view_order(app, hits)) << "step " << step;
      ASSERT_EQ(v.system_roms, system_rom_count(app)) << "step " << step;
    }
    const auto& m = cache.list(app);
    auto rows = build_list_entries(app, hits);
    // ASSERT stops at the first bad step; with the fixed seed its number is enough to replay the
    // changes that led there.
    ASSERT_EQ(m.hits, hits) << "step " << step;
    ASSERT_EQ(m.rows, rows) << "step " << step;
    ASSERT_EQ(m.counts, list_counts(app, rows)) << "step " << step;
  }
}

}  // namespace
}  // namespace orvel
