#include "core/fileio.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "core/checksum.h"

namespace fs = std::filesystem;

namespace orvel {

TEST(Checksum, KnownValues) {
  const std::string s = "123456789";
  std::span<const uint8_t> b(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  EXPECT_EQ(crc32(b), 0xCBF43926u);
  EXPECT_EQ(crc32(b.subspan(4), crc32(b.first(4))), 0xCBF43926u);
  EXPECT_EQ(adler32(b), 0x091E01DEu);
}

// Combining matches the CRC of the joined bytes at every split, and agrees with zlib's for
// lengths past 4 GiB where zlib takes them.
TEST(Checksum, CombineAnyLength) {
  std::vector<uint8_t> bytes(3000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 13);
  const std::span<const uint8_t> all(bytes);
  for (size_t split : {size_t(0), size_t(1), size_t(7), size_t(1500), size_t(2999), size_t(3000)})
    EXPECT_EQ(crc32_combine(crc32(all.first(split)), crc32(all.subspan(split)), all.size() - split),
              crc32(all))
        << split;
  if constexpr (sizeof(z_off_t) == 8) {
    for (uint64_t len : {uint64_t(5) << 30, (uint64_t(1) << 32) + 3, uint64_t(1) << 40})
      EXPECT_EQ(crc32_combine(0x12345678u, 0x9ABCDEF0u, len),
                ::crc32_combine(0x12345678u, 0x9ABCDEF0u, z_off_t(len)))
          << len;
  }
}

TEST(FileIo, ReplacingWriteKeepsOldFileOnFailure) {
  fs::path dir = fs::temp_directory_path() / ("orvel_fileio_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::path target = dir / "db.json";
  ASSERT_TRUE(write_file_replacing(target, std::string_view("old")).has_value());
  // A folder where the temporary file should go makes the write fail.
  fs::create_directory(dir / "db.json.tmp");
  auto r = write_file_replacing(target, std::string_view("new"));
  EXPECT_FALSE(r.has_value());
  auto back = read_file(target);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(std::string(back->begin(), back->end()), "old");
  EXPECT_FALSE(read_file(dir).has_value());
  EXPECT_FALSE(read_file(dir / "missing").has_value());
  fs::remove_all(dir);
}

// Reading goes through a small buffer into memory reserved by the file's size: every size
// around the buffer and the huge-page threshold reads back byte for byte, and a file whose
// size the system reports as 0 is still read to its end.
TEST(FileIo, ReadFileReturnsEveryByte) {
  fs::path dir = fs::temp_directory_path() / ("orvel_fileio_read_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (size_t size :
       {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), (size_t(4) << 20) + 3}) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + i / 251);
    const fs::path file = dir / std::to_string(size);
    ASSERT_TRUE(write_file_replacing(file, bytes).has_value());
    auto back = read_file(file);
    ASSERT_TRUE(back.has_value()) << size;
    EXPECT_TRUE(*back == bytes) << size;
  }
  auto status = read_file("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  EXPECT_GT(status->size(), 0u);
  fs::remove_all(dir);
}

}  // namespace orvel
