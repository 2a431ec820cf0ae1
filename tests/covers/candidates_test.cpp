#include "covers/candidates.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

using List = std::vector<std::string>;

TEST(CoverCandidates, PushUniqueTrimsAndSkips) {
  List l;
  push_unique_candidate(l, "  A  ");
  push_unique_candidate(l, "A");
  push_unique_candidate(l, "a");
  push_unique_candidate(l, " \t ");
  EXPECT_EQ(l, (List{"A", "a"}));
}

TEST(CoverCandidates, RegionTagsByTheFirstMatchingWord) {
  const std::pair<const char*, const char*> cases[] = {
      {"USA", "(USA)"},
      {"Kanada", "(USA)"},
      {"USA, Europa", "(USA)"},
      {"Europa", "(Europe)"},
      {"Australien", "(Europe)"},
      {"Japan", "(Japan)"},
      {"Deutschland", "(Germany)"},
      {"", "(USA)"},
      {"Unbekannt", "(USA)"},
  };
  for (auto [region, first] : cases) EXPECT_EQ(region_tags(region).front(), first) << region;
  EXPECT_EQ(region_tags("").size(), 4u);
  EXPECT_EQ(region_tags("")[2], "(Japan)");  // the list for no known region
  EXPECT_EQ(region_tags("Japan").size(), 3u);
}

TEST(CoverCandidates, NamesAndRegions) {
  struct Case {
    const char* name;
    const char* region;
    List want;  // a prefix of the candidates, or all of them with `all`
    bool all = false;
  };
  const Case cases[] = {
      {"Super Mario World (USA)",
       "USA",
       {"Super Mario World (USA)", "Super Mario World (USA) (USA)",
        "Super Mario World (USA) (USA, Europe)", "Super Mario World (USA) (World)",
        "Super Mario World (USA) (USA) (En)", "Super Mario World (USA, Europe)",
        "Super Mario World (World)", "Super Mario World (USA) (En)", "Super Mario World"},
       true},
      {"Zelda: A Link",
       "Japan",
       {"Zelda_ A Link (Japan)", "Zelda_ A Link (Japan, USA)", "Zelda_ A Link (World)",
        "Zelda_ A Link"},
       true},
      // Double blanks collapse, tabs stay; B0 and B1 are the same here.
      {"  Mega  \tMan   X  ", "", {"Mega \tMan X (USA)"}},
      // Only bracketed parts: B1 is empty, only B0 forms are tried.
      {"[BIOS]",
       "Europa",
       {"[BIOS] (Europe)", "[BIOS] (USA, Europe)", "[BIOS] (World)", "[BIOS] (Europe) (En)",
        "[BIOS]"},
       true},
      // A closing bracket without an opening one is dropped.
      {"Name) x",
       "",
       {"Name) x (USA)", "Name) x (Europe)", "Name) x (Japan)", "Name) x (World)", "Name) x",
        "Name x (USA)"}},
  };
  for (const Case& c : cases) {
    const List got = cover_candidates(c.name, c.region);
    if (c.all) {
      EXPECT_EQ(got, c.want) << c.name;
    } else {
      ASSERT_GE(got.size(), c.want.size()) << c.name;
      EXPECT_EQ(List(got.begin(), got.begin() + static_cast<long>(c.want.size())), c.want)
          << c.name;
    }
  }
}

TEST(CoverCandidates, ExtraBasesUpToTwentyCandidates) {
  // Four bases: B0, B1, the part before " - " and the "&" form ('&' itself cannot be in a
  // file name, so no " & " is left to turn into " and ").
  const List got = cover_candidates("Tom and Jerry - Fists (Rev 1)", "");
  ASSERT_EQ(got.size(), 20u);
  EXPECT_EQ(got[0], "Tom and Jerry - Fists (Rev 1)");
  EXPECT_EQ(got[4], "Tom and Jerry - Fists (Rev 1) (World)");
  EXPECT_EQ(got[5], "Tom and Jerry - Fists (USA)");
  EXPECT_EQ(got[9], "Tom and Jerry - Fists");
  EXPECT_EQ(got[10], "Tom and Jerry (USA)");
  EXPECT_EQ(got[14], "Tom and Jerry");
  EXPECT_EQ(got[15], "Tom & Jerry - Fists (USA)");
  EXPECT_EQ(got[19], "Tom & Jerry - Fists");

  EXPECT_EQ(cover_candidates("Ren & Stimpy", "").front(), "Ren _ Stimpy (USA)");
}

}  // namespace
}  // namespace orvel
