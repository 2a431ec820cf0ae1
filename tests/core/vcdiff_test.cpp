// Hand-made VCDIFF patches for the decoder's rules and its failures.
#include <gtest/gtest.h>

#include "core/checksum.h"
#include "core/patch.h"
#include "core/text.h"
#include "core/vcdiff_helpers.h"

namespace orvel {
namespace {

using test::Bytes;
using test::bytes;
using test::op_add;
using test::op_copy;
using test::op_run;
using test::put_varint;
using test::Window;
using K = PatchError::Kind;

const Bytes kRom = bytes("ABCDEFGHIJKLMNOP");

Bytes varint(uint64_t v) {
  Bytes b;
  put_varint(b, v);
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) test::append(b, p);
  return b;
}

// The decoded bytes, or a test failure with the error text.
Bytes decoded(const Bytes& patch, const Bytes& rom = kRom) {
  auto r = apply_patch(rom, patch);
  EXPECT_TRUE(r.has_value()) << (r ? "" : patch_error_message(r.error()));
  return r ? r->data : Bytes{};
}
// The error text of a failing patch.
std::string error_of(const Bytes& patch, const Bytes& rom = kRom) {
  auto r = apply_patch(rom, patch);
  EXPECT_FALSE(r.has_value());
  return r ? "" : patch_error_message(r.error());
}

TEST(Vcdiff, FileHeader) {
  const Bytes magic = {0xD6, 0xC3, 0xC4};
  EXPECT_EQ(apply_patch(kRom, magic).error().kind, K::BadSignature);
  EXPECT_EQ(apply_patch(kRom, cat({magic, {0}})).error().kind, K::Truncated);
  auto empty = apply_patch(kRom, cat({magic, {0, 0}}));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->data.empty());
  EXPECT_TRUE(empty->warnings.empty());

  EXPECT_EQ(error_of(cat({magic, {0, 0x03, 16}})),
            "xdelta: Dieser Patch nutzt FGK-Kompression, die (noch) nicht unterstützt wird.");
  EXPECT_EQ(error_of(cat({magic, {0, 0x01, 0}})),
            "xdelta: Unbekannte sekundäre Kompression (ID 0).");
  EXPECT_EQ(error_of(cat({magic, {0, 0x01, 7}})),
            "xdelta: Unbekannte sekundäre Kompression (ID 7).");
  EXPECT_EQ(error_of(cat({magic, {0, 0x02}})),
            "xdelta: Patch mit eigener Code-Tabelle wird nicht unterstützt.");
  EXPECT_EQ(apply_patch(kRom, cat({magic, {0, 0x01}})).error().kind, K::Truncated);
  // The decoder's texts are German in both languages.
  lang_english = true;
  EXPECT_EQ(error_of(cat({magic, {0, 0x02}})),
            "xdelta: Patch mit eigener Code-Tabelle wird nicht unterstützt.");
  lang_english = false;

  // An application header is skipped; one running past the end is a cut file.
  Window w = Window().len(2).dat(bytes("hi")).ins(Bytes{op_add(2)});
  EXPECT_EQ(decoded(test::vcdiff({w}, cat({magic, {0, 0x04}, varint(4), bytes("a/b/")}))),
            bytes("hi"));
  EXPECT_EQ(apply_patch(kRom, cat({magic, {0, 0x04}, varint(9), bytes("a/b/")})).error().kind,
            K::Truncated);
}

TEST(Vcdiff, AddRunAndWindowChecksum) {
  Window w = Window().len(6).dat(bytes("abz")).ins(Bytes{op_add(2), op_run(), 4});
  EXPECT_EQ(decoded(test::vcdiff({w})), bytes("abzzzz"));

  w.indicator = 4;
  w.checksum = adler32(bytes("abzzzz"));
  auto good = apply_patch(kRom, test::vcdiff({w}));
  ASSERT_TRUE(good.has_value());
  EXPECT_TRUE(good->warnings.empty());
  w.checksum ^= 1;
  lang_english = true;
  auto bad = apply_patch(kRom, test::vcdiff({w}));
  lang_english = false;
  ASSERT_TRUE(bad.has_value());
  EXPECT_EQ(bad->data, bytes("abzzzz"));
  EXPECT_EQ(bad->warnings, std::vector<std::string>{
                               "The patched ROM does not have the checksum the patch expects."});
}

TEST(Vcdiff, SourceAndTargetSegments) {
  // A source segment ending exactly at the end of the ROM.
  Window src = Window().ind(1).seg(4, 12).len(4).ins(Bytes{op_copy(0, 4)}).adr(Bytes{0});
  EXPECT_EQ(decoded(test::vcdiff({src})), bytes("MNOP"));
  src.seg_pos = 13;
  EXPECT_EQ(error_of(test::vcdiff({src})), "xdelta beschädigt: Quell-Segment außerhalb");
  src.seg_pos = ~uint64_t(0) - 1;
  EXPECT_EQ(error_of(test::vcdiff({src})), "xdelta beschädigt: Segment außerhalb");

  // A target segment from an earlier window; with both bits set the source decides.
  Window first = Window().len(5).dat(bytes("hello")).ins(Bytes{op_add(5)});
  Window again = Window().ind(2).seg(4, 1).len(4).ins(Bytes{op_copy(0, 4)}).adr(Bytes{0});
  EXPECT_EQ(decoded(test::vcdiff({first, again})), bytes("helloello"));
  Window both = again;
  both.indicator = 3;
  EXPECT_EQ(decoded(test::vcdiff({first, both})), bytes("helloBCDE"));
  again.seg_pos = 2;
  EXPECT_EQ(error_of(test::vcdiff({first, again})), "xdelta beschädigt: Ziel-Segment außerhalb");

  // A copy running from the segment on into the bytes this window produced.
  Window span = Window().ind(1).seg(2, 0).len(6).ins(Bytes{op_copy(0, 6)}).adr(Bytes{0});
  EXPECT_EQ(decoded(test::vcdiff({span})), bytes("ABABAB"));
}

TEST(Vcdiff, AddressModes) {
  // HERE with distance 1 after one ADD byte repeats it.
  Window here = Window().len(5).dat(bytes("q")).ins(Bytes{op_add(1), op_copy(1, 4)}).adr(Bytes{1});
  EXPECT_EQ(decoded(test::vcdiff({here})), bytes("qqqqq"));

  // NEAR slots are filled in turn and the oldest is replaced first; SAME takes one byte.
  Window cache = Window()
                     .ind(1)
                     .seg(16, 0)
                     .len(24)
                     .ins(Bytes{op_copy(0, 4), op_copy(2, 4), op_copy(3, 4), op_copy(6, 4),
                                op_copy(0, 4), op_copy(2, 4)})
                     .adr(Bytes{2, 3, 0, 2, 7, 0});
  // addresses: 2 (self), near[0]+3 = 5, near[1]+0 = 5, same[2] = 2, 7 (replaces near[0]),
  // near[0]+0 = 7
  EXPECT_EQ(decoded(test::vcdiff({cache})), bytes("CDEFFGHIFGHICDEFHIJKHIJK"));

  Window negative = Window().len(4).ins(Bytes{op_copy(1, 4)}).adr(Bytes{5});
  EXPECT_EQ(error_of(test::vcdiff({negative})), "xdelta beschädigt: Adresse negativ");
  Window overflow = Window()
                        .ind(1)
                        .seg(2, 0)
                        .len(8)
                        .ins(Bytes{op_copy(0, 4), op_copy(2, 4)})
                        .adr(cat({{1}, varint(~uint64_t(0))}));
  EXPECT_EQ(error_of(test::vcdiff({overflow})), "xdelta beschädigt: Adresse zu groß");
  Window ahead = Window().len(4).ins(Bytes{op_copy(0, 4)}).adr(Bytes{0});
  EXPECT_EQ(error_of(test::vcdiff({ahead})), "xdelta beschädigt: COPY-Quelle außerhalb");
}

TEST(Vcdiff, WindowLengthAndInstructionLimits) {
  Window w = Window().len(3).dat(bytes("abcdef")).ins(Bytes{op_add(3), op_add(3)});
  EXPECT_EQ(decoded(test::vcdiff({w})), bytes("abc"));  // surplus instructions ignored
  w.target_len = 4;
  EXPECT_EQ(error_of(test::vcdiff({w})), "xdelta beschädigt: Instruktion über Fensterende");
  Window early = Window().len(5).dat(bytes("abc")).ins(Bytes{op_add(3)});
  EXPECT_EQ(apply_patch(kRom, test::vcdiff({early})).error().kind, K::Truncated);
  Window short_data = Window().len(5).dat(bytes("abc")).ins(Bytes{op_add(5)});
  EXPECT_EQ(apply_patch(kRom, test::vcdiff({short_data})).error().kind, K::Truncated);

  // Ten varint bytes with the last one ending it are accepted; a tenth that goes on is not.
  Bytes ten = cat({Bytes(9, 0x80), {3}});
  Window long_size = Window().len(3).dat(bytes("xyz")).ins(cat({{op_add()}, ten}));
  EXPECT_EQ(decoded(test::vcdiff({long_size})), bytes("xyz"));
  long_size.inst = cat({{op_add()}, Bytes(10, 0x80), {3}});
  EXPECT_EQ(error_of(test::vcdiff({long_size})), "xdelta beschädigt: Integer zu lang");

  Window huge = Window().len(268435457).dat(bytes("x")).ins(cat({{op_run()}, varint(268435457)}));
  EXPECT_EQ(error_of(test::vcdiff({huge})), "xdelta beschädigt: Fenster zu groß");
  huge.target_len = 268435456;
  huge.inst = cat({{op_run()}, varint(268435456)});
  auto r = apply_patch(kRom, test::vcdiff({huge}));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->data.size(), 268435456u);
  EXPECT_EQ(r->data.back(), 'x');
}

TEST(Vcdiff, FileCutInsideAWindowIsTruncated) {
  Window w = Window()
                 .ind(5)
                 .seg(4, 0)
                 .len(6)
                 .dat(bytes("ab"))
                 .ins(Bytes{op_add(2), op_copy(0, 4)})
                 .adr(Bytes{0})
                 .sum(0);
  w.checksum = adler32(bytes("abABCD"));
  Bytes patch = test::vcdiff({w});
  EXPECT_EQ(decoded(patch), bytes("abABCD"));
  for (size_t cut = 6; cut < patch.size(); ++cut) {
    auto r = apply_patch(kRom, Bytes(patch.begin(), patch.begin() + cut));
    ASSERT_FALSE(r.has_value()) << cut;
    EXPECT_EQ(r.error().kind, K::Truncated) << cut;
  }
  lang_english = true;
  EXPECT_EQ(error_of(Bytes(patch.begin(), patch.begin() + 8)),
            "The patch file is incomplete or damaged.");
  lang_english = false;
}

TEST(Vcdiff, WindowsAddingUpPastTheCeilingAreRefusedBeforeAnyIsDecoded) {
  // Windows of 256 MiB of RUN; the first one's instruction reaches past its end, which
  // decoding it would report.
  Window bad = Window().len(256u << 20).dat(bytes("x")).ins(cat({{op_run()}, varint(257u << 20)}));
  Window run = Window().len(256u << 20).dat(bytes("x")).ins(cat({{op_run()}, varint(256u << 20)}));
  auto patch = [&](int runs, uint64_t last) {
    Bytes p = test::vcdiff({bad});
    for (int i = 1; i < runs; ++i) test::append(p, run.bytes());
    if (last) test::append(p, Window().len(last).dat(bytes("x")).ins(Bytes{op_run()}).bytes());
    return p;
  };
  // 2 GiB exactly: decoding starts and the first window fails.
  EXPECT_EQ(error_of(patch(8, 0)), "xdelta beschädigt: Instruktion über Fensterende");
  EXPECT_EQ(error_of(patch(8, 1)), "xdelta beschädigt: Ziel zu groß");
  EXPECT_EQ(error_of(patch(17, 0)), "xdelta beschädigt: Ziel zu groß");
}

}  // namespace
}  // namespace orvel
