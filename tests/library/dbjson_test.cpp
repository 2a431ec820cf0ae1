/*
 * Checks the JSON form of the library database in both directions: the exact text database_to_json
 * writes, and what parse_database accepts or refuses. The writer tests compare complete strings,
 * so a changed field order, indentation or number form fails. Round trips go from a Database built
 * in memory to text and back, comparing records, bytes or float bits. The reader tests pass
 * hand-written text through parse(), which presents a string as bytes, and look at the resulting
 * records or at the error text with its line and column. The tests share no changing state, since
 * helper functions build their inputs afresh.
 */
#include "library/dbjson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/json.h"
#include "library/store.h"

namespace orvel {
namespace {

// The span borrows the characters and owns nothing, so the string behind it has to outlive its
// use. A temporary, as in parse(database_to_json(db)), lasts long enough because it lives to the
// end of the full expression, after parse_database has returned.
std::span<const uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

Result<Database> parse(std::string_view s) { return parse_database(bytes_of(s)); }
// The fill constructor std::string(n, c) repeats a single char. This also repeats "ä", which is
// two bytes in UTF-8, and the two characters of a \t escape.
std::string repeat(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Being a raw string, this holds the file's bytes as they stand: the link has two backslashes in
// the text for one in the path. There is no newline after the closing brace, and the comparison
// would fail if the writer added one.
constexpr std::string_view SAMPLE = R"({
  "next_id": 2,
  "roms": [
    {
      "id": 1,
      "system": "Gba",
      "name": "Demo",
      "file": "",
      "link": "D:\\Spiele\\Demo.gba",
      "size": 4194304,
      "crc32": "0A1B2C3D",
      "raw_crc32": "0A1B2C3D",
      "has_copier_header": false,
      "region": "Europa",
      "internal_title": "DEMO",
      "map_mode": "",
      "checksum_ok": true,
      "cover": "",
      "cover_zoom": 1.0,
      "cover_off_x": 0.0,
      "cover_off_y": -0.25,
      "group": "",
      "notes": "",
      "hacks": [],
      "hack_sets": [
        {
          "id": 2,
          "name": "",
          "hacks": []
        }
      ],
      "active_set": 2,
      "attachments": [],
      "saves": [],
      "favorite": false,
      "tags": [
        "RPG"
      ]
    }
  ],
  "emulators": [],
  "settings": {
    "darstellung": "dunkel"
  }
})";

// Fields left unset here appear in SAMPLE with their defaults, such as cover_zoom 1.0 and favorite
// false. A new field or a changed default therefore alters the expected text. The second half
// reads SAMPLE itself, not the writer's output, so the reader is checked against fixed text.
TEST(DbJsonWrite, LinkedRomSampleIsByteExact) {
  Database db;
  db.next_id = 2;
  Rom rom;
  rom.id = 1;
  rom.system = System::Gba;
  rom.name = "Demo";
  rom.link = "D:\\Spiele\\Demo.gba";
  rom.size = 4194304;
  rom.crc32 = rom.raw_crc32 = "0A1B2C3D";
  rom.region = "Europa";
  rom.internal_title = "DEMO";
  rom.checksum_ok = true;
  rom.cover_off_y = -0.25f;
  rom.hack_sets.push_back(HackSet{2, "", {}});
  rom.active_set = 2;
  rom.tags = {"RPG"};
  db.roms.push_back(rom);
  db.settings.darstellung = "dunkel";
  EXPECT_EQ(database_to_json(db), SAMPLE);

  auto back = parse(SAMPLE);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, db);
}

TEST(DbJsonWrite, EmptyLibrary) {
  EXPECT_EQ(database_to_json(Database{}),
            "{\n  \"next_id\": 0,\n  \"roms\": [],\n  \"emulators\": [],\n  \"settings\": {\n"
            "    \"darstellung\": \"\"\n  }\n}");
}

TEST(DbJsonWrite, StringEscapes) {
  std::string out;
  append_json_string(out, "a\tb\"c\\d/e\x7f\xc3\xa4\x01\x1f\b\f\n\r");
  EXPECT_EQ(out, "\"a\\tb\\\"c\\\\d/e\x7f\xc3\xa4\\u0001\\u001f\\b\\f\\n\\r\"");
}

// The cases sit on both sides of the switch between plain and exponent form: 1e12 is written out
// while 1e13 becomes 1e+13, and 1e-6 is written out while 1e-7 keeps its exponent. Plain forms
// carry a decimal point even for whole numbers, so 100 gives 100.0. The digits are the few that
// identify the float, which is why 0.1f gives 0.1 and not the longer expansion of its stored
// value.
TEST(DbJsonWrite, FloatForms) {
  struct Case {
    float v;
    const char* text;
  } cases[] = {
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {1.0f, "1.0"},
      {100.0f, "100.0"},
      {1.5e12f, "1500000000000.0"},
      {2.75f, "2.75"},
      {1234567.8f, "1234567.8"},
      {0.5f, "0.5"},
      {0.25f, "0.25"},
      {-0.25f, "-0.25"},
      {0.1f, "0.1"},
      {1.5e-6f, "0.0000015"},
      {1e-6f, "0.000001"},
      {1e-7f, "1e-7"},
      {1.5e-7f, "1.5e-7"},
      {1e20f, "1e+20"},
      {1.5e20f, "1.5e+20"},
      {1e13f, "1e+13"},
      {1e12f, "1000000000000.0"},
      {1e-45f, "1e-45"},
      {-3.4028235e38f, "-3.4028235e+38"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_f32_text(c.v), c.text) << c.text;
}

// Every form the writer produces reads back to the same float, infinities included.
TEST(DbJsonWrite, FloatsReadBackExactly) {
  // Values where a lost digit would show. 0.1 and 1/3 have no exact binary form, so their text
  // must round back to the same bits. 16777217 is 2^24 + 1, which a float cannot hold, so the
  // value tested is really 16777216. 1e-45, 1e-40 and 1e-38 lie below the smallest normal float
  // and have fewer significant bits.
  const float values[] = {0.1f,     1.0f / 3,    -2.5e-8f, 7e30f,
                          1e-45f,   16777217.0f, 0.3f,     1e-38f,
                          123.456f, 1e-40f,      -0.0f,    std::numeric_limits<float>::max(),
                          INFINITY, -INFINITY};
  for (float v : values) {
    Database db;
    Emulator e;
    e.icon_zoom = v;
    db.emulators.push_back(e);
    auto back = parse(database_to_json(db));
    ASSERT_TRUE(back) << back.error();
    // Comparing bits rather than floats makes the sign of zero count: -0.0f == 0.0f is true, but
    // their bit patterns differ.
    EXPECT_EQ(std::bit_cast<uint32_t>(back->emulators[0].icon_zoom), std::bit_cast<uint32_t>(v))
        << json_f32_text(v);
  }
}

// A library with non-default values nearly throughout, so that a field dropped by the writer or
// the reader changes the result of a round trip. The first ROM has a stored file and the second a
// link instead, and there is one emulator per system.
Database full_library() {
  Database db;
  db.next_id = 99;
  db.settings.darstellung = "hell";
  Rom a;
  a.id = 1;
  a.system = System::Nds;
  a.name = "Zelda \"Ä\"\t\\ 日本";
  a.file = "1__Zelda.nds";
  // This is 2^64 - 1, the largest value the field holds. Passing it through a double on the way
  // would round it to 2^64 and lose it.
  a.size = 18446744073709551615ull;
  a.crc32 = "DEADBEEF";
  a.raw_crc32 = "CAFEBABE";
  a.has_copier_header = true;
  a.region = "Japan";
  a.internal_title = "ZELDA";
  a.map_mode = "LoROM";
  a.checksum_ok = true;
  a.cover = "1.png";
  a.cover_zoom = 2.5f;
  a.cover_off_x = -0.0f;
  a.cover_off_y = 1e-7f;
  a.group = "Adventure";
  a.notes = "line1\nline2\r\n\x01";
  Hack h{3, "Fix", "3__fix.ips", "IPS", "1.1", "notes", false, 8, true};
  a.hack_sets = {HackSet{2, "Main", {h, Hack{4, "B", "4__b.bps", "BPS", "", "", true, 0, false}}},
                 HackSet{5, "", {}}};
  // The active set is the second one, whose name and hack list are empty, so a reader that fell
  // back to the first set would be noticed.
  a.active_set = 5;
  a.attachments = {Attachment{6, "readme.txt", "6__readme.txt"}};
  a.saves = {SaveGame{7, "Slot", "n", "7__s.srm", SaveKind::Sram},
             SaveGame{8, "St", "", "8__s", SaveKind::State},
             SaveGame{9, "MC", "", "9__m", SaveKind::MemoryCard},
             SaveGame{10, "O", "", "10__o", SaveKind::Other}};
  a.favorite = true;
  a.tags = {"A", "b c"};
  db.roms.push_back(a);
  Rom b;
  b.id = 11;
  b.link = "/home/x/ß.gb";
  b.system = System::Gb;
  b.hack_sets = {HackSet{12, "x", {}}};
  b.active_set = 12;
  db.roms.push_back(b);
  // Going through ALL_SYSTEMS sends each listed system's name through the writer and back. The ids
  // are 20 plus the enum value, which keeps them distinct from each other and above the ids 1 to
  // 12 used by the ROMs.
  for (System s : ALL_SYSTEMS) {
    Emulator e;
    e.id = 20 + static_cast<uint64_t>(s);
    e.system = s;
    e.name = std::string(system_name(s));
    e.version = "v";
    e.path = "C:\\emu\\x.exe";
    e.args = "-f \"{rom}\"";
    e.notes = "n";
    e.icon = "20.png";
    e.icon_zoom = 4.75f;
    e.icon_off_x = -1.0f;
    e.icon_off_y = 0.333f;
    db.emulators.push_back(e);
  }
  return db;
}

TEST(DbJson, WriteReadWriteGivesIdenticalBytes) {
  Database db = full_library();
  std::string first = database_to_json(db);
  auto back = parse(first);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, db);
  // The byte comparison sees what the record comparison above cannot: cover_off_x is -0.0f, which
  // equals 0.0f as a float but is written as -0.0.
  EXPECT_EQ(database_to_json(*back), first);
  // Writing the same database a second time must give the same text, so the first write may not
  // have changed it or left anything behind.
  EXPECT_EQ(database_to_json(db), first);
}

// A long list of ROMs reserves room after its first records by their size in the text: ROMs
// that grow large after small ones (the guess falls short), and small ones after large ones or
// in the compact array form (the guess is generous), all read back exactly.
TEST(DbJsonRead, LongRomListsReadBackWhateverTheirSizes) {
  // A ROM takes two ids from the counter, one for itself and one for its hack set. ROM 0 gets 1
  // and its set 2, ROM 1 gets 3 and 4, and after 300 ROMs next_id is 600. The notes are what sets
  // the record's size in the text.
  const auto library = [](size_t count, auto notes_of) {
    Database db;
    for (size_t i = 0; i < count; ++i) {
      Rom r;
      r.id = ++db.next_id;
      r.name = "ROM " + std::to_string(i);
      r.file = std::to_string(r.id) + "__ROM.sfc";
      r.notes = notes_of(i);
      HackSet set;
      set.id = ++db.next_id;
      r.hack_sets.push_back(set);
      r.active_set = set.id;
      db.roms.push_back(std::move(r));
    }
    return db;
  };
  // The first 40 ROMs have empty notes and the other 260 have 3000 characters each, some 780,000
  // characters that the early records give no hint of. The shrinking library turns this round.
  const Database growing =
      library(300, [](size_t i) { return std::string(i < 40 ? 0 : 3000, 'g'); });
  const Database shrinking =
      library(300, [](size_t i) { return std::string(i < 40 ? 3000 : 0, 's'); });
  for (const Database* db : {&growing, &shrinking}) {
    auto back = parse(database_to_json(*db));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, *db);
  }
  // The compact array form of a ROM: the values up to the last required one, the rest defaults.
  std::string compact = R"({"roms":[)";
  // The ten values follow the field order of SAMPLE: id, system, name, file, link, size, crc32,
  // raw_crc32, has_copier_header, region. Region is the last field without a default, so the array
  // may stop there although a ROM has 26 fields.
  for (int i = 1; i <= 200; ++i)
    compact += (i > 1 ? "," : "") + std::string("[") + std::to_string(i) +
               R"(,"Snes","n","f",null,0,"","",false,""])";
  compact += "]}";
  auto back = parse(compact);
  ASSERT_TRUE(back) << back.error();
  ASSERT_EQ(back->roms.size(), 200u);
  EXPECT_EQ(back->roms[199].id, 200u);
  EXPECT_EQ(back->roms[199].file, "f");
}

// Values the writer never produces but the reader accepts.
TEST(DbJsonRead, AcceptedForms) {
  auto db = parse(R"({"roms":[{"id":1,"name":"n","file":"f","size":0,"crc32":"","region":"",
    "has_copier_header":false,"cover_zoom":2,"system":{"Gba":null},"favourite":true,
    "hack_sets":[[7,"s",[[8,"h","f","IPS"]]]],"saves":[[9,"s","","f",{"State":null}]]}],
    "emulators":[[3,"Md","e","","p"]],"settings":[true]} )");
  ASSERT_TRUE(db) << db.error();
  // Besides the named form, the text gives a system as an object with a null value, a whole number
  // for the float cover_zoom, and sets, hacks, saves and emulators as arrays of values in field
  // order.
  const Rom& r = db->roms[0];
  EXPECT_EQ(r.system, System::Gba);
  EXPECT_EQ(r.cover_zoom, 2.0f);
  // The key in the text is "favourite", which is not the field's name, so it is skipped and
  // favorite keeps its default.
  EXPECT_FALSE(r.favorite);
  EXPECT_FALSE(r.link);
  ASSERT_EQ(r.hack_sets.size(), 1u);
  EXPECT_EQ(r.hack_sets[0].id, 7u);
  EXPECT_EQ(r.hack_sets[0].hacks[0].format, "IPS");
  EXPECT_TRUE(r.hack_sets[0].hacks[0].enabled);
  EXPECT_EQ(r.saves[0].kind, SaveKind::State);
  EXPECT_EQ(db->emulators[0].system, System::Md);
  // The emulator's array ends after the path, its fifth value, so the arguments take their
  // default.
  EXPECT_EQ(db->emulators[0].args, "{rom}");
  // In the array form of the settings, dark_mode is the first value and darstellung the second.
  // [true] thus sets dark_mode and leaves darstellung empty.
  EXPECT_TRUE(db->settings.dark_mode);
  // Unknown keys are not carried over into the next write. dark_mode is read but not written, even
  // though it was true here.
  EXPECT_EQ(database_to_json(*db).find("favourite"), std::string::npos);
  EXPECT_EQ(database_to_json(*db).find("dark_mode"), std::string::npos);
  EXPECT_NE(database_to_json(*db).find("\"cover_zoom\": 2.0"), std::string::npos);

  // A skipped value must be well-formed, not representable; a zero of any exponent is zero.
  auto skipped = parse(R"({"x":[1e999,-1e999,123456789012345678901234567890e400],"next_id":3,
    "roms":[{"id":1,"name":"n","file":"f","size":0,"crc32":"","region":"",
    "has_copier_header":false,"cover_zoom":0e99999999999,"cover_off_x":1e-99999999999}]})");
  ASSERT_TRUE(skipped) << skipped.error();
  EXPECT_EQ(skipped->next_id, 3u);
  // The default zoom is 1.0, so a result of 0 proves that the number in the text was read, however
  // large its exponent.
  EXPECT_EQ(skipped->roms[0].cover_zoom, 0.0f);
  EXPECT_EQ(skipped->roms[0].cover_off_x, 0.0f);

  // The root may be an array too, with next_id as its first value. An empty array leaves the whole
  // database at its defaults.
  auto arr = parse("[5]");
  ASSERT_TRUE(arr);
  EXPECT_EQ(arr->next_id, 5u);
  EXPECT_TRUE(arr->roms.empty());
  EXPECT_TRUE(parse("[]"));
  auto esc = parse(R"({"settings":{"darstellung":"\u00e4\ud83d\ude00\/\b"}})");
  ASSERT_TRUE(esc);
  EXPECT_EQ(esc->settings.darstellung, "\xc3\xa4\xf0\x9f\x98\x80/\b");
  auto defaults = parse(R"({"roms":[{"id":1,"name":"n","file":"f","size":0,"crc32":"",
    "region":"","has_copier_header":false,"saves":[{"id":2,"name":"s","file":"f"}]}]})");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->roms[0].system, System::Snes);
  EXPECT_EQ(defaults->roms[0].saves[0].kind, SaveKind::Other);
  EXPECT_EQ(defaults->roms[0].cover_zoom, 1.0f);
  EXPECT_EQ(defaults->settings.darstellung, "");
}

// The fixed text holds just the seven required fields and is 96 bytes long up to where extra goes
// in, so extra starts at column 97. In the case of ,"notes":null the value ends at 96 + 13 = 109,
// the column expected below. Changing the fixed text shifts the columns of the cases built with
// it.
std::string rom_with(std::string_view extra) {
  return std::string(R"({"roms":[{"id":1,"name":"n","file":"f","size":0,"crc32":"",)") +
         R"("region":"","has_copier_header":false)" + std::string(extra) + "}]}";
}

// The first group of cases breaks JSON syntax or its limits, and the second is well-formed text
// that mostly does not fit the records. The wording depends on the reader's path: {"x":1e is an
// invalid number because the value is skipped, while {"next_id":1e is an end of input because the
// value is to be stored.
TEST(DbJsonRead, ErrorsWithPosition) {
  const std::string variants =
      "one of `Snes`, `N64`, `Nes`, `Gb`, `Gba`, `Ps1`, `Psp`, `Md`, `Sms`, `Nds`";
  // Integer fields go by the written form, not the value: 1e15 and 2.0 are refused as floating
  // point though both are whole. 18446744073709551616 is 2^64, one more than fits, and is
  // therefore reported as floating point as well. In 1e30000000000 the error comes at the
  // exponent's tenth digit, since 3000000000 exceeds 2147483647.
  struct Case {
    // Columns count bytes from 1, not characters. Fifty "ä" take 100 bytes, so after the 12 bytes
    // of {"next_id":" the closing quote is column 113.
    std::string text;
    // A number or string of the wrong type is reported at its last byte, so -1 in {"next_id":-1}
    // gives column 13. A list or object of the wrong type is reported before it is entered: the [
    // in {"next_id":[]} is byte 12 and the error says 11. Empty input gives column 0.
    std::string error;
  } cases[] = {
      // the JSON text
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"next_id\"", "EOF while parsing an object at line 1 column 10"},
      {"{\"next_id\" 1}", "expected `:` at line 1 column 12"},
      {"{\"next_id\":1,}", "trailing comma at line 1 column 14"},
      {"{\"next_id\":1,", "EOF while parsing a value at line 1 column 13"},
      {"{\"next_id\":1 \"roms\":[]}", "expected `,` or `}` at line 1 column 14"},
      {"{5:1}", "key must be a string at line 1 column 2"},
      {"{\"roms\":[", "EOF while parsing a list at line 1 column 9"},
      {"{\"roms\":[] ]", "expected `,` or `}` at line 1 column 12"},
      {"{\"roms\":[{}}", "missing field `id` at line 1 column 11"},
      {"{\"x\":[1,]}", "trailing comma at line 1 column 9"},
      {"{\"x\":[1 2]}", "expected `,` or `]` at line 1 column 9"},
      {"{\"x\":tru}", "expected ident at line 1 column 9"},
      {"{\"x\":nul", "EOF while parsing a value at line 1 column 8"},
      {"{\"x\":+1}", "expected value at line 1 column 6"},
      {"{\"x\":01}", "invalid number at line 1 column 7"},
      {"{\"x\":-}", "invalid number at line 1 column 7"},
      {"{\"x\":1.}", "invalid number at line 1 column 8"},
      {"{\"x\":1e}", "invalid number at line 1 column 8"},
      // A number that is skipped is only checked for its form.
      {"{\"x\":1e", "invalid number at line 1 column 7"},
      {"{\"x\":1.", "invalid number at line 1 column 7"},
      {"{\"x\":-", "invalid number at line 1 column 6"},
      {"{\"next_id\":1e", "EOF while parsing a value at line 1 column 13"},
      {"{\"next_id\":1.", "EOF while parsing a value at line 1 column 13"},
      {"{\"next_id\":-", "EOF while parsing a value at line 1 column 12"},
      {rom_with(",\"cover_zoom\":1e999"), "number out of range at line 1 column 115"},
      {rom_with(",\"cover_zoom\":-2e308"), "number out of range at line 1 column 116"},
      // An exponent beyond 32 bits is out of range at the digit that overflows it.
      {rom_with(",\"cover_zoom\":1e30000000000"), "number out of range at line 1 column 122"},
      {"{\"x\":\"ab", "EOF while parsing a string at line 1 column 8"},
      {"{\"x\":\"a\\qb\"}", "invalid escape at line 1 column 9"},
      {"{\"x\":\"\\u12\"}", "unexpected end of hex escape at line 1 column 11"},
      {"{\"x\":\"\\ud800x\"}", "lone leading surrogate in hex escape at line 1 column 13"},
      {"{\"x\":\"\\ud800\\u0041\"}", "lone leading surrogate in hex escape at line 1 column 18"},
      {"{\"x\":\"\\udc00\"}", "invalid unicode code point at line 1 column 12"},
      {"{\"x\":\"a\xff\"}", "invalid unicode code point at line 1 column 9"},
      {"{\"x\":\"a\tb\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at "
       "line 1 column 8"},
      {"{\"next_id\":1}x", "trailing characters at line 1 column 14"},
      {"{\n  \"next_id\": 1,\n  \"next_id\": 2\n}",
       "duplicate field `next_id` at line 3 column 11"},
      {"{\"x\":" + std::string(200, '[') + std::string(200, ']') + "}",
       "recursion limit exceeded at line 1 column 132"},
      // the records
      {"{\"next_id\":-1}", "invalid value: integer `-1`, expected u64 at line 1 column 13"},
      {"{\"next_id\":1.5}", "invalid type: floating point `1.5`, expected u64 at line 1 column 14"},
      {"{\"next_id\":18446744073709551616}",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 31"},
      {"{\"next_id\":1e-7}",
       "invalid type: floating point `1e-7`, expected u64 at line 1 column 15"},
      {"{\"next_id\":0.00001}",
       "invalid type: floating point `0.00001`, expected u64 at line 1 column 18"},
      {"{\"next_id\":1e15}",
       "invalid type: floating point `1000000000000000.0`, expected u64 at line 1 column 15"},
      {"{\"next_id\":1e16}",
       "invalid type: floating point `1e+16`, expected u64 at line 1 column 15"},
      {"{\"next_id\":-0}", "invalid type: floating point `-0.0`, expected u64 at line 1 column 13"},
      {"{\"next_id\":\"5\"}", "invalid type: string \"5\", expected u64 at line 1 column 14"},
      {"{\"next_id\":[]}", "invalid type: sequence, expected u64 at line 1 column 11"},
      // A found text is shown with what cannot be printed escaped: spaces other than the
      // blank, format and control characters, private and unassigned code points, and
      // combining marks.
      {R"({"next_id":"a\u00a0b\u00adc\u0301d\u0085e\ue000f\u0378\u2028ä日本\t'"})",
       "invalid type: string "
       "\"a\\u{a0}b\\u{ad}c\\u{301}d\\u{85}e\\u{e000}f\\u{378}\\u{2028}ä日本\\t'\", "
       "expected u64 at line 1 column 72"},
      // A long found text is cut after 40 code points, marked with "…".
      {"{\"next_id\":\"" + std::string(40, 'a') + "\"}",
       "invalid type: string \"" + std::string(40, 'a') + "\", expected u64 at line 1 column 53"},
      {"{\"next_id\":\"" + std::string(41, 'a') + "\"}",
       "invalid type: string \"" + std::string(40, 'a') + "…\", expected u64 at line 1 column 54"},
      {"{\"next_id\":\"" + repeat("ä", 50) + "\"}",
       "invalid type: string \"" + repeat("ä", 40) + "…\", expected u64 at line 1 column 113"},
      {"{\"next_id\":\"" + repeat("\\t", 45) + "\"}",
       "invalid type: string \"" + repeat("\\t", 40) + "…\", expected u64 at line 1 column 103"},
      {"{\"next_id\":null}", "invalid type: null, expected u64 at line 1 column 15"},
      {"{\"roms\":{}}", "invalid type: map, expected a sequence at line 1 column 8"},
      {"{\"roms\":[true]}",
       "invalid type: boolean `true`, expected struct Rom at line 1 column 13"},
      {"{\"settings\":5}",
       "invalid type: integer `5`, expected struct Settings at line 1 column 13"},
      {"5", "invalid type: integer `5`, expected struct Database at line 1 column 1"},
      {rom_with(",\"notes\":null"), "invalid type: null, expected a string at line 1 column 109"},
      {rom_with(",\"favorite\":\"a\\\"b\""),
       "invalid type: string \"a\\\"b\", expected a boolean at line 1 column 114"},
      {rom_with(",\"cover_zoom\":\"x\""),
       "invalid type: string \"x\", expected f32 at line 1 column 113"},
      {rom_with(",\"system\":\"SNES\""),
       "unknown variant `SNES`, expected " + variants + " at line 1 column 112"},
      {rom_with(",\"system\":\"" + std::string(45, 'S') + "\""),
       "unknown variant `" + std::string(40, 'S') + "…`, expected " + variants +
           " at line 1 column 153"},
      {rom_with(",\"system\":{\"Gba\":1}"),
       "invalid type: integer `1`, expected unit at line 1 column 114"},
      {rom_with(",\"system\":{\"Gba\":null,\"x\":1}"), "expected value at line 1 column 117"},
      {rom_with(",\"system\":3"), "expected value at line 1 column 107"},
      {rom_with(",\"tags\":[1]"),
       "invalid type: integer `1`, expected a string at line 1 column 106"},
      {rom_with(",\"hack_sets\":[{\"id\":2,\"hacks\":[{\"id\":3,\"name\":\"h\",\"file\":\"f\","
                "\"format\":\"IPS\",\"level\":300}]}]"),
       "invalid value: integer `300`, expected u8 at line 1 column 183"},
      {rom_with(",\"hack_sets\":[{\"id\":2,\"hacks\":[{\"id\":3,\"name\":\"h\",\"file\":\"f\","
                "\"format\":\"IPS\",\"level\":2.0}]}]"),
       "invalid type: floating point `2.0`, expected u8 at line 1 column 183"},
      {rom_with(",\"saves\":[{\"id\":2,\"name\":\"s\",\"file\":\"f\",\"kind\":\"sram\"}]"),
       "unknown variant `sram`, expected one of `Sram`, `State`, `MemoryCard`, `Other` at line 1 "
       "column 149"},
      {R"({"roms":[{"id":1,"name":"n","file":"f","size":0,"crc32":"","region":""}]})",
       "missing field `has_copier_header` at line 1 column 71"},
      {R"({"emulators":[{"id":1,"name":"n","path":"p"}]})",
       "missing field `system` at line 1 column 44"},
      {R"({"roms":[[1,"Snes","n"]]})",
       "invalid length 3, expected struct Rom with 26 elements at line 1 column 23"},
      {R"({"roms":[[1]]})",
       "invalid length 1, expected struct Rom with 26 elements at line 1 column 12"},
      {R"({"emulators":[[1,"Md","e","v"]]})",
       "invalid length 4, expected struct Emulator with 11 elements at line 1 column 30"},
      {R"({"roms":[],"emulators":[],"settings":[false,"x",3]})",
       "trailing characters at line 1 column 49"},
      {R"({"settings":[false,"x",]})", "trailing comma at line 1 column 24"},
  };
  for (const Case& c : cases) {
    auto r = parse(c.text);
    // error() needs a failed result, so a text that parses by mistake ends the test here. A wrong
    // message only marks the failure and the loop goes on to the next case.
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
}

// A damaged file may hold a value of any size where a number belongs: the error text, which
// reaches the status line, stays short.
TEST(DbJsonRead, AHugeWrongValueGivesAShortError) {
  const std::string huge(size_t{16} << 20, 'x');
  // The two texts take different routes to an error that quotes the input: a string where a number
  // belongs, and an unknown name for a system. Both have to shorten the 16,777,216 characters.
  for (const std::string& text :
       {"{\"next_id\":\"" + huge + "\"}", "{\"emulators\":[{\"system\":\"" + huge + "\"}]}"}) {
    auto r = parse(text);
    ASSERT_FALSE(r);
    // Only the first 80 bytes are printed on failure, since the message could be megabytes long in
    // just the case this guards against.
    EXPECT_LT(r.error().size(), 400u) << r.error().substr(0, 80);
    EXPECT_NE(r.error().find(std::string(40, 'x') + "…"), std::string::npos) << r.error();
  }
}

TEST(DbJsonRead, NestingJustBelowTheLimitIsAccepted) {
  // The root object is the first level; 127 levels in all are fine.
  std::string ok = "{\"x\":" + std::string(126, '[') + std::string(126, ']') + "}";
  // The unknown key "x" is skipped, but its nesting still counts: the root object and 126 lists
  // make 127 levels.
  EXPECT_TRUE(parse(ok));
  // One more list makes 128 levels. The error falls on the bracket that goes too deep: 5 bytes of
  // {"x": and 127 brackets give column 132.
  std::string deep = "{\"x\":" + std::string(127, '[') + std::string(127, ']') + "}";
  auto r = parse(deep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "recursion limit exceeded at line 1 column 132");
}

}  // namespace
}  // namespace orvel
