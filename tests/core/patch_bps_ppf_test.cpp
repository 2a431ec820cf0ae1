#include <gtest/gtest.h>

#include "core/patch.h"
#include "core/patch_helpers.h"
#include "core/text.h"

namespace orvel {
namespace {

using test::Bytes;
using test::bytes;
using K = PatchError::Kind;

K fails(const PatchResult& r) {
  EXPECT_FALSE(r.has_value()) << "patch applied where it should fail";
  return r ? K::Message : r.error().kind;
}

// ---- BPS ----

TEST(Bps, AllFourActions) {
  const Bytes rom = bytes("ABCDEFGHIJ");
  test::Bps b(rom.size(), 40, "<meta/>");
  b.source_read(3)  // ABC
      .target_read(bytes("xy"))
      .source_copy(+7, 2)  // HI, from source offset 7
      .source_copy(-9, 2)  // AB, back to offset 0
      .target_copy(+3, 4)  // xyHI from target offset 3
      .target_copy(+5, 5)  // offset 12 = the byte just before: repeats I
      .target_read(bytes("123"))
      .target_copy(+1, 7)   // overlapping by three bytes: 1231231
      .source_read(2)       // past the end of the ten-byte ROM: zeros
      .target_copy(+10, 2)  // ahead of the write position: not yet written, zeros
      .source_copy(-5, 4);  // from offset -3: three zeros, then A
  Bytes want = bytes("ABCxyHIABxyHIIIIII1231231231");
  test::append(want, Bytes(7, 0));
  want.push_back('A');
  want.resize(40, 0);  // the tail no action reaches
  auto r = apply_patch(rom, b.finish(rom, want));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->data, want);
  EXPECT_TRUE(r->warnings.empty());
}

TEST(Bps, TargetOffsetSaturatesLikeTheSourceOffset) {
  const Bytes rom = bytes("R");
  constexpr int64_t kFar = INT64_MAX;  // the largest move a number can express
  test::Bps b(1, 4);
  b.target_read(bytes("Q"))
      .target_copy(-kFar, 1)   // far before the start: zero
      .target_copy(-kFar, 1)   // would pass the lowest offset: held there, zero
      .target_copy(+kFar, 1);  // from the held offset + 1 this lands on offset 0
  Bytes want = bytes({'Q', 0, 0, 'Q'});
  auto r = apply_patch(rom, b.finish(rom, want));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->data, want);

  test::Bps s(1, 3);
  s.source_copy(-kFar, 1).source_copy(-kFar, 1).source_copy(+kFar, 1);
  auto rs = apply_patch(rom, s.finish(rom, bytes({0, 0, 'R'})));
  ASSERT_TRUE(rs.has_value());
  EXPECT_EQ(rs->data, bytes({0, 0, 'R'}));
}

TEST(Bps, EmptyTargetAndChecksumWarnings) {
  const Bytes rom = test::pattern(20);
  auto clean = apply_patch(rom, test::Bps(20, 0).finish(rom, {}));
  ASSERT_TRUE(clean.has_value());
  EXPECT_TRUE(clean->data.empty());
  EXPECT_TRUE(clean->warnings.empty());

  lang_english = false;
  Bytes other = rom;
  other[0] ^= 1;
  auto warned = apply_patch(other, test::Bps(20, 0).finish(rom, bytes("x")));
  ASSERT_TRUE(warned.has_value());
  ASSERT_EQ(warned->warnings.size(), 2u);
  EXPECT_EQ(warned->warnings[0], "Die Quell-ROM passt nicht exakt zu diesem Patch (erwartete CRC " +
                                     crc_hex(crc32(rom)) + ").");
  EXPECT_EQ(warned->warnings[1], "Die gepatchte ROM hat nicht die vom Patch erwartete Prüfsumme.");
}

TEST(Bps, DamagedFiles) {
  const Bytes rom = test::pattern(16);
  Bytes short_file = bytes("BPS1");
  short_file.resize(15, 0x80);
  Bytes meta_past_end = bytes("BPS1");
  test::put_beat(meta_past_end, 16);
  test::put_beat(meta_past_end, 16);
  test::put_beat(meta_past_end, 100);
  meta_past_end.resize(40, 0);
  // A target read may run into the checksum bytes but not past the end of the file.
  Bytes read_past_end = test::Bps(16, 16).b;
  test::put_beat(read_past_end, (13 - 1) << 2 | 1);
  read_past_end.resize(read_past_end.size() + 12, 'd');
  struct Case {
    Bytes patch;
    K want;
  } cases[] = {
      {short_file, K::Truncated},
      {meta_past_end, K::Truncated},
      {read_past_end, K::Truncated},
      {test::Bps(16, 8).source_read(9).finish(rom, rom), K::OutOfBounds},
      {test::Bps(16, 8).source_read(4).target_copy(0, 5).finish(rom, rom), K::OutOfBounds},
      {test::Bps(16, (512u << 20) + 1).finish(rom, rom), K::TooLarge},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(fails(apply_patch(rom, cases[i].patch)), cases[i].want) << i;

  Bytes into_footer = test::Bps(16, 16).b;  // the same read one byte shorter succeeds
  test::put_beat(into_footer, (12 - 1) << 2 | 1);
  into_footer.resize(into_footer.size() + 12, 'd');
  auto r = apply_patch(rom, into_footer);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(Bytes(r->data.begin(), r->data.begin() + 12), Bytes(12, 'd'));
}

// ---- PPF ----

TEST(Ppf, RecordsOfAllThreeVersions) {
  const Bytes rom = test::pattern(64);
  Bytes want = rom;
  want[1] = 'a', want[2] = 'b', want[60] = 'z';
  want.resize(70, 0);
  want[69] = 'q';
  for (int version : {1, 2, 3}) {
    test::Ppf p(version);
    p.made_for = 64;
    p.record(1, bytes("ab")).record(60, bytes("z")).record(69, bytes("q"));
    auto r = apply_patch(rom, p.build());
    ASSERT_TRUE(r.has_value()) << version;
    EXPECT_EQ(r->data, want) << version;
    EXPECT_TRUE(r->warnings.empty()) << version;
  }
}

TEST(Ppf, Version3UndoAndBlockCheck) {
  const Bytes rom = test::pattern(32);
  test::Ppf p(3);
  p.undo = true;
  p.block_check = true;
  p.record(4, bytes("WXYZ"), bytes("undo")).record(0, bytes("A"), bytes("u"));
  Bytes patch = p.build();
  ASSERT_EQ(patch.size(), 1084u + 13 + 4 + 9 + 1 + 1);
  auto r = apply_patch(rom, patch);
  ASSERT_TRUE(r.has_value());
  Bytes want = rom;
  want[0] = 'A';
  std::copy_n("WXYZ", 4, want.begin() + 4);
  EXPECT_EQ(r->data, want);
}

TEST(Ppf, Version2SizeWarningAndTextPart) {
  const Bytes rom = test::pattern(32);
  test::Ppf p(2);
  p.made_for = 1000;
  p.record(0, bytes("hi"));
  lang_english = true;
  auto r = apply_patch(rom, p.build("Great hack\r\n"));
  lang_english = false;
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->warnings, std::vector<std::string>{
                             "The source file is 32 bytes, the patch was made for 1000 bytes."});
  EXPECT_EQ(r->data[0], 'h');
  EXPECT_EQ(r->data.size(), 32u);  // the text part is not read as records
}

TEST(Ppf, GrowthLimit) {
  const Bytes rom = test::pattern(16);
  const uint64_t limit = 16 + (16u << 20);
  test::Ppf at(3), past(3);
  at.record(limit - 2, bytes("ok"));
  past.record(limit - 1, bytes("no"));
  auto r = apply_patch(rom, at.build());
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->data.size(), limit);
  EXPECT_EQ(r->data[limit - 1], 'k');
  EXPECT_EQ(fails(apply_patch(rom, past.build())), K::TooLarge);
  // A record inside the image is always written, whatever the limit.
  test::Ppf inside(1);
  inside.record(3, bytes("x"));
  EXPECT_TRUE(apply_patch(rom, inside.build()).has_value());
}

TEST(Ppf, DamagedFiles) {
  const Bytes rom = test::pattern(16);
  auto cut = [](Bytes b, size_t n) {
    b.resize(b.size() - n);
    return b;
  };
  test::Ppf v1(1), v2(2), v3(3), v3block(3), overflow(3);
  v1.record(0, bytes("abc"));
  v2.record(0, bytes("abc"));
  v3.record(0, bytes("abc"));
  v3block.block_check = true;
  overflow.record(~uint64_t(0) - 1, bytes("xyz"));
  struct Case {
    Bytes patch;
    K want;
  } cases[] = {
      {bytes("PPF10"), K::Truncated},
      {bytes("PPF40 hello"), K::BadSignature},
      {bytes("PPF1x......."), K::BadSignature},
      {cut(test::Ppf(1).build(), 1), K::Truncated},   // inside the fixed header
      {cut(test::Ppf(2).build(), 24), K::Truncated},  // inside the block-check area
      {cut(v3block.build(), 1), K::Truncated},
      {cut(test::Ppf(3).build(), 1), K::Truncated},
      {cut(v1.build(), 1), K::Truncated},  // inside a record's data
      {cut(v2.build(), 6), K::Truncated},  // inside a record header
      {cut(v3.build(), 4), K::Truncated},
      {overflow.build(), K::OutOfBounds},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(fails(apply_patch(rom, cases[i].patch)), cases[i].want) << i;

  // Only a record's header and data must be in the file: the undo bytes of the last record
  // are skipped unread, so a file cut among them still applies.
  test::Ppf undo(3);
  undo.undo = true;
  undo.record(0, bytes("ab"));
  for (size_t missing : {1, 2}) {
    auto r = apply_patch(rom, cut(undo.build(), missing));
    ASSERT_TRUE(r.has_value()) << missing;
    EXPECT_EQ(r->data[0], 'a');
    EXPECT_EQ(r->data[1], 'b');
  }

  // Bytes too few for a record header before the text part end the records; the file
  // itself is not cut there.
  for (int v : {1, 2, 3}) {
    test::Ppf p(v);
    p.record(0, bytes("ok"));
    p.records.push_back(0x07);
    auto r = apply_patch(rom, p.build("text"));
    ASSERT_TRUE(r.has_value()) << v;
    EXPECT_EQ(r->data[0], 'o');
  }

  // Headers alone are complete patches that change nothing.
  for (int v : {1, 2, 3}) {
    auto r = apply_patch(rom, test::Ppf(v).build());
    ASSERT_TRUE(r.has_value()) << v;
    EXPECT_EQ(r->data, rom);
  }
}

}  // namespace
}  // namespace orvel
