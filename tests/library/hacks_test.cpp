/*
 * Runs the operations on hack sets and hacks against a temporary folder and compares the library
 * in memory, db.json and the hacks folder afterwards. The fixture's add_entry draws ROM 1 and set
 * 2 without saving, so the first id an operation draws is usually 3, and stored names such as
 * 3__ok.ips follow from that. Failures are forced by placing a folder where a temporary file has
 * to be created. Expected ids depend on the order of calls within a test, so an added call shifts
 * the ones after it.
 */
#include "library/hacks.h"

#include <gtest/gtest.h>

#include "core/unicode.h"
#include "core/utf8path.h"
#include "library/libops_fixture.h"
#include "library/patch_builders.h"

namespace fs = std::filesystem;

namespace orvel {
namespace {

using testing::LibraryTest;
using HackSets = LibraryTest;
using Hacks = LibraryTest;

// ROMs, sets and hacks share one counter, and a deleted id does not come back: the added set is 3,
// and the set that replaces the last one is 4. Adding a set also makes it active.
TEST_F(HackSets, AddRenameActivateDelete) {
  Rom& r = add_entry();  // rom 1, set 2
  auto s = add_hack_set(db_, paths_.db_json, 1);
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, 3u);
  EXPECT_EQ(db_.roms[0].active_set, 3u);
  ASSERT_TRUE(rename_hack_set(db_, paths_.db_json, 1, 3, "  \t "));
  EXPECT_EQ(db_.roms[0].hack_sets[1].name, "");
  ASSERT_TRUE(rename_hack_set(db_, paths_.db_json, 1, 3, "  Deutsch  "));
  EXPECT_EQ(db_.roms[0].hack_sets[1].name, "Deutsch");
  // An unknown set id counts as success but changes nothing, so the active id keeps naming a set
  // that exists.
  ASSERT_TRUE(set_active_hack_set(db_, paths_.db_json, 1, 77));
  EXPECT_EQ(db_.roms[0].active_set, 3u);
  ASSERT_TRUE(set_active_hack_set(db_, paths_.db_json, 1, 2));
  EXPECT_EQ(db_.roms[0].active_set, 2u);
  // Deleting a set that is not active keeps the active one.
  ASSERT_TRUE(delete_hack_set(db_, paths_, 1, 3));
  EXPECT_EQ(db_.roms[0].hack_sets.size(), 1u);
  EXPECT_EQ(db_.roms[0].active_set, 2u);
  // Deleting the only set leaves a new, empty, active set with a fresh id.
  ASSERT_TRUE(delete_hack_set(db_, paths_, 1, 2));
  ASSERT_EQ(db_.roms[0].hack_sets.size(), 1u);
  EXPECT_EQ(db_.roms[0].hack_sets[0].id, 4u);
  EXPECT_EQ(db_.roms[0].active_set, 4u);
  EXPECT_EQ(db_.next_id, 4u);
  (void)r;
}

// The id is drawn before the ROM is looked up, so the counter goes from 2 to 3 though no set is
// added. The entry was made in memory only, so a db.json here could come only from the failed
// call.
TEST_F(HackSets, AddToMissingRomDrawsAnIdAndDoesNotSave) {
  add_entry();
  auto s = add_hack_set(db_, paths_.db_json, 9);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "ROM not found.");
  EXPECT_EQ(db_.next_id, 3u);
  EXPECT_FALSE(fs::exists(paths_.db_json));
}

// Recognised content decides the format: an IPS patch named .bps keeps that extension but is
// recorded as IPS. Garbage passes on its extension alone, upper case included. The stored name is
// the id, two underscores and the source name with brackets replaced, its extension lower-cased
// or, if absent, added from the format. The display name keeps the brackets and drops the
// extension. A name that is not UTF-8 becomes ROM in both.
TEST_F(Hacks, ImportNamesFormatAndStoredFile) {
  add_entry();
  auto ips = testing::make_ips({{0, {1}}});
  struct Case {
    const char* file;
    std::vector<uint8_t> content;
    const char* format;
    const char* stored_suffix;
    const char* name;
  } cases[] = {
      {"Fix (Rev B).ips", ips, "IPS", "__Fix _Rev B_.ips", "Fix (Rev B)"},
      {"content wins.bps", ips, "IPS", "__content wins.bps", "content wins"},
      {"noext", testing::bytes_of("UPS1\x01\x01"), "UPS", "__noext.ups", "noext"},
      {"odd.VCDIFF", testing::bytes_of("garbage"), "xdelta", "__odd.vcdiff", "odd"},
      {"odd2.xdelta3", testing::bytes_of("garbage"), "xdelta", "__odd2.xdelta3", "odd2"},
      {"bad\xff.ppf", testing::bytes_of("PPF30"), "PPF", "__ROM.ppf", "ROM"},
  };
  for (const Case& c : cases) {
    if (!testing::BYTE_NAMES && !is_valid_utf8(c.file)) continue;
    fs::path src = put(path_from_utf8(c.file), c.content);
    auto id = import_hack_file(db_, paths_, 1, 2, src);
    ASSERT_TRUE(id) << c.file << ": " << id.error();
    const Hack& h = db_.roms[0].hack_sets[0].hacks.back();
    EXPECT_EQ(h.id, *id);
    EXPECT_EQ(h.format, c.format) << c.file;
    EXPECT_EQ(h.name, c.name) << c.file;
    EXPECT_EQ(h.file, std::to_string(*id) + c.stored_suffix);
    EXPECT_TRUE(h.enabled);
    EXPECT_EQ(h.level, 0);
    EXPECT_FALSE(h.hidden);
    EXPECT_EQ(read_text(paths_.hacks_dir / path_from_utf8(h.file)),
              std::string(c.content.begin(), c.content.end()));
  }
  EXPECT_TRUE(fs::exists(paths_.db_json));
}

// The source is checked before an id is drawn, but the ROM and set are looked up after the copy is
// written. The two kinds of refusal therefore leave different traces: none at all, or a raised
// counter and a stored file.
TEST_F(Hacks, RefusedInputChangesNothingButTheCounter) {
  add_entry();
  Database before = db_;
  put("plain.txt", "hello");
  auto r = import_hack_file(db_, paths_, 1, 2, src_ / "plain.txt");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No valid patch recognised (IPS/UPS/BPS/PPF/xdelta).");
  EXPECT_EQ(db_, before);  // not even an id is drawn
  for (const auto& bad : bad_sources("ips")) {
    auto e = import_hack_file(db_, paths_, 1, 2, bad.path);
    ASSERT_FALSE(e) << bad.what;
    EXPECT_EQ(e.error(), "File not readable: " + bad.reason) << bad.what;
    EXPECT_EQ(db_, before) << bad.what;
  }
  // A missing entry or set: the id stays drawn and the copy stays in the hacks folder.
  fs::path ok = put("ok.ips", testing::make_ips({}));
  auto m = import_hack_file(db_, paths_, 1, 99, ok);
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error(), "ROM or hack set not found.");
  EXPECT_EQ(db_.next_id, before.next_id + 1);
  Database same = db_;
  same.next_id = before.next_id;
  EXPECT_EQ(same, before);
  EXPECT_TRUE(fs::exists(paths_.hacks_dir / "3__ok.ips"));
  // A copy that cannot be written.
  fs::create_directory(paths_.hacks_dir / "4__ok.ips.tmp");
  // The refused import above used up id 3, so this one draws 4, and its temporary file would need
  // the very name the folder occupies.
  auto c = import_hack_file(db_, paths_, 1, 2, ok);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), "Copying failed: Is a directory");
}

TEST_F(Hacks, ReplaceVersionKeepsFieldsAndSwapsTheFile) {
  add_entry();
  db_.next_id = 39;
  auto id = import_hack_file(db_, paths_, 1, 2, put("Fix (Rev A).ips", testing::make_ips({})));
  ASSERT_TRUE(id);
  ASSERT_EQ(*id, 40u);
  Hack& h = db_.roms[0].hack_sets[0].hacks[0];
  h.name = "My fix";
  h.version = "1.0";
  h.notes = "n";
  h.enabled = false;
  h.level = 3;
  h.hidden = true;
  // Copied after the user's fields are set, so comparing whole records later shows that a
  // replacement changes the file and format and nothing else.
  Hack expected = h;
  auto ups = testing::bytes_of("UPS1\x01\x01");
  ASSERT_TRUE(replace_hack_version(db_, paths_, 1, 2, 40, put("Fix (Rev B).ips", ups)));
  const Hack& after = db_.roms[0].hack_sets[0].hacks[0];
  // The id prefix stays and the rest comes from the new source name. The extension follows that
  // name while the format follows the content, so a UPS patch ends up in an .ips file.
  expected.file = "40__Fix _Rev B_.ips";
  expected.format = "UPS";
  EXPECT_EQ(after, expected);
  EXPECT_FALSE(fs::exists(paths_.hacks_dir / "40__Fix _Rev A_.ips"));
  EXPECT_EQ(read_text(paths_.hacks_dir / "40__Fix _Rev B_.ips"),
            std::string(ups.begin(), ups.end()));
  EXPECT_EQ(db_.next_id, 40u);

  auto nf = replace_hack_version(db_, paths_, 1, 2, 41, put("x.ips", testing::make_ips({})));
  ASSERT_FALSE(nf);
  EXPECT_EQ(nf.error(), "Hack not found.");
  auto ns = replace_hack_version(db_, paths_, 1, 5, 40, put("x.ips", testing::make_ips({})));
  ASSERT_FALSE(ns);
  EXPECT_EQ(ns.error(), "ROM or hack set not found.");
}

TEST_F(Hacks, FailedReplacementUnderTheSameNameKeepsTheOldFile) {
  add_entry();
  auto first = testing::make_ips({{1, {0xAA}}});
  // Separate folders let both sources be called Fix.ips. With the id unchanged, old and new stored
  // names are equal, so a write straight to the target would destroy the file in use.
  auto id = import_hack_file(db_, paths_, 1, 2, put("a/Fix.ips", first));
  ASSERT_TRUE(id);
  std::string stored = db_.roms[0].hack_sets[0].hacks[0].file;
  fs::create_directory(paths_.hacks_dir / (stored + ".tmp"));  // the write beside fails
  Database before = db_;
  auto r = replace_hack_version(db_, paths_, 1, 2, *id, put("b/Fix.ips", testing::make_ips({})));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Copying failed: ")) << r.error();
  EXPECT_EQ(read_text(paths_.hacks_dir / stored), std::string(first.begin(), first.end()));
  EXPECT_EQ(db_, before);
}

// db.json and the hacks folder must agree after a failed save: the old file stays named and
// present, the new one is gone; only a successful save lets the old file go.
TEST_F(Hacks, FailedSaveOfAReplacementKeepsTheOldFileNamed) {
  add_entry();
  auto first = testing::make_ips({{1, {0xAA}}});
  auto id = import_hack_file(db_, paths_, 1, 2, put("Fix (Rev A).ips", first));
  ASSERT_TRUE(id);
  const std::string old_file = "3__Fix _Rev A_.ips";
  const Database before = db_;
  // The block is on the temporary file and not on db.json itself, because on_disk must still be
  // able to parse the last good save.
  fs::path block = block_saving();
  auto ups = testing::bytes_of("UPS1\x01\x01");
  fs::path rev_b = put("Fix (Rev B).ips", ups);
  auto r = replace_hack_version(db_, paths_, 1, 2, *id, rev_b);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Saving failed: Is a directory");
  EXPECT_EQ(db_, before);
  EXPECT_EQ(on_disk().roms.at(0).hack_sets.at(0).hacks.at(0).file, old_file);
  EXPECT_EQ(read_text(paths_.hacks_dir / old_file), std::string(first.begin(), first.end()));
  EXPECT_FALSE(fs::exists(paths_.hacks_dir / "3__Fix _Rev B_.ips"));

  // Under the same name the file is replaced whole and nothing is removed.
  auto same = put("again/Fix (Rev A).ips", ups);
  // Saving is still blocked, so this call fails too, but the new bytes have already taken the old
  // file's place. Cleaning up the new file, as happens under a different name, would leave db.json
  // naming a file that is gone.
  ASSERT_FALSE(replace_hack_version(db_, paths_, 1, 2, *id, same));
  EXPECT_EQ(read_text(paths_.hacks_dir / old_file), std::string(ups.begin(), ups.end()));

  fs::remove_all(block);
  ASSERT_TRUE(replace_hack_version(db_, paths_, 1, 2, *id, rev_b));
  EXPECT_EQ(on_disk().roms.at(0).hack_sets.at(0).hacks.at(0).file, "3__Fix _Rev B_.ips");
  EXPECT_FALSE(fs::exists(paths_.hacks_dir / old_file));
}

TEST_F(Hacks, DeleteRemovesTheFileAndDeleteSetRemovesAll) {
  add_entry();
  auto a = import_hack_file(db_, paths_, 1, 2, put("a.ips", testing::make_ips({})));
  auto b = import_hack_file(db_, paths_, 1, 2, put("b.ips", testing::make_ips({})));
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(delete_hack(db_, paths_, 1, 2, *a));
  EXPECT_FALSE(fs::exists(paths_.hacks_dir / "3__a.ips"));
  ASSERT_EQ(db_.roms[0].hack_sets[0].hacks.size(), 1u);
  ASSERT_TRUE(delete_hack(db_, paths_, 1, 2, 999));
  fs::remove(paths_.hacks_dir / "4__b.ips");  // an already missing file is no failure
  // This is the only set, so a fresh one takes its place, and hack_sets[0] below is that new set.
  ASSERT_TRUE(delete_hack_set(db_, paths_, 1, 2));
  EXPECT_TRUE(db_.roms[0].hack_sets[0].hacks.empty());
}

TEST_F(Hacks, TickHideShowAndLevels) {
  Rom& r = add_entry();
  for (uint64_t i = 0; i < 3; ++i)
    r.hack_sets[0].hacks.push_back(testing::hack_record(10 + i, "h", "f"));
  auto& hs = db_.roms[0].hack_sets[0].hacks;
  ASSERT_TRUE(set_hack_hidden(db_, paths_.db_json, 1, 2, 10, true));
  EXPECT_TRUE(hs[0].hidden);
  EXPECT_FALSE(hs[0].enabled);
  ASSERT_TRUE(show_all_hacks(db_, paths_.db_json, 1, 2));
  EXPECT_FALSE(hs[0].hidden);
  EXPECT_FALSE(hs[0].enabled);  // stays unticked
  ASSERT_TRUE(set_hack_hidden(db_, paths_.db_json, 1, 2, 11, true));
  // Hiding unticks a hack, but ticking does not show it, and showing it again leaves the tick as
  // it was.
  ASSERT_TRUE(set_hack_enabled(db_, paths_.db_json, 1, 2, 11, true));
  EXPECT_TRUE(hs[1].enabled && hs[1].hidden);
  ASSERT_TRUE(set_hack_hidden(db_, paths_.db_json, 1, 2, 11, false));
  EXPECT_TRUE(hs[1].enabled);

  // Levels stay within 0 to 8, even if the stored one was outside: 200 with step 0 becomes 8. The
  // extreme steps guard against wrapping: 2 + INT32_MAX does not fit in 32 bits and must still
  // give 8.
  struct Step {
    uint8_t from;
    int32_t step;
    uint8_t to;
  } steps[] = {{8, 1, 8}, {0, -1, 0}, {3, 1, 4}, {200, 0, 8}, {2, INT32_MIN, 0}, {2, INT32_MAX, 8}};
  for (const Step& s : steps) {
    hs[2].level = s.from;
    ASSERT_TRUE(change_hack_level(db_, paths_.db_json, 1, 2, 12, s.step));
    EXPECT_EQ(hs[2].level, s.to) << int(s.from) << " " << s.step;
  }
}

// A move swaps the hack with the nearest visible one, up for true and down for false, and hidden
// ones between keep their place. With B hidden, moving C up in ABC gives CBA, not ACB. Without a
// visible neighbour the call succeeds and the order stays.
TEST_F(Hacks, MoveSkipsHiddenHacks) {
  auto order = [&] {
    std::string s;
    for (const Hack& h : db_.roms[0].hack_sets[0].hacks) s += h.name;
    return s;
  };
  Rom& r = add_entry();
  // The letter's character code serves as the id, so the calls below can pass 'A' or 'C' directly.
  for (const char* n : {"A", "B", "C"})
    r.hack_sets[0].hacks.push_back(testing::hack_record(static_cast<uint64_t>(n[0]), n));
  r.hack_sets[0].hacks[1].hidden = true;
  ASSERT_TRUE(move_hack(db_, paths_.db_json, 1, 2, 'C', true));
  EXPECT_EQ(order(), "CBA");
  ASSERT_TRUE(move_hack(db_, paths_.db_json, 1, 2, 'C', true));
  EXPECT_EQ(order(), "CBA");
  ASSERT_TRUE(move_hack(db_, paths_.db_json, 1, 2, 'A', false));
  EXPECT_EQ(order(), "CBA");
  ASSERT_TRUE(move_hack(db_, paths_.db_json, 1, 2, 'A', true));
  EXPECT_EQ(order(), "ABC");
  // The only visible hack moves nowhere.
  db_.roms[0].hack_sets[0].hacks[2].hidden = true;
  ASSERT_TRUE(move_hack(db_, paths_.db_json, 1, 2, 'A', false));
  EXPECT_EQ(order(), "ABC");
}

}  // namespace
}  // namespace orvel
