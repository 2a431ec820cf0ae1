#include "core/dat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "core/fileio.h"
#include "core/text.h"
#include "core/unicode.h"

namespace orvel {
namespace {

// The whole index as an ordered map of key text -> name, for comparing in one assertion.
std::map<std::string, std::string> entries(const DatIndex& index) {
  std::map<std::string, std::string> out;
  index.for_each([&](uint32_t crc, std::string_view name) { out[crc_hex(crc)] = name; });
  return out;
}

using Entries = std::map<std::string, std::string>;

}  // namespace

TEST(DatIndex, FirstNameStaysAndKeyTextsLookUp) {
  DatIndex a;
  EXPECT_TRUE(a.insert(0x1A2B3C4D, "Foo"));
  EXPECT_FALSE(a.insert(0x1A2B3C4D, "Bar"));
  EXPECT_TRUE(a.insert(0x0000ABCD, "Foo"));
  EXPECT_EQ(a.find("1A2B3C4D"), "Foo");
  EXPECT_EQ(a.find("1a2b3c4d"), "Foo");
  EXPECT_EQ(a.find("0000abcd"), "Foo");
  for (const char* miss : {"ABCD", "01A2B3C4D", " 1A2B3C4D", "1A2B3C4G", "", "1A2B3C4E"})
    EXPECT_EQ(a.find(std::string_view(miss)), std::nullopt) << miss;

  DatIndex b;
  b.insert(0x0000ABCD, "Other");
  b.insert(0x00000001, "One");
  a.merge(b);
  EXPECT_EQ(entries(a), (Entries{{"1A2B3C4D", "Foo"}, {"0000ABCD", "Foo"}, {"00000001", "One"}}));

  // Enough keys to grow the table several times; all stay findable.
  DatIndex big;
  for (uint32_t i = 0; i < 5000; ++i) big.insert(i * 7919u, std::to_string(i));
  EXPECT_EQ(big.size(), 5000u);
  EXPECT_EQ(big.find(4999u * 7919u), "4999");
  EXPECT_EQ(big.find(3u), std::nullopt);
}

// CRCs made against a fixed multiplicative slot hash: k << 18 times the inverse of its
// multiplier, so that under it every key would land in slot 0 of every table up to 2^18 slots
// and each insertion and lookup would walk the whole run. The index must spread them.
TEST(DatIndex, CrcsChosenToCollideStillProbeShortRuns) {
  const uint32_t mul = 0x9E3779B1u;
  uint32_t inv = mul;
  for (int i = 0; i < 5; ++i) inv *= 2 - mul * inv;  // Newton's step doubles the correct bits
  ASSERT_EQ(inv * mul, 1u);
  auto flood = [&](uint32_t k) { return inv * (k << 18); };

  DatIndex index;
  EXPECT_EQ(index.probe_length(flood(1)), 0u);
  const uint32_t stored = 12288;
  for (uint32_t k = 0; k < stored; ++k) ASSERT_TRUE(index.insert(flood(k), std::to_string(k)));
  size_t longest = 0;
  for (uint32_t k = 0; k < 16384; ++k) {  // the stored keys and 4096 absent ones
    longest = std::max(longest, index.probe_length(flood(k)));
    ASSERT_EQ(index.find(flood(k)).has_value(), k < stored) << k;
  }
  EXPECT_LE(longest, 64u);
  EXPECT_EQ(index.find(flood(4321)), "4321");
}

TEST(DatHelpers, NormalizeCrcText) {
  struct Case {
    const char* in;
    std::optional<std::string> want;
  } cases[] = {
      {"1a2b3c4d", "1A2B3C4D"},
      {" 0x1a2b3c4d\t", "1A2B3C4D"},
      {"12ab", "000012AB"},
      {"0X12AB", "000012AB"},
      {"0x0x0X0Xab", "000000AB"},
      {"0X0xab", std::nullopt},
      {"123456789", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"12 34", std::nullopt},
      {"g", std::nullopt},
      {"\xE2\x80\x83"
       "ff",
       "000000FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_crc_text(c.in), c.want) << c.in;
}

TEST(DatHelpers, EntitiesAttributesMarkersTokens) {
  EXPECT_EQ(decode_xml_entities("Foo &amp; Bar"), "Foo & Bar");
  EXPECT_EQ(decode_xml_entities("&lt;&gt;&quot;&apos;"), "<>\"'");
  EXPECT_EQ(decode_xml_entities("&amp;lt;"), "&lt;");  // one pass: no second decoding
  EXPECT_EQ(decode_xml_entities("&#65; & &amp"), "&#65; & &amp");

  struct Attr {
    const char* tag;
    const char* name;
    std::optional<std::string> want;
  } attrs[] = {
      {R"(<rom name="a" crc="12ab"/>)", "crc", "12ab"},
      {R"(<rom crc = '12ab'>)", "crc", "12ab"},
      {R"(<rom filename="x" name="y">)", "name", "y"},  // filename does not count
      {R"(<rom name_x="x" name="y">)", "name", "y"},
      {R"(name="at start">)", "name", "at start"},
      {R"(<rom CRC="12ab">)", "crc", std::nullopt},  // case-sensitive
      {R"(<rom name name="y">)", "name", "y"},       // no '=' after the first occurrence
      {R"(<rom name=y name="z">)", "name", "z"},     // no quote after the first
      {R"(<rom name="a' name='b'>)", "name", "b"},   // the first double quote never closes
      {"<rom name=   ", "name", std::nullopt},       // only white space after '=' ends it
      {R"(<rom name="">)", "name", ""},
      {R"(<rom>)", "name", std::nullopt},
  };
  for (const Attr& a : attrs) EXPECT_EQ(xml_attribute(a.tag, a.name), a.want) << a.tag;

  EXPECT_EQ(text_between_markers("x<h>in</h><h>2</h>", "<h>", "</h>"), "in");
  EXPECT_EQ(text_between_markers("</h><h>", "<h>", "</h>"), std::nullopt);
  EXPECT_EQ(text_between_markers("<h>", "<h>", "</h>"), std::nullopt);

  struct Tok {
    const char* in;
    const char* want;
  } toks[] = {
      {R"(  "Foo Bar" rest)", "Foo Bar"},
      {R"("" x)", ""},
      {R"("open quote)", "open quote"},
      {"  1A2B3C4D )", "1A2B3C4D"},
      {"1A2B)", "1A2B)"},
      {"   ", ""},
      {"a\xC2\xA0"
       "b",
       "a"},  // NO-BREAK SPACE is white space
  };
  for (const Tok& t : toks) EXPECT_EQ(dat_token(t.in), t.want) << t.in;

  EXPECT_EQ(dat_line_value(R"(rom ( name "x.bin" crc 1234 ))", "crc"), "1234");
  EXPECT_EQ(dat_line_value(R"(crc 1234)", "crc"), "1234");
  EXPECT_EQ(dat_line_value(R"(rom ( filename "x" ))", "name"), std::nullopt);
  EXPECT_EQ(dat_line_value(R"(rom ( filename "x" name "y" ))", "name"), "y");
}

TEST(ParseDat, XmlRules) {
  const char* xml = R"(

<?xml version="1.0"?>
<datafile>
  <header><name>  Test &amp; Co  </name></header>
  <rom name="Loose &lt;1&gt;" crc="00000001"/>
  <rom crc="00000002"/>
  <game name="Foo &amp; Bar"><description>x</description>
    <rom name="a.bin" size="1" crc="0x1a2b3c4d"/>
    <rom name="b.bin" crc="12ab"/>
    <rom name="c.bin" crc="123456789"/>
    <rom name="d.bin" crc=""/>
  </game>
  <game name="Second">
    <rom name="e.bin" crc="0X12AB"/>
    <rom name="f.bin" CRC="0000000F"/>
  </game>
  <MACHINE name="Arcade"><Rom crc="AAAA0001"/></MACHINE>
  <game><rom name="nameless game" crc="AAAA0002"/></game>
</datafile>)";
  auto r = parse_dat(xml, "fallback");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->name, "Test & Co");
  EXPECT_EQ(entries(r->index), (Entries{
                                   {"00000001", "Loose <1>"},
                                   {"00000002", ""},
                                   {"1A2B3C4D", "Foo & Bar"},
                                   {"000012AB", "Foo & Bar"},
                                   {"AAAA0001", "Arcade"},
                                   // the game tag without a name sets the empty name, so the
                                   // ROM's own name applies
                                   {"AAAA0002", "nameless game"},
                               }));
}

TEST(ParseDat, XmlNameFallbackAndDetection) {
  // No name element, an empty one, and a blank one: the fallback name.
  for (const char* header : {"<header></header>", "<header><name></name></header>",
                             "<header><name> \t</name></header>", ""}) {
    std::string xml =
        std::string("<datafile>") + header + R"(<game name="G"><rom crc="1"/></game>)";
    auto r = parse_dat(xml, "stem");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->name, "stem") << header;
  }
  // "<datafile" anywhere makes it XML even after other text.
  auto r = parse_dat(R"(junk first <datafile><game name="G"><rom crc="1"/></game>)", "f");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->index.find(1u), "G");
}

TEST(ParseDat, ClrmameproRules) {
  const char* dat =
      "clrmamepro (\r\n"
      "\tname \"Test Set\"\r\n"
      "\tdescription \"whatever\"\r\n"
      ")\r\n"
      "\r\n"
      "game (\r\n"
      "\tname \"Foo\"\r\n"
      "\trom ( name \"Foo.bin\" size 16 crc 1A2B3C4D md5 00 )\r\n"
      ")\r\n"
      "game (\n"
      "\tname \"Tight\"\n"
      "\trom ( name \"t.bin\" size 1 crc 00000011)\n"  // the token takes the parenthesis
      "\trom ( filename \"x\" crc 22 )\n"
      ")\n"
      "game ( filename \"Wrong\" name \"Right\" rom ( crc 66 ) )\n"
      "game ( name \"One Line\" rom ( name \"o.bin\" crc 33 ) )\n"
      "game (\n"
      "\trom ( name \"no game name\" crc 44 )\n"
      ")\n"
      "game ( name \"Dup\" rom ( crc 1a2b3c4d ) )\n"
      "crc 55 rom ( )";  // a key at the line's start counts; no final line feed
  auto r = parse_dat(dat, "fallback");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->name, "Test Set");
  EXPECT_EQ(entries(r->index), (Entries{
                                   {"1A2B3C4D", "Foo"},
                                   {"00000022", "Tight"},
                                   {"00000033", "One Line"},
                                   {"00000044", ""},
                                   {"00000055", "Dup"},
                                   {"00000066", "Right"},
                               }));
  // A block without a name line, and no clrmamepro block: the fallback name.
  auto f = parse_dat("game (\n rom ( crc 1 )\n)", "stem");
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->name, "stem");
}

TEST(ParseDat, NoChecksumsInBothLanguages) {
  for (const char* text : {"", "   \n", "hello world", "<datafile><game name=\"x\"/></datafile>",
                           "game ( name \"x\" )\n"}) {
    lang_english = false;
    auto de = parse_dat(text, "x");
    ASSERT_FALSE(de.has_value());
    EXPECT_EQ(de.error(), "Keine Prüfsummen in der DAT-Datei gefunden.");
    lang_english = true;
    auto en = parse_dat(text, "x");
    ASSERT_FALSE(en.has_value());
    EXPECT_EQ(en.error(), "No checksums found in the DAT file.");
  }
  lang_english = false;
}

TEST(ParseDat, BadInputGivesErrorOrPartialIndex) {
  // Cut in the middle of a tag: the entries before it stay.
  auto cut = parse_dat(R"(<datafile><game name="A"><rom crc="1"/><rom crc="2)", "x");
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(entries(cut->index), (Entries{{"00000001", "A"}}));

  // Binary garbage, also with NUL bytes.
  std::string garbage;
  uint32_t s = 12345;
  for (int i = 0; i < 1 << 16; ++i) {
    s = s * 1103515245u + 12345u;
    garbage += static_cast<char>(s >> 24);
  }
  (void)parse_dat(garbage, "x");  // not even valid UTF-8
  std::string xml_garbage = "<datafile>" + garbage + std::string("\0><rom crc=\"7\">", 15);
  auto g = parse_dat(utf8_lossy(xml_garbage), "x");
  ASSERT_TRUE(g.has_value());  // the well-formed tag after the garbage is found
  EXPECT_EQ(g->index.find(7u), "");

  // 50 MB lines and tags that never close a quote or a tag: linear, no entries. The patterns
  // that would be quadratic in a naive scanner need only a few megabytes to show it.
  const size_t big = 50u << 20;
  const size_t several = 4u << 20;
  std::string run(big, 'a');
  EXPECT_FALSE(parse_dat("<rom crc=\"" + run + ">", "x").has_value());
  EXPECT_FALSE(parse_dat("<rom crc=\"" + run, "x").has_value());
  EXPECT_FALSE(parse_dat("rom ( crc \"" + run, "x").has_value());
  std::string names = "<rom ";
  while (names.size() < several) names += "crc= crc crc=x ";
  names += ">";
  EXPECT_FALSE(parse_dat(names, "x").has_value());
  std::string crcs = "game ( ";
  while (crcs.size() < several) crcs += "xcrc rom ";
  EXPECT_FALSE(parse_dat(crcs, "x").has_value());
  std::string tags;
  while (tags.size() < several) tags += "<a><game><rom>";
  EXPECT_FALSE(parse_dat(tags, "x").has_value());

  // One huge valid line still gives its entry.
  auto one = parse_dat("game ( name \"" + run + "\" rom ( crc 9 ) )", "x");
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->index.find(9u)->size(), big);
}

TEST(ParseDat, RealDats) {
  struct Case {
    const char* file;
    const char* name;
    size_t count;
    const char* crc;
    const char* game;
  } cases[] = {
      {"MAME 2000 XML.dat", "MAME", 22822, "8E68533E", "005"},
      // 0F9D8527 is listed for "1941" and later for its clone "1941j": the first stays.
      {"MAME 2000 XML.dat", "MAME", 22822, "0F9D8527", "1941"},
      {"Nintendo - Game Boy.dat", "Nintendo - Game Boy", 2254, "9A024415",
       "10-Pin Bowling (USA) (Proto)"},
      {"Nintendo - Nintendo 64.dat", "Nintendo - Nintendo 64", 1435, "26360987",
       "007 - The World Is Not Enough (USA)"},
      {"Nintendo - Super Nintendo Entertainment System.dat",
       "Nintendo - Super Nintendo Entertainment System", 4268, "05FBB855",
       "'96 Zenkoku Koukou Soccer Senshuken (Japan)"},
      {"Sega - Mega Drive - Genesis.dat", "Sega - Mega Drive - Genesis", 3365, "AEB4B262",
       "007 Shitou - The Duel (Japan) (En)"},
      // 13592 ROM lines, 10270 distinct CRCs: repeats add nothing.
      {"Sony - PlayStation.dat", "Sony - PlayStation", 10270, "88ABF552",
       "0 kara no Mahjong - Mahjong Youchien Tamago-gumi (Japan)"},
      {"Sony - PlayStation.dat", "Sony - PlayStation", 10270, "8A848A91",
       "Defi au Tetris Magique (France)"},
  };
  for (const Case& c : cases) {
    auto bytes = read_file(std::string(ORVEL_SOURCE_DIR "/../shared/testdata/dat/") + c.file);
    ASSERT_TRUE(bytes.has_value()) << c.file;
    auto r = parse_dat(utf8_lossy(std::span<const uint8_t>(*bytes)), "fallback");
    ASSERT_TRUE(r.has_value()) << c.file;
    EXPECT_EQ(r->name, c.name);
    EXPECT_EQ(r->index.size(), c.count) << c.file;
    EXPECT_EQ(r->index.find(std::string_view(c.crc)), c.game) << c.file;
  }
}

}  // namespace orvel
