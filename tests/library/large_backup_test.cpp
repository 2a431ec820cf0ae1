// A backup with one file past 4 GiB: its sizes and offsets need the ZIP64 records, which the
// restore, libzip and Info-ZIP must all read back. The file is sparse, so it costs no disk
// space; its zeros compress fast on every core.
#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <fstream>

#include "core/checksum.h"
#include "core/utf8path.h"
#include "helpers/programs.h"
#include "libops_fixture.h"
#include "library/backup.h"
#include "library/restore.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

// The CRC-32 and size of a file, read a piece at a time.
std::pair<uint32_t, uint64_t> crc_of_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<uint8_t> buf(16u << 20);
  uint32_t crc = 0;
  uint64_t size = 0;
  while (in) {
    in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
    const auto n = static_cast<size_t>(in.gcount());
    crc = crc32(std::span<const uint8_t>(buf.data(), n), crc);
    size += n;
  }
  return {crc, size};
}

class LargeBackup : public testing::LibraryTest {};

TEST_F(LargeBackup, AnEntryPast4GiBComesBackWithItsSizeAndChecksum) {
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  // Marks at the start, across the 4 GiB line and at the end, zeros between them.
  const uint64_t four_gib = uint64_t{1} << 32;
  const std::string head = "HEAD", across = "ACROSS 4 GiB", tail = "TAIL";
  const uint64_t across_at = four_gib - 5, size = four_gib + (1u << 20) + 3;
  Rom& rom = add_entry("Big");
  rom.file = std::to_string(rom.id) + "__Big.bin";
  const fs::path big = paths_.roms_dir / path_from_utf8(rom.file);
  ASSERT_TRUE(test::make_sparse_file(big, size,
                                     {{0, head}, {across_at, across}, {size - tail.size(), tail}}));
  ASSERT_TRUE(save_database(paths_.db_json, db_));
  // The file's checksum from its pieces, without reading 4 GiB.
  auto bytes = [](const std::string& s) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  };
  uint32_t want = crc32(bytes(head));
  // Joins the CRC of n zero bytes on, a MiB at a time.
  auto add_zeros = [&](uint64_t n) {
    static const std::vector<uint8_t> block(1u << 20, 0);
    const uint32_t block_crc = crc32(block);
    for (; n >= block.size(); n -= block.size())
      want = crc32_combine(want, block_crc, block.size());
    want = crc32_combine(want, crc32(std::span<const uint8_t>(block.data(), n)), n);
  };
  add_zeros(across_at - head.size());
  want = crc32_combine(want, crc32(bytes(across)), across.size());
  add_zeros(size - tail.size() - across_at - across.size());
  want = crc32_combine(want, crc32(bytes(tail)), tail.size());

  const fs::path archive = src_ / path_from_utf8("Gro\xC3\x9F.zip");
  auto made = create_backup(paths_.data_dir, archive, db_.roms, false);
  ASSERT_TRUE(made) << made.error();
  const auto backed_up = Clock::now();

  // libzip reads the entry's ZIP64 sizes; the 32-bit fields could not hold them.
  int err = 0;
  zip_t* za = zip_open(path_bytes(archive).c_str(), ZIP_RDONLY, &err);
  ASSERT_NE(za, nullptr) << err;
  zip_stat_t st;
  ASSERT_EQ(zip_stat(za, ("roms/" + rom.file).c_str(), 0, &st), 0) << zip_strerror(za);
  zip_discard(za);
  EXPECT_EQ(st.size, size);
  EXPECT_EQ(st.crc, want);
  EXPECT_LT(st.comp_size, size / 100);

  // Info-ZIP as an oracle, where it is installed.
  if (test::have_program("unzip")) {
    EXPECT_EQ(test::run_program({"unzip", "-tqq", utf8_from_path(archive)}), 0);
  }
  const auto tested = Clock::now();

  const DataPaths other = make_data_paths(src_ / "Ziel" / "RomDatenbank");
  create_data_folders(other);
  auto restored = restore_backup(other, archive);
  ASSERT_TRUE(restored) << restored.error();
  const fs::path back = other.roms_dir / path_from_utf8(rom.file);
  EXPECT_EQ(fs::file_size(back), size);
  EXPECT_EQ(crc_of_file(back), std::pair(want, size));
  const auto done = Clock::now();
  auto s = [](auto d) { return std::chrono::duration<double>(d).count(); };
  std::printf("backup %.1f s, unzip -t %.1f s, restore and check %.1f s\n", s(backed_up - started),
              s(tested - backed_up), s(done - tested));
}

}  // namespace
}  // namespace orvel
