// The road of one request through the real window frames and the dispatcher: a ROM and two
// patches dropped onto the window, the hacks ticked in the panel, the patched ROM exported
// and its result CRC computed.
#include <gtest/gtest.h>

#include "app/detail/fixture.h"
#include "app/handlers/dispatch_fixture.h"
#include "app/shell/frame.h"
#include "core/fileio.h"
#include "library/patch_builders.h"

namespace orvel {
namespace {

using testing::Bytes;

TEST(PatchedExport, DroppedRomAndPatchesExportInTheirOrder) {
  test::LangGuard german(false);
  test::TempDir dir{"detail_export"};
  test::FakePlatform platform;
  App app;
  app.paths = make_data_paths(dir / "RomDatenbank");
  const DataPaths& p = app.paths;
  for (const auto& d : {p.roms_dir, p.hacks_dir, p.covers_dir, p.attachments_dir, p.saves_dir,
                        p.emulators_dir, p.tmp_dir, p.dats_dir})
    std::filesystem::create_directories(d);

  // The image carries a copier header; the patches are made for the data behind it.
  const Bytes with_header = testing::snes_image("DETAIL TEST", true);
  const Bytes data(with_header.begin() + 512, with_header.end());
  Bytes first = data;
  first[0x10] = 0xAA;
  first[0x11] = 0xBB;
  Bytes second = first;
  second[0x11] = 0xCC;  // over the first patch's byte: only the stated order gives this
  second[0x200] = 0xDD;
  const Bytes ips = testing::make_ips({{0x10, {0xAA, 0xBB}}});
  const Bytes bps = testing::make_bps(first, second);  // checks that it gets `first`
  auto put = [&](const char* name, const Bytes& bytes) {
    const std::filesystem::path path = dir / "in" / name;
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(write_file_replacing(path, bytes));
    return path;
  };
  const auto rom_path = put("Detail Test (USA).sfc", with_header);
  const auto ips_path = put("1 Basis.ips", ips);
  const auto bps_path = put("2 Feinschliff.bps", bps);

  test::UiHarness ui(ImVec2(1160, 3200));
  Frame frame;
  frame.platform = &platform;
  auto draw = [&] { frame_update(app, frame); };
  auto click = [&](std::string_view label, size_t n = 0) {
    for (const RecordedItem& i : ui.items())
      if (i.label == label && n-- == 0) {
        ui.click_at(ImVec2((i.min.x + i.max.x) / 2, (i.min.y + i.max.y) / 2), draw);
        ui.frame(draw);
        return true;
      }
    return false;
  };

  frame.dropped = {rom_path};
  ui.frame(draw);
  ASSERT_EQ(app.db.roms.size(), 1u) << app.status;
  ASSERT_EQ(app.selected, app.db.roms[0].id);
  frame.dropped = {ips_path, bps_path};
  ui.frame(draw);
  ui.frame(draw);
  const Rom& rom = app.db.roms[0];
  ASSERT_TRUE(rom.has_copier_header);
  EXPECT_TRUE(app.strip_copier_header) << "the panel's option starts from the ROM";
  const HackSet* set = find_hack_set(rom, rom.active_set);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->hacks.size(), 2u) << app.status;
  EXPECT_NE(ui.find("Wird angewendet (Reihenfolge) · 2"), nullptr);

  // Untick the second hack and tick it again in the panel.
  ASSERT_TRUE(click("##enabled", 1));
  EXPECT_FALSE(find_hack_set(app.db.roms[0], rom.active_set)->hacks[1].enabled);
  EXPECT_NE(ui.find("Wird angewendet (Reihenfolge) · 1"), nullptr);
  ASSERT_TRUE(click("##enabled", 1));
  EXPECT_NE(ui.find("Wird angewendet (Reihenfolge) · 2"), nullptr);

  const std::filesystem::path out = dir / "out" / "patched.sfc";
  std::filesystem::create_directories(out.parent_path());
  platform.choose({out});
  ASSERT_TRUE(click("Ausgewählte Hacks anwenden → ROM exportieren"));
  EXPECT_FALSE(app.status_is_error) << app.status;
  auto written = read_file(out);
  ASSERT_TRUE(written) << app.status;
  EXPECT_EQ(*written, second);

  // The result CRC of the same application, shown in the panel.
  ASSERT_TRUE(click("Ergebnis-CRC berechnen"));
  const std::string crc = crc_hex(crc32(second));
  ASSERT_TRUE(app.result_crc);
  EXPECT_EQ(app.result_crc->second, crc);
  EXPECT_NE(ui.find(crc), nullptr);

  // Unticking a hack makes it another result: the old value leaves the screen.
  ASSERT_TRUE(click("##enabled", 0));
  EXPECT_FALSE(app.result_crc);
  EXPECT_EQ(ui.find(crc), nullptr);
}

}  // namespace
}  // namespace orvel
