#include "library/exe_icon.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include "core/fileio.h"
#include "core/ico.h"
#include "core/image.h"
#include "helpers/pe_builder.h"

namespace orvel {
namespace {

using test::Bytes;
using test::GroupEntry;
using test::Resource;

Image decode_result(const std::optional<Bytes>& png) {
  EXPECT_TRUE(png.has_value());
  if (!png) return {};
  EXPECT_TRUE(has_png_signature(*png));
  auto img = decode_png(*png, 0);
  EXPECT_TRUE(img.has_value());
  return img ? *img : Image{};
}

std::array<uint8_t, 4> pixel(const Image& img, uint32_t x, uint32_t y) {
  std::array<uint8_t, 4> p{0, 0, 0, 255};
  for (uint32_t c = 0; c < img.channels; ++c)
    p[c] = img.pixels[(size_t{y} * img.width + x) * img.channels + c];
  return p;
}

uint32_t sz(const Bytes& b) { return uint32_t(b.size()); }

TEST(ExeIcon, LargestImageOfHighestBitCountIsTaken) {
  Bytes a = test::icon_bitmap32(16, 16, 255, 0, 0);
  Bytes b = test::icon_bitmap32(32, 32, 0, 255, 0);
  Bytes c = test::png_rgba(256, 256, 0, 0, 255);
  for (bool pe32 : {false, true}) {
    Bytes exe = test::exe_with_icons(
        {{16, 16, 32, sz(a), 1}, {32, 32, 32, sz(b), 2}, {0, 0, 32, sz(c), 3}}, {a, b, c}, pe32);
    Image img = decode_result(icon_from_exe(exe));
    EXPECT_EQ(img.width, 256u);
    EXPECT_EQ(img.height, 256u);
    EXPECT_EQ(img.channels, 4u);
    EXPECT_EQ(pixel(img, 10, 10), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  }
}

TEST(ExeIcon, BitCountGoesBeforeSizeAndTiesTakeTheLater) {
  Bytes big8 = test::icon_bitmap8(48, 48, 9, 9, 9);
  Bytes small32 = test::icon_bitmap32(16, 16, 200, 100, 50);
  Image img = decode_result(icon_from_exe(test::exe_with_icons(
      {{48, 48, 8, sz(big8), 1}, {16, 16, 32, sz(small32), 2}}, {big8, small32})));
  EXPECT_EQ(img.width, 16u);
  EXPECT_EQ(pixel(img, 3, 3), (std::array<uint8_t, 4>{200, 100, 50, 255}));

  Bytes first = test::icon_bitmap32(16, 16, 1, 2, 3);
  Bytes second = test::icon_bitmap32(16, 16, 4, 5, 6);
  img = decode_result(icon_from_exe(test::exe_with_icons(
      {{16, 16, 32, sz(first), 1}, {16, 16, 32, sz(second), 2}}, {first, second})));
  EXPECT_EQ(pixel(img, 0, 0), (std::array<uint8_t, 4>{4, 5, 6, 255}));
}

bool left_column(uint32_t x, uint32_t) { return x == 0; }

TEST(ExeIcon, BitmapMaskGivesTransparencyAndPaletteBitmapsDecode) {
  Bytes bmp = test::icon_bitmap32(32, 32, 10, 20, 30, left_column);
  // Image id 7 is missing: its directory entry stays with no data behind it.
  auto ico = icon_file_from_exe(test::exe_with_icons({{32, 32, 32, sz(bmp), 7}}, {bmp}));
  ASSERT_TRUE(ico);
  EXPECT_EQ(ico->size(), 22u);
  EXPECT_FALSE(icon_from_exe(test::exe_with_icons({{32, 32, 32, sz(bmp), 7}}, {bmp})));
  Image got = decode_result(icon_from_exe(test::exe_with_icons({{32, 32, 32, sz(bmp), 1}}, {bmp})));
  EXPECT_EQ(got.width, 32u);
  EXPECT_EQ(got.height, 32u);
  EXPECT_EQ(pixel(got, 0, 5)[3], 0);
  EXPECT_EQ(pixel(got, 1, 5), (std::array<uint8_t, 4>{10, 20, 30, 255}));

  Bytes pal = test::icon_bitmap8(20, 10, 7, 8, 9);
  got = decode_result(icon_from_exe(test::exe_with_icons({{20, 10, 8, sz(pal), 1}}, {pal})));
  EXPECT_EQ(got.width, 20u);
  EXPECT_EQ(got.height, 10u);
  EXPECT_EQ(pixel(got, 19, 9), (std::array<uint8_t, 4>{7, 8, 9, 255}));
}

TEST(ExeIcon, AssembledIconFileFollowsTheGroup) {
  Bytes a = test::icon_bitmap32(16, 16, 1, 1, 1);
  Bytes b = test::png_rgba(32, 32, 2, 2, 2);
  Bytes exe = test::exe_with_icons({{16, 16, 32, sz(a), 1}, {32, 32, 32, sz(b), 2}}, {a, b});
  auto ico = icon_file_from_exe(exe);
  ASSERT_TRUE(ico);
  ASSERT_EQ(ico->size(), 6 + 32 + a.size() + b.size());
  EXPECT_EQ((*ico)[4], 2);
  auto off = [&](size_t i) {
    size_t at = 6 + 16 * i + 12;
    return uint32_t((*ico)[at] | (*ico)[at + 1] << 8 | (*ico)[at + 2] << 16 | (*ico)[at + 3] << 24);
  };
  EXPECT_EQ(off(0), 38u);
  EXPECT_EQ(off(1), 38u + a.size());
  EXPECT_TRUE(std::equal(b.begin(), b.end(), ico->begin() + off(1)));
}

TEST(ExeIcon, DamagedFirstGroupIsSkippedButABadImageEndsTheSearch) {
  Bytes good = test::icon_bitmap32(16, 16, 50, 60, 70);
  Bytes damaged = test::group_data({{16, 16, 32, sz(good), 1}});
  damaged.push_back(0);  // length no longer 6 + 14 * count
  std::vector<Resource> res = {
      {14, 1, {}, false, 0x409, damaged},
      {14, 2, {}, false, 0x409, test::group_data({{16, 16, 32, sz(good), 1}})},
      {3, 1, {}, false, 0x409, good}};
  Image img = decode_result(icon_from_exe(test::build_pe(test::build_rsrc(res))));
  EXPECT_EQ(pixel(img, 0, 0), (std::array<uint8_t, 4>{50, 60, 70, 255}));

  // A valid first group whose image does not decode: no later group is tried.
  Bytes broken = test::icon_bitmap32(16, 16, 1, 1, 1);
  broken.resize(30);
  res = {{14, 1, {}, false, 0x409, test::group_data({{16, 16, 32, sz(broken), 1}})},
         {14, 2, {}, false, 0x409, test::group_data({{16, 16, 32, sz(good), 2}})},
         {3, 1, {}, false, 0x409, broken},
         {3, 2, {}, false, 0x409, good}};
  EXPECT_FALSE(icon_from_exe(test::build_pe(test::build_rsrc(res))));

  // Named groups come before numbered ones; a named group is used when readable.
  Bytes red = test::icon_bitmap32(16, 16, 255, 0, 0);
  res = {{14, 1, {}, false, 0x409, test::group_data({{16, 16, 32, sz(good), 2}})},
         {14, 0, u"MAINICON", true, 0x409, test::group_data({{16, 16, 32, sz(red), 1}})},
         {3, 1, {}, false, 0x409, red},
         {3, 2, {}, false, 0x409, good}};
  img = decode_result(icon_from_exe(test::build_pe(test::build_rsrc(res))));
  EXPECT_EQ(pixel(img, 0, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
}

TEST(ExeIcon, CursorGroupsUseCursorImages) {
  Bytes img = test::icon_bitmap32(16, 16, 3, 4, 5);
  std::vector<Resource> res = {
      {1, 1, {}, false, 0x409, img},
      {3, 1, {}, false, 0x409, test::icon_bitmap32(16, 16, 9, 9, 9)},
      {14, 1, {}, false, 0x409, test::group_data({{16, 16, 32, sz(img), 1}}, 2)}};
  Image got = decode_result(icon_from_exe(test::build_pe(test::build_rsrc(res))));
  EXPECT_EQ(pixel(got, 0, 0), (std::array<uint8_t, 4>{3, 4, 5, 255}));
}

// Sets the 32-bit value at `at` of the resource section inside a built executable.
Bytes patched(Bytes exe, size_t rsrc_at, uint32_t v) {
  test::put32(exe, test::SECTION_FILE + rsrc_at, v);
  return exe;
}

TEST(ExeIcon, MalformedInputGivesNothing) {
  Bytes good = test::icon_bitmap32(16, 16, 1, 2, 3);
  Bytes exe = test::exe_with_icons({{16, 16, 32, sz(good), 1}}, {good});
  ASSERT_TRUE(icon_from_exe(exe));

  std::vector<std::pair<const char*, Bytes>> cases;
  std::string text = "MZ this is just a text file that happens to start with MZ";
  cases.push_back({"text", Bytes(text.begin(), text.end())});
  cases.push_back({"png", test::png_rgba(4, 4, 1, 1, 1)});
  cases.push_back({"empty", {}});
  for (size_t cut : {size_t{2}, size_t{0x40}, size_t{0x80}, size_t{0x200}, size_t{0x230}})
    cases.push_back({"truncated", Bytes(exe.begin(), exe.begin() + cut)});
  Bytes bad_magic = exe;
  test::put16(bad_magic, 0x40 + 24, 0x10C);
  cases.push_back({"magic", bad_magic});
  Bytes huge_lfanew = exe;
  test::put32(huge_lfanew, 0x3C, 0xFFFFFFF0u);
  cases.push_back({"lfanew", huge_lfanew});
  Bytes many_sections = exe;
  test::put16(many_sections, 0x40 + 6, 0xFFFF);
  cases.push_back({"sections", many_sections});
  // Root directory claims 65535 + 65535 entries.
  cases.push_back({"entry count", patched(exe, 12, 0xFFFFFFFFu)});
  // The type entry points back at the root: a loop in the tree.
  cases.push_back({"loop", patched(exe, 20, 0x80000000u)});
  {
    // The group's data entry: RVA outside the section, then a size of 4 GiB.
    std::vector<Resource> res = {
        {3, 1, {}, false, 0x409, good},
        {14, 1, {}, false, 0x409, test::group_data({{16, 16, 32, sz(good), 1}})}};
    Bytes rsrc = test::build_rsrc(res);
    // Data entries follow the tables: root(16+16) + 2 type tables(24 each) + 2 name tables.
    size_t group_entry = 32 + 24 + 24 + 24 + 24 + 16;
    Bytes outside = rsrc, huge = rsrc;
    test::put32(outside, group_entry, 0x7FFF0000u);
    test::put32(huge, group_entry + 4, 0xFFFFFFFFu);
    cases.push_back({"rva outside", test::build_pe(outside)});
    cases.push_back({"huge data size", test::build_pe(huge)});
  }
  // Group entries with huge bytes-in-resource: the offsets would not fit 32 bits.
  cases.push_back(
      {"huge group sizes",
       test::exe_with_icons({{16, 16, 32, 0xFFFFFFF0u, 1}, {16, 16, 32, 0x100, 1}}, {good})});
  // Wrong size recorded in the group: the image no longer lies where the directory says.
  cases.push_back(
      {"wrong size",
       test::exe_with_icons({{16, 16, 32, sz(good) + 100, 1}, {16, 16, 32, sz(good), 1}}, {good})});
  // Directory entry and image disagree on the dimensions.
  cases.push_back({"dims", test::exe_with_icons({{32, 32, 32, sz(good), 1}}, {good})});
  // An embedded PNG without alpha.
  Bytes rgb = test::png_rgba(16, 16, 1, 1, 1, 255, 3);
  cases.push_back({"png rgb", test::exe_with_icons({{16, 16, 32, sz(rgb), 1}}, {rgb})});
  cases.push_back({"no entries", test::exe_with_icons({}, {})});
  cases.push_back({"no icons", test::build_pe(test::build_rsrc({{3, 1, {}, false, 0x409, good}}))});
  for (auto& [name, bytes] : cases) EXPECT_FALSE(icon_from_exe(bytes)) << name;
}

double cpu_seconds(const std::function<void()>& f) {
  std::clock_t start = std::clock();
  f();
  return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// Directories at the format's limits. A reader that reads each entry's whole language table,
// checks every name, or searches the image list once per group entry spends seconds here.
TEST(ExeIcon, DirectoriesAtTheirLimitsCostLinearWork) {
  // 65,536 unusable groups, half of them named by one 32,768-character name, each using the
  // group directory itself as its language table.
  Bytes looping = test::exe_with_looping_groups(32768, 32768, 32768);
  std::optional<Bytes> png;
  double seconds = cpu_seconds([&] { png = icon_from_exe(looping); });
  EXPECT_FALSE(png);
  EXPECT_LT(seconds, 1.0);

  // One group of 65,535 entries, each naming its own one-byte image among 65,535 numbered
  // ones, which follow 65,535 named images as the format orders them.
  std::vector<GroupEntry> entries;
  std::vector<Resource> res;
  for (uint32_t i = 0; i < 65535; ++i) {
    entries.push_back({16, 16, 32, 1, uint16_t(i + 1)});
    res.push_back({3, i + 1, {}, false, 0x409, {uint8_t(i)}});
    char16_t name[] = {u'N',
                       char16_t(u'A' + i / 4096),
                       char16_t(u'A' + i / 256 % 16),
                       char16_t(u'A' + i / 16 % 16),
                       char16_t(u'A' + i % 16),
                       0};
    res.push_back({3, 0, name, true, 0x409, {0}});
  }
  res.push_back({14, 1, {}, false, 0x409, test::group_data(entries)});
  Bytes many = test::build_pe(test::build_rsrc(res));
  std::optional<Bytes> ico;
  seconds = cpu_seconds([&] { ico = icon_file_from_exe(many); });
  EXPECT_LT(seconds, 1.0);
  ASSERT_TRUE(ico);
  EXPECT_EQ(ico->size(), 6u + 16u * 65535 + 65535);
  EXPECT_EQ(ico->back(), uint8_t(65534));
}

TEST(IconDecoder, DecodesIcoFilesAndReportsDamage) {
  Bytes bmp = test::icon_bitmap32(8, 8, 1, 2, 3);
  Bytes ico = test::group_data({{8, 8, 32, sz(bmp), 0}});
  ico.resize(6);
  ico.insert(ico.end(), {8, 8, 0, 0, 1, 0, 32, 0});
  test::add32(ico, sz(bmp));
  test::add32(ico, 22);
  ico.insert(ico.end(), bmp.begin(), bmp.end());
  auto img = decode_image(ico);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 8u);
  EXPECT_EQ(img->channels, 4u);
  Bytes bad = ico;
  test::put32(bad, 6 + 12, 0xFFFFFFF0u);  // image offset beyond the file
  EXPECT_FALSE(decode_ico(bad));
  Bytes empty = {0, 0, 1, 0, 0, 0};
  EXPECT_FALSE(decode_ico(empty));
}

}  // namespace
}  // namespace orvel

namespace orvel {
namespace {

// Executables linked by the MinGW binutils from a resource script holding one icon made by
// ImageMagick (256×256 PNG, 48×48 and 16×16 bitmaps; left half opaque blue, right half
// half-transparent red):
//   windres --preprocessor=cpp app.rc -O coff -o app.o && ld --subsystem windows --entry=0
TEST(ExeIcon, RealExecutablesFromTheMinGwLinker) {
  for (const char* name : {"icon_pe32plus.exe", "icon_pe32.exe"}) {
    auto exe = read_file(std::string(ORVEL_SOURCE_DIR) + "/tests/library/data/" + name);
    ASSERT_TRUE(exe) << name;
    Image img = decode_result(icon_from_exe(*exe));
    EXPECT_EQ(img.width, 256u) << name;
    EXPECT_EQ(img.height, 256u) << name;
    EXPECT_EQ(pixel(img, 10, 10), (std::array<uint8_t, 4>{0, 0, 255, 255})) << name;
    auto right = pixel(img, 200, 100);
    EXPECT_EQ(right[0], 200) << name;
    EXPECT_NEAR(right[3], 128, 1) << name;
  }
}

}  // namespace
}  // namespace orvel
