// Patches made by the xdelta3 program must decode to exactly what xdelta3 itself decodes.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "core/fileio.h"
#include "core/patch.h"
#include "core/text.h"
#include "core/utf8path.h"
#include "core/vcdiff_helpers.h"
#include "helpers/system_calls.h"

namespace fs = std::filesystem;

namespace orvel {
namespace {

using test::Bytes;

// Gives each test a directory of its own and runs xdelta3 in it. The encode and reference helpers
// reuse fixed file names, so each call replaces the files of the one before; results are read into
// memory before they return.
class XdeltaOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps tests running side by side in separate processes out of each
    // other's files.
    dir_ = fs::temp_directory_path() /
           ("orvel_xdelta_" + std::to_string(test::process_id()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An interrupted run never reaches TearDown, and a later process may get the same id, so
    // leftovers are cleared first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // A fatal failure in SetUp skips the test body, while TearDown still removes the directory.
    ASSERT_EQ(test::run_program({"xdelta3", "-V"}), 0) << "xdelta3 is needed (scripts/setup)";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The file's path as the tool's argument.
  std::string path(const std::string& name) const { return utf8_from_path(dir_ / name); }
  // ASSERT_TRUE needs a void function and returns only from this one, so the calling helper
  // carries on after a failed write.
  void write(const std::string& name, const Bytes& b) const {
    ASSERT_TRUE(write_file_replacing(dir_ / name, b).has_value());
  }
  // Returning a value rules out ASSERT here: a failed read is recorded and yields empty bytes,
  // which callers must expect.
  Bytes read(const std::string& name) const {
    auto r = read_file(dir_ / name);
    EXPECT_TRUE(r.has_value()) << name;
    return r ? *r : Bytes{};
  }

  // Encodes target against source with the given options and returns the patch.
  Bytes encode(const Bytes& source, const Bytes& target, std::vector<std::string> options) {
    write("src", source);
    write("tgt", target);
    // The -f lets xdelta3 overwrite the patch left by an earlier call in the same test.
    std::vector<std::string> args{"xdelta3", "-e", "-f"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-s", path("src"), path("tgt"), path("patch")});
    EXPECT_EQ(test::run_program(args), 0);
    return read("patch");
  }
  // What xdelta3 decodes the patch to, over `source`; checksums not verified when `unchecked`.
  Bytes reference(const Bytes& source, const Bytes& patch, bool unchecked = false) {
    write("rom", source);
    write("p", patch);
    std::vector<std::string> args{"xdelta3", "-d", "-f"};
    if (unchecked) args.push_back("-n");
    args.insert(args.end(), {"-s", path("rom"), path("p"), path("out")});
    EXPECT_EQ(test::run_program(args), 0);
    return read("out");
  }

  fs::path dir_;
};

// Each 64-bit draw fills eight bytes, lowest first, by shifting, so a seed gives the same bytes
// whatever the host's byte order; a last partial group drops the unused high bytes.
Bytes random_bytes(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  Bytes b(n);
  for (size_t i = 0; i < n; i += 8) {
    uint64_t v = rng();
    for (size_t j = 0; j < 8 && i + j < n; ++j) b[i + j] = uint8_t(v >> (8 * j));
  }
  return b;
}

// Text-like bytes, which the secondary compressors can shrink.
Bytes word_bytes(size_t n, uint64_t seed) {
  static const char* words[] = {"level ", "sprite ", "palette ", "hack ", "stage ", "boss "};
  std::mt19937_64 rng(seed);
  Bytes b;
  while (b.size() < n) test::append(b, words[rng() % 6]);
  // The loop stops at the first word reaching n, up to 7 bytes over, so the excess is cut off.
  b.resize(n);
  return b;
}

// Scattered small edits, a few inserted runs of text and one block moved elsewhere.
Bytes edited(const Bytes& source, size_t edits, uint64_t seed) {
  std::mt19937_64 rng(seed);
  Bytes t = source;
  for (size_t i = 0; i < edits; ++i) {
    // Needs a source longer than 8 bytes. The start is at most size - 9 and a run at most 6 bytes
    // long, so edits stay inside the buffer.
    size_t at = rng() % (t.size() - 8);
    // The bound is drawn anew at each check, so runs are 1 to 6 bytes long and mostly short.
    for (size_t j = 0; j < 1 + rng() % 6; ++j) t[at + j] = uint8_t(rng());
  }
  if (t.size() > 4096) {
    size_t from = rng() % (t.size() / 2), len = t.size() / 16,
           to = t.size() / 2 + rng() % (t.size() / 4);
    // Copied out first, because insert must not take its range from the vector it grows. The
    // original stays in place: 64 KiB of source gains 4096 bytes here and 3000 of text below,
    // 72632 in all.
    Bytes block(t.begin() + from, t.begin() + from + len);
    t.insert(t.begin() + std::min(to, t.size()), block.begin(), block.end());
    Bytes text = word_bytes(3000, seed + 1);
    t.insert(t.begin() + t.size() / 3, text.begin(), text.end());
  }
  return t;
}

TEST_F(XdeltaOracle, DecodesLikeXdelta3) {
  const Bytes small = random_bytes(64 << 10, 1);
  const Bytes words = word_bytes(1 << 20, 2);
  const Bytes big = random_bytes(9 << 20, 3);  // more than one 8 MiB window
  Bytes longer = edited(words, 2000, 4);
  test::append(longer, word_bytes(300 << 10, 5));
  // Edits also lengthen the 400 KiB prefix, to 438200 bytes, still well under the 1 MiB source.
  Bytes shorter = edited(Bytes(words.begin(), words.begin() + (400 << 10)), 2000, 6);
  struct Case {
    const char* name;
    // Refers to the locals above, which outlive the table; targets are mostly temporaries and so
    // are held by value.
    const Bytes& source;
    Bytes target;
    std::vector<std::string> options;
  } cases[] = {
      {"small", small, edited(small, 40, 7), {"-S", "none"}},
      {"small, no checksum, no app header",
       small,
       edited(small, 40, 8),
       {"-S", "none", "-n", "-A"}},
      {"djw", words, edited(words, 3000, 9), {"-S", "djw"}},
      {"lzma", words, edited(words, 3000, 10), {"-S", "lzma"}},
      {"lzma, no checksum", words, edited(words, 3000, 11), {"-S", "lzma", "-n"}},
      {"multi-window", big, edited(big, 500, 12), {"-S", "none"}},
      {"multi-window lzma", big, edited(big, 500, 13), {"-S", "lzma"}},
      // New text in every window: the LZMA streams carry compressed data across windows.
      {"multi-window lzma, new text", small, word_bytes(9 << 20, 14), {"-S", "lzma"}},
      {"target larger than source, djw", words, longer, {"-S", "djw"}},
      {"target smaller than source, lzma", words, shorter, {"-S", "lzma"}},
      {"target smaller than source, djw", words, shorter, {"-S", "djw"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes patch = encode(c.source, c.target, c.options);
    ASSERT_FALSE(patch.empty());
    Bytes want = reference(c.source, patch);
    // Checks the reference itself first, so a later mismatch points at apply_patch and not at
    // xdelta3 or its options.
    ASSERT_EQ(want, c.target);
    auto r = apply_patch(c.source, patch);
    ASSERT_TRUE(r.has_value()) << patch_error_message(r.error());
    EXPECT_TRUE(r->data == want) << "decoded " << r->data.size() << " bytes, want " << want.size();
    EXPECT_TRUE(r->warnings.empty());
  }
}

TEST_F(XdeltaOracle, SecondaryCompressionIsReallyUsed) {
  // Otherwise the DJW and LZMA cases above would prove nothing about those decoders.
  const Bytes words = word_bytes(1 << 20, 2);
  // Same seeds as the "djw" case above, so this is the very target decoded there.
  const Bytes target = edited(words, 3000, 9);
  size_t none = encode(words, target, {"-S", "none"}).size();
  Bytes djw = encode(words, target, {"-S", "djw"});
  Bytes lzma = encode(words, target, {"-S", "lzma"});
  ASSERT_GT(djw.size(), 5u);
  ASSERT_GT(lzma.size(), 5u);
  // Byte 4 follows the three magic bytes and the version; its bit 0 says that a compressor id
  // comes next, in byte 5: 1 for DJW, 2 for LZMA.
  EXPECT_EQ(djw[4] & 1, 1);
  EXPECT_EQ(djw[5], 1);
  EXPECT_EQ(lzma[5], 2);
  EXPECT_LT(djw.size(), none * 9 / 10);
  EXPECT_LT(lzma.size(), none * 9 / 10);
}

TEST_F(XdeltaOracle, WrongSourceRomIsWarnedAboutThroughTheWindowChecksum) {
  const Bytes source = random_bytes(200 << 10, 20);
  const Bytes target = edited(source, 30, 21);
  Bytes wrong = source;
  // XOR with a nonzero value changes every one of these 100 bytes, whatever they held.
  for (size_t i = 1000; i < 1100; ++i) wrong[i] ^= 0x5A;

  Bytes checked = encode(source, target, {"-S", "none"});
  // Messages are German while this is false. It is shared state that outlives the test, hence the
  // reset further down.
  lang_english = true;
  auto r = apply_patch(wrong, checked);
  ASSERT_TRUE(r.has_value());
  // A mismatch does not stop decoding: the output must equal what xdelta3 produces from the same
  // wrong source, which it does only with verification off.
  EXPECT_EQ(r->data, reference(wrong, checked, /*unchecked=*/true));
  EXPECT_EQ(r->warnings, std::vector<std::string>{
                             "The patched ROM does not have the checksum the patch expects."});
  // Reported once per patch, not once per window.
  Bytes big = random_bytes(9 << 20, 22);
  Bytes big_wrong = big;
  // One changed byte near each end reaches both the first and the last 8 MiB window, so a warning
  // per window would give two.
  big_wrong[5] ^= 1;
  big_wrong[big.size() - 5] ^= 1;
  auto many = apply_patch(big_wrong, encode(big, edited(big, 10, 23), {"-S", "none"}));
  ASSERT_TRUE(many.has_value());
  EXPECT_EQ(many->warnings.size(), 1u);
  lang_english = false;

  // Without checksums nothing can be noticed.
  auto unchecked = apply_patch(wrong, encode(source, target, {"-S", "none", "-n"}));
  ASSERT_TRUE(unchecked.has_value());
  EXPECT_TRUE(unchecked->warnings.empty());
}

}  // namespace
}  // namespace orvel
