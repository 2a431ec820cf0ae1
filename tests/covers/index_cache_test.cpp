/*
 * Checks a cached list of cover names as a file name, as JSON text and as a file in a data folder.
 * The text tests send their input through parse, then compare both fields or expect a refusal. The
 * folder test writes one system's file, reads it back and then plants texts for another system, so
 * its steps build on one another.
 */
#include "covers/index_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "helpers/temp_dir.h"

namespace orvel {
namespace {

Result<IndexCache> parse(std::string_view text) {
  return parse_index_cache(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(IndexCache, FileNamesPerSystem) {
  EXPECT_EQ(index_cache_file_name(System::Snes), "cover_index_snes.json");
  EXPECT_EQ(index_cache_file_name(System::Ps1), "cover_index_ps1.json");
  EXPECT_EQ(index_cache_file_name(System::Nds), "cover_index_nds.json");
}

TEST(IndexCache, WritesCompactJsonThatReadsBack) {
  // The é is written as it is and only the quotes gain a backslash.
  IndexCache c{1700000000, {"A", "B c", "Pokémon \"Red\""}};
  EXPECT_EQ(index_cache_json(c),
            R"({"fetched_at":1700000000,"names":["A","B c","Pokémon \"Red\""]})");
  auto back = parse(index_cache_json(c));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, c);
}

TEST(IndexCache, AcceptedForms) {
  struct Case {
    const char* text;
    uint64_t time;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {R"([1700000000,["A"]])", 1700000000, {"A"}},
      {R"({"names":["A","B"],"fetched_at":5})", 5, {"A", "B"}},
      {R"({"fetched_at":1,"x":{"y":[1,2]},"names":["A"]})", 1, {"A"}},
      {" \t\r\n{ \"fetched_at\" : 0 , \"names\" : [ ] } \n", 0, {}},
      // Names no listing would give (longer than a file name, control characters) are left
      // out of a cache written before they were.
      {R"([1,["A\tB","C\u0000","D\u001f","E\u007f","F\\G"]])", 1, {"F\\G"}},
  };
  {
    // The length limit is tried from both sides: 256 bytes are dropped, 255 are kept, and the text
    // as a whole is still accepted.
    const std::string long_names = "[1,[\"" + std::string(256, 'x') + "\",\"" +
                                   std::string(255, 'y') + "\"]]";
    auto r = parse(long_names);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->names, std::vector<std::string>{std::string(255, 'y')});
  }
  for (const Case& c : cases) {
    auto r = parse(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error();
    EXPECT_EQ(r->fetched_at, c.time) << c.text;
    EXPECT_EQ(r->names, c.names) << c.text;
  }
}

TEST(IndexCache, RefusedForms) {
  // One element of the wrong type refuses the whole text, unlike an unusable name, which is only
  // left out. A repeated key is refused too, not settled by the last value.
  const char* cases[] = {
      R"({"names":["A"]})",                             // no fetched_at
      R"({"fetched_at":1})",                            // no names
      R"({"fetched_at":1,"fetched_at":2,"names":[]})",  // twice
      R"({"fetched_at":-1,"names":["A"]})",             // negative
      R"({"fetched_at":1.5,"names":["A"]})",            // not an integer
      R"({"fetched_at":1,"names":["A",2]})",            // not a string
      R"({"fetched_at":1,"names":["A"]} x)",            // text after the value
      R"([1,["A"],3])",                                 // third element
      R"([1])",                                         // too short
      R"("names")",                                     // neither object nor array
      "",
  };
  for (const char* c : cases) EXPECT_FALSE(parse(c)) << c;
}

TEST(IndexCache, ReadingNamesFromTheDataFolder) {
  test::TempDir dir("index_cache");
  EXPECT_FALSE(read_index_cache_names(dir.path(), System::Gb));  // no file
  ASSERT_TRUE(write_index_cache(dir.path(), System::Gb, {7, {"Tetris", "Zelda"}}));
  EXPECT_EQ(test::read_text(dir / "cover_index_gb.json"),
            R"({"fetched_at":7,"names":["Tetris","Zelda"]})");
  auto names = read_index_cache_names(dir.path(), System::Gb);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{"Tetris", "Zelda"}));
  // Another system has its own file; an empty list counts as none.
  EXPECT_FALSE(read_index_cache_names(dir.path(), System::Snes));
  test::write_text(dir / "cover_index_snes.json", R"({"fetched_at":1,"names":[]})");
  EXPECT_FALSE(read_index_cache_names(dir.path(), System::Snes));
  // A file that does not parse gives the same answer as a missing one: no names.
  test::write_text(dir / "cover_index_snes.json", "{broken");
  EXPECT_FALSE(read_index_cache_names(dir.path(), System::Snes));
}

}  // namespace
}  // namespace orvel
