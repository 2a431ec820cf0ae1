#include "core/fileio.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "core/checksum.h"
#include "helpers/links.h"
#include "helpers/system_calls.h"
#include "helpers/temp_dir.h"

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
  fs::path dir = fs::temp_directory_path() / ("orvel_fileio_" + std::to_string(test::process_id()));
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
  fs::path dir =
      fs::temp_directory_path() / ("orvel_fileio_read_" + std::to_string(test::process_id()));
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

std::string text_of(const fs::path& p) {
  auto b = read_file(p);
  return b ? std::string(b->begin(), b->end()) : std::string("<missing>");
}

// Writes at offsets leave where the next plain write goes alone (Windows moves its file
// pointer on a positioned write), and offsets past 4 GiB reach their place (a sparse file).
TEST(FileIo, WritesAtTheEndAndAtOffsetsOfAnySize) {
  test::TempDir dir("fileio_offsets");
  const fs::path p = dir / "f";
  {
    auto f = File::create(p);
    ASSERT_TRUE(f) << f.error();
    auto span_of = [](std::string_view s) {
      return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    ASSERT_TRUE(f->write(span_of("AAAA")));
    ASSERT_TRUE(f->write_at(1, span_of("B")));
    ASSERT_TRUE(f->write(span_of("CC")));
    ASSERT_TRUE(f->flush());
    ASSERT_TRUE(f->close());
    EXPECT_FALSE(f->is_open());
  }
  EXPECT_EQ(text_of(p), "ABAACC");

  const uint64_t beyond_4g = (uint64_t(5) << 30) + 7;
  {
    auto f = File::create(dir / "sparse");
    ASSERT_TRUE(f);
    const uint8_t z = 'Z';
    ASSERT_TRUE(f->write_at(beyond_4g, std::span(&z, 1)));
    ASSERT_TRUE(f->close());
  }
  auto st = file_status(dir / "sparse");
  ASSERT_TRUE(st) << st.error();
  EXPECT_EQ(st->size, beyond_4g + 1);
  auto f = File::open_read(dir / "sparse");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->size(), beyond_4g + 1);
}

TEST(FileIo, RenameRemoveStatusAndSameFile) {
  test::TempDir dir("fileio_names");
  test::write_text(dir / "new", "new");
  test::write_text(dir / "old", "old");
  ASSERT_TRUE(rename_replacing(dir / "new", dir / "old"));
  EXPECT_EQ(text_of(dir / "old"), "new");
  EXPECT_FALSE(fs::exists(dir / "new"));
  EXPECT_FALSE(rename_replacing(dir / "new", dir / "old"));  // nothing to rename

  // Kinds and sizes; a missing path is the system's error.
  auto file = file_status(dir / "old");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, FileStatus::Kind::Regular);
  EXPECT_EQ(file->size, 3u);
  fs::create_directories(dir / "folder");
  auto folder = file_status(dir / "folder");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->kind, FileStatus::Kind::Folder);
  EXPECT_FALSE(file_status(dir / "missing"));

  // One file under two names or spellings is one file; two files with equal bytes are not.
  fs::create_hard_link(dir / "old", dir / "second name");
  test::write_text(dir / "copy", "new");
  EXPECT_TRUE(same_file(dir / "old", dir / "second name"));
  EXPECT_TRUE(same_file(dir / "old", dir / "folder" / ".." / "old"));
  EXPECT_FALSE(same_file(dir / "old", dir / "copy"));
  EXPECT_FALSE(same_file(dir / "missing", dir / "missing"));

  // Files go; folders stay.
  EXPECT_FALSE(remove_file(dir / "folder"));
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_TRUE(remove_file(dir / "copy"));
  EXPECT_FALSE(fs::exists(dir / "copy"));
  EXPECT_FALSE(remove_file(dir / "copy"));
}

TEST(FileIo, OpeningRefusesFoldersAndLinksWhereAsked) {
  test::TempDir dir("fileio_open");
  fs::create_directories(dir / "folder");
  auto opened = File::open_read(dir / "folder");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), os_error_text(EISDIR));
  EXPECT_FALSE(File::open_read(dir / "missing"));

  test::write_text(dir / "target", "keep");
  test::Links links;
  if (links.file(dir / "target", dir / "link")) {  // not where Wine cannot show it (links.h)
    EXPECT_FALSE(File::create(dir / "link", true));
    EXPECT_EQ(text_of(dir / "target"), "keep");
    EXPECT_TRUE(File::create(dir / "link"));  // followed when not asked otherwise
    EXPECT_EQ(text_of(dir / "target"), "");
  }
}

// A link is told apart from what it names without following it, and followed when asked.
TEST(FileIo, LinksAreSeenForWhatTheyAre) {
  test::TempDir dir("fileio_links");
  test::write_text(dir / "folder" / "a.txt", "a");
  test::Links links;
  ASSERT_TRUE(links.folder(dir / "folder", dir / "folder-link"));
  EXPECT_TRUE(is_link(dir / "folder-link"));
  for (const char* plain : {"folder", "folder/a.txt", "missing"})
    EXPECT_FALSE(is_link(dir / plain)) << plain;
  auto own = file_status(dir / "folder-link", false);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->kind, FileStatus::Kind::Other);
  auto followed = file_status(dir / "folder-link");
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->kind, FileStatus::Kind::Folder);
  EXPECT_EQ(followed->id, file_status(dir / "folder")->id);

  if (links.file(dir / "nothing", dir / "dangling")) {  // not where Wine cannot show it
    EXPECT_TRUE(is_link(dir / "dangling"));
    EXPECT_TRUE(file_status(dir / "dangling", false));
    EXPECT_FALSE(file_status(dir / "dangling"));
  }
}

TEST(FileIo, CopyOverReplacesAnExistingFile) {
  test::TempDir dir("fileio_copy");
  test::write_text(dir / "from", "new");
  test::write_text(dir / "to", "old and longer");
  ASSERT_TRUE(copy_file_over(dir / "from", dir / "to"));
  EXPECT_EQ(text_of(dir / "to"), "new");
  ASSERT_TRUE(copy_file_over(dir / "from", dir / "fresh"));
  EXPECT_EQ(text_of(dir / "fresh"), "new");
  auto missing = copy_file_over(dir / "missing", dir / "to");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), os_error_text(ENOENT));
  EXPECT_EQ(text_of(dir / "to"), "new");
}

}  // namespace orvel
