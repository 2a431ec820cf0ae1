/*
 * Exercises the patch engine from recognising a format, by leading bytes or by extension, through
 * error texts and the output size limit to applying IPS and UPS patches. The patches are built in
 * memory with the encoders of patch_helpers.h, and some are then shortened or assembled by hand to
 * be damaged. A failed apply is judged by its error kind, while a checksum mismatch still yields
 * data together with warnings. Tests that compare language-dependent texts set the global
 * lang_english first and return it to false.
 */
#include "core/patch.h"

#include <gtest/gtest.h>

#include "core/patch_helpers.h"
#include "core/text.h"

namespace orvel {
namespace {

using test::Bytes;
using test::bytes;
using K = PatchError::Kind;

PatchResult patched(const Bytes& rom, const Bytes& patch) { return apply_patch(rom, patch); }

// The error kind of a failed apply, or a test failure when it succeeded.
K fails(const PatchResult& r) {
  // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. The
  // Message returned on an unexpected success matches none of the kinds the callers here expect,
  // so their comparison fails too.
  EXPECT_FALSE(r.has_value()) << "patch applied where it should fail";
  return r ? K::Message : r.error().kind;
}

// Three bytes are enough for PPF and xdelta, whatever follows them, so PPF99 is still detected as
// PPF. IPS needs its full five letters, and UPS without the digit after it is not recognised.
TEST(PatchFormat, DetectedByLeadingBytes) {
  struct Case {
    Bytes data;
    std::optional<PatchFormat> want;
  } cases[] = {
      {bytes("PPF"), PatchFormat::Ppf},
      {bytes("PPF30xyz"), PatchFormat::Ppf},
      {bytes("PPF99"), PatchFormat::Ppf},
      {bytes("PATC"), std::nullopt},
      {bytes("PATCH"), PatchFormat::Ips},
      {bytes("PP"), std::nullopt},
      {bytes("UPS1"), PatchFormat::Ups},
      {bytes("UPS"), std::nullopt},
      {bytes("BPS1xx"), PatchFormat::Bps},
      {bytes({0xD6, 0xC3, 0xC4}), PatchFormat::Xdelta},
      {bytes({0xD6, 0xC3, 0xC4, 0x00, 0x05}), PatchFormat::Xdelta},
      {bytes({0xD6, 0xC3}), std::nullopt},
      {bytes(""), std::nullopt},
      {bytes("hello"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_patch_format(c.data), c.want);
}

// Letter case does not matter, but the extension must come without its dot, and xd3 is not among
// the accepted spellings.
TEST(PatchFormat, FromExtensionAndNames) {
  struct Case {
    std::string_view ext;
    std::optional<PatchFormat> want;
  } cases[] = {
      {"IPS", PatchFormat::Ips},
      {"Ips", PatchFormat::Ips},
      {"ips", PatchFormat::Ips},
      {"ups", PatchFormat::Ups},
      {"BPS", PatchFormat::Bps},
      {"ppf", PatchFormat::Ppf},
      {"xdelta", PatchFormat::Xdelta},
      {"VCDIFF", PatchFormat::Xdelta},
      {"xdelta3", PatchFormat::Xdelta},
      {"xd3", std::nullopt},
      {"bin", std::nullopt},
      {"", std::nullopt},
      {".ips", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(patch_format_from_extension(c.ext), c.want) << c.ext;
  EXPECT_EQ(patch_format_name(PatchFormat::Ips), "IPS");
  EXPECT_EQ(patch_format_name(PatchFormat::Xdelta), "xdelta");
}

// The same PatchError kind carries no text of its own; the wording is picked inside
// patch_error_message from the flag's current value. The Message kind differs in that it brings
// its text along.
TEST(PatchError, TextsFollowTheLanguageAtTheTimeTheyAreMade) {
  lang_english = false;
  EXPECT_EQ(patch_error_message(PatchError::of(K::TooLarge)),
            "Das Ergebnis wäre unsinnig groß – die Patch-Datei ist vermutlich beschädigt.");
  EXPECT_EQ(patch_error_message(PatchError::of(K::Truncated)),
            "Die Patch-Datei ist unvollständig oder beschädigt.");
  lang_english = true;
  EXPECT_EQ(patch_error_message(PatchError::of(K::UnknownFormat)),
            "Unknown patch format (not IPS, UPS, BPS, PPF or xdelta).");
  EXPECT_EQ(patch_error_message(PatchError::of(K::OutOfBounds)),
            "The patch writes outside the expected size.");
  // A decoder message is shown as it is, whatever the language.
  EXPECT_EQ(patch_error_message(PatchError{K::Message, "xdelta beschädigt: Fenster zu groß"}),
            "xdelta beschädigt: Fenster zu groß");
  lang_english = false;
}

TEST(PatchApply, EmptyOrUnknownPatchIsUnknownFormat) {
  EXPECT_EQ(fails(patched(test::pattern(8), {})), K::UnknownFormat);
  EXPECT_EQ(fails(patched(test::pattern(8), bytes("ZIP archive"))), K::UnknownFormat);
}

TEST(PatchApply, AllocOutputLimit) {
  auto empty = alloc_output(0);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  {
    // The limit is 536870912 bytes (512 MiB) and is itself allowed. The inner scope releases this
    // buffer before the next allocations are tried, and reading the last byte shows that the
    // output is zero-filled to its end.
    auto at_limit = alloc_output(MAX_DECLARED_OUTPUT);
    ASSERT_TRUE(at_limit.has_value());
    EXPECT_EQ(at_limit->size(), 536870912u);
    EXPECT_EQ((*at_limit)[536870911], 0);
  }
  // One byte over the limit is refused with an error instead of an allocation.
  ASSERT_FALSE(alloc_output(536870913).has_value());
  EXPECT_EQ(alloc_output(536870913).error().kind, K::TooLarge);
}

// ---- IPS ----

TEST(Ips, RecordsRunsAndGrowth) {
  const Bytes rom = test::pattern(32);
  {  // "PATCH" and "EOF" alone: the ROM unchanged.
    auto r = patched(rom, test::Ips{}.end());
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->data, rom);
    EXPECT_TRUE(r->warnings.empty());
  }
  {  // A plain record and a run inside the image.
    auto r = patched(rom, test::Ips{}.record(2, bytes("ab")).run(10, 3, 0xFF).end());
    ASSERT_TRUE(r.has_value());
    Bytes want = rom;
    want[2] = 'a', want[3] = 'b';
    want[10] = want[11] = want[12] = 0xFF;
    EXPECT_EQ(r->data, want);
  }
  {  // A record beyond the end lengthens the image with zeros before its data.
    // The 32-byte image grows to 44: ten zeros fill offsets 32 to 41, and the two data bytes land
    // at 42 and 43.
    auto r = patched(rom, test::Ips{}.record(32 + 10, bytes("xy")).end());
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->data.size(), 44u);
    EXPECT_EQ(Bytes(r->data.begin(), r->data.begin() + 32), rom);
    EXPECT_EQ(Bytes(r->data.begin() + 32, r->data.begin() + 42), Bytes(10, 0));
    EXPECT_EQ(r->data[42], 'x');
  }
  {  // A run of length 0 changes nothing inside, and lengthens up to its offset beyond.
    auto inside = patched(rom, test::Ips{}.run(5, 0, 0x11).end());
    ASSERT_TRUE(inside.has_value());
    EXPECT_EQ(inside->data, rom);
    auto beyond = patched(rom, test::Ips{}.run(40, 0, 0x11).end());
    ASSERT_TRUE(beyond.has_value());
    EXPECT_EQ(beyond->data.size(), 40u);
    EXPECT_EQ(beyond->data[39], 0);
  }
}

TEST(Ips, TruncationLengthAfterEof) {
  const Bytes rom = test::pattern(32);
  // The three bytes after "EOF" give the final size, here 16, so the second half of the ROM is
  // dropped.
  auto cut = patched(rom, test::Ips{}.end(16));
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->data, Bytes(rom.begin(), rom.begin() + 16));
  auto longer = patched(rom, test::Ips{}.end(100));  // never lengthens
  ASSERT_TRUE(longer.has_value());
  EXPECT_EQ(longer->data, rom);
  Bytes two = test::Ips{}.end();
  test::append(two, bytes({0, 0}));  // only two bytes: no length
  auto ignored = patched(rom, two);
  ASSERT_TRUE(ignored.has_value());
  EXPECT_EQ(ignored->data, rom);
  // A record written past the cut is cut away with it.
  auto both = patched(rom, test::Ips{}.record(40, bytes("z")).end(20));
  // The record first lengthens the image from 32 to 41 bytes, and the cut to 20 applies to that
  // result. Cutting before the records were written would leave 41 bytes.
  ASSERT_TRUE(both.has_value());
  EXPECT_EQ(both->data.size(), 20u);
}

TEST(Ips, DamagedFiles) {
  const Bytes rom = test::pattern(16);
  // Taking b directly, without end(), gives a patch that has no "EOF" marker.
  Bytes no_eof = test::Ips{}.record(1, bytes("abc")).b;
  Bytes cut_data = test::Ips{}.record(1, bytes("abcdef")).b;
  // The record header still promises six data bytes, but four remain.
  cut_data.resize(cut_data.size() - 2);
  Bytes cut_run = test::Ips{}.run(1, 4, 9).b;
  // Removes the fill byte, the last field of a run.
  cut_run.pop_back();
  // "PATCH" and "EOF" make eight bytes; dropping one leaves seven, with the end marker incomplete.
  Bytes seven = test::Ips{}.end();
  seven.pop_back();
  struct Case {
    Bytes patch;
    K want;
  } cases[] = {
      {bytes("PATCH"), K::Truncated}, {seven, K::Truncated},   {no_eof, K::Truncated},
      {cut_data, K::Truncated},       {cut_run, K::Truncated},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(fails(patched(rom, cases[i].patch)), cases[i].want) << i;
}

// ---- UPS ----

TEST(Ups, RoundTripsLongerAndShorterTargets) {
  const Bytes source = test::pattern(300);
  // The 120 added bytes have no source counterpart, so the patch holds 0x5A itself for them. Their
  // hunk runs to the end of the target.
  Bytes longer = source;
  longer[0] ^= 1;
  longer[150] = 0;
  longer.resize(420, 0x5A);
  Bytes shorter(source.begin(), source.begin() + 100);
  // Changing the last byte makes the hunk end exactly at the target's end, so its closing zero
  // stands for a position one past it.
  shorter[99] ^= 0xFF;
  // The source as its own target gives a patch without hunks, which must return the ROM unchanged.
  for (const Bytes& target : {longer, shorter, source}) {
    auto r = patched(source, test::ups_encode(source, target));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->data, target);
    EXPECT_TRUE(r->warnings.empty());
  }
}

TEST(Ups, ChecksumMismatchesAreWarnings) {
  const Bytes source = test::pattern(64);
  Bytes target = source;
  target[3] = 0x99;
  Bytes patch = test::ups_encode(source, target);
  Bytes wrong_rom = source;
  // Offset 40 lies outside the patch's one hunk, so the wrong byte passes through into the result.
  // That is why both the source and the target checksum fail, giving two warnings.
  wrong_rom[40] ^= 0x40;
  lang_english = true;
  auto r = patched(wrong_rom, patch);
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->warnings.size(), 2u);  // the source text first, then the target text
  EXPECT_EQ(r->warnings[0], "The source ROM does not exactly match this patch (expected CRC " +
                                crc_hex(crc32(source)) + ").");
  EXPECT_EQ(r->warnings[1], "The patched ROM does not have the checksum the patch expects.");
  lang_english = false;
  // Offset 3 is the same in both ROMs, so the XOR still yields 0x99 there.
  EXPECT_EQ(r->data[3], 0x99);
  EXPECT_EQ(r->data[40], source[40] ^ 0x40);
}

TEST(Ups, HunkBytesPastTheTargetAreDropped) {
  const Bytes source = test::pattern(16);
  Bytes patch = bytes("UPS1");
  test::put_beat(patch, 16);
  test::put_beat(patch, 8);
  test::put_beat(patch, 6);  // skip 6, then XOR 4 bytes reaching past the target size 8
  test::append(patch, bytes({1, 2, 3, 4, 0}));
  Bytes want(source.begin(), source.begin() + 8);
  // The first two XOR bytes reach offsets 6 and 7; the values 3 and 4 would fall on 8 and 9,
  // outside the target. The checksum below is taken over these eight bytes, so the absence of
  // warnings confirms the result as well.
  want[6] ^= 1, want[7] ^= 2;
  test::put_crcs(patch, source, want);
  auto r = patched(source, patch);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->data, want);
  EXPECT_TRUE(r->warnings.empty());
}

TEST(Ups, DamagedFiles) {
  const Bytes source = test::pattern(16);
  auto ups = [](std::initializer_list<Bytes> parts) {
    Bytes b = bytes("UPS1");
    for (const Bytes& p : parts) test::append(b, p);
    return b;
  };
  Bytes sizes;
  test::put_beat(sizes, 16);
  test::put_beat(sizes, 16);
  Bytes huge;
  test::put_beat(huge, 16);
  // One byte more than MAX_DECLARED_OUTPUT, so the declared size alone must cause the refusal.
  test::put_beat(huge, (512u << 20) + 1);
  Bytes far;  // a skip that overflows the output position
  // The skip is 2^64 - 3. One XOR byte and the closing zero move the position on to 2^64 - 1, so
  // the second such skip in the case below no longer fits in 64 bits.
  test::put_beat(far, ~uint64_t(0) - 2);
  // Takes the place of the three four-byte checksums at the end of a patch.
  Bytes twelve(12, 0);
  struct Case {
    Bytes patch;
    K want;
  } cases[] = {
      {ups({Bytes(11, 0)}), K::Truncated},                                 // 15 bytes
      {ups({Bytes(20, 0x01)}), K::Truncated},                              // sizes never end
      {ups({sizes, bytes({0x81, 5, 5, 5}), Bytes(12, 5)}), K::Truncated},  // hunk without 0
      {ups({sizes, far, bytes({1, 0}), far, bytes({1, 0}), twelve}), K::OutOfBounds},
      {ups({huge, twelve}), K::TooLarge},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(fails(patched(source, cases[i].patch)), cases[i].want) << i;
}

}  // namespace
}  // namespace orvel
