// The file layer: every call into the operating system's files goes through here (its
// POSIX form in fileio_posix.cpp, its Win32 form in fileio_windows.cpp). Whole-file reading
// and replacing writes: every write that replaces a file goes to a temporary file beside it,
// is flushed to disk and renamed over the target, so a failure (disk full, power cut) leaves
// the old file or the new one, never a half-written one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress.h"
#include "core/result.h"

namespace orvel {

// The bytes of a regular file; a folder, a dangling link or an unreadable file is an error
// whose text is the operating system's reason.
Result<std::vector<uint8_t>> read_file(const std::filesystem::path& path);

// Reserves room for `n` bytes in `out` without touching it. Large buffers ask for huge pages,
// so that filling them takes one page fault per 2 MiB instead of one per 4 KiB.
void reserve_bytes(std::vector<uint8_t>& out, size_t n);

// Writes `bytes` to `tmp_path`, flushes it (fsync) and renames it over `path`. On failure the
// temporary file is removed and `path` is untouched. The error text is the system's reason.
Result<void> write_file_replacing(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                  const std::filesystem::path& tmp_path);
// As above with the temporary file `path` + ".tmp".
Result<void> write_file_replacing(const std::filesystem::path& path,
                                  std::span<const uint8_t> bytes);
inline Result<void> write_file_replacing(const std::filesystem::path& path, std::string_view text) {
  return write_file_replacing(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// As read_file and write_file_replacing, reading or writing a MiB at a time and telling
// `progress` after each: `task` with the file's name and the bytes done of the file's size.
// With an empty `progress` they are the plain ones.
Result<std::vector<uint8_t>> read_file(const std::filesystem::path& path, const Progress& progress,
                                       std::string_view task);
Result<void> write_file_replacing(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                  const Progress& progress, std::string_view task);

// Whether write_file_replacing(path, ..., tmp_path) could work now: `path` is no folder and
// `tmp_path` can be created beside it. A temporary file made for the test is removed again;
// nothing else is touched. The error text is the system's reason.
Result<void> probe_replaceable(const std::filesystem::path& path,
                               const std::filesystem::path& tmp_path);

// The operating system's text for errno `err` (as std::strerror gives it).
std::string os_error_text(int err);

// An open file, closed when it goes (Windows refuses to rename or remove a file that is still
// open, so callers close before they do either). Sizes and offsets are 64-bit on every
// system. Every error is the system's text.
class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // A regular file opened for reading. A folder ("Is a directory"), FIFO or device ("Invalid
  // argument") is refused without waiting on it.
  static Result<File> open_read(const std::filesystem::path& path);
  // `path` created, or emptied, for writing. With `no_follow` a link at `path` is refused
  // rather than followed.
  static Result<File> create(const std::filesystem::path& path, bool no_follow = false);

  bool is_open() const;
  // The size of the open file.
  Result<uint64_t> size() const;
  // Up to `n` bytes into `out`; fewer only at the end of the file.
  Result<size_t> read(uint8_t* out, size_t n);
  // All of `bytes` at the current end of what was written.
  Result<void> write(std::span<const uint8_t> bytes);
  // All of `bytes` at `offset`, leaving where write() goes on unchanged.
  Result<void> write_at(uint64_t offset, std::span<const uint8_t> bytes);
  // Asks the system to start writing the range to disk now (Linux); a hint only, so that the
  // closing flush has less to wait for.
  void start_writeback(uint64_t offset, uint64_t length);
  // Everything written is on the disk when this returns.
  Result<void> flush();
  // Closes the file, reporting what the close reports; a closed File stays empty.
  Result<void> close();

 private:
  friend class FileBytes;
  intptr_t handle_ = -1;  // the descriptor or HANDLE
  uint64_t position_ = 0;
};

// A file written at `tmp` beside its target and renamed over the target once complete.
// Whatever happens before commit() (an error, an exception, a return) leaves the target as it
// was and the temporary file gone.
class ReplacingFile {
 public:
  static Result<ReplacingFile> create(const std::filesystem::path& target,
                                      const std::filesystem::path& tmp);
  ReplacingFile(ReplacingFile&& other) noexcept;
  ReplacingFile& operator=(ReplacingFile&&) = delete;
  ~ReplacingFile();

  File& file() { return file_; }
  // Flushes the file to disk, closes it and renames it over the target; on failure the
  // temporary file is removed and the target is untouched.
  Result<void> commit(bool release_in_background = false);

 private:
  ReplacingFile() = default;
  void discard();

  File file_;
  std::filesystem::path target_, tmp_;
  bool pending_ = false;
};

// Renames `from` over `to`, replacing a file there in one step. With `release_in_background`
// a large replaced file's freeing is left to another thread where the system allows that.
Result<void> rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                              bool release_in_background = false);
// Removes a file or link, never a folder.
Result<void> remove_file(const std::filesystem::path& path);
// Copies the regular file `from` to `to`, replacing a file there. Not durable: for copies
// whose target can be made again from the source.
Result<void> copy_file_over(const std::filesystem::path& from, const std::filesystem::path& to);

// True when `path` itself is a link to something else (a symbolic link; on Windows also a
// junction), whether what it names exists or not.
bool is_link(const std::filesystem::path& path);

// What a path names, links followed (or not, with `follow` false: a link is then Other).
struct FileStatus {
  enum class Kind { Regular, Folder, Other } kind = Kind::Other;
  uint64_t size = 0;
  // The same pair for the same file: device and inode, or volume and file index.
  std::pair<uint64_t, uint64_t> id{};
};
Result<FileStatus> file_status(const std::filesystem::path& path, bool follow = true);
// True when both paths exist and name one file: the same device and inode, or volume and
// file index (hard links, case variants on a case-insensitive disk), or the same canonical
// path.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// The whole of a file. A large file is mapped rather than read where the system allows it:
// filling fresh memory as large as the file can cost more than using it. Only for files that
// are replaced by renaming, never changed in place, while the bytes are in use; on Windows a
// mapped file cannot be replaced at all, so the bytes are let go before the file is written.
class FileBytes {
 public:
  FileBytes() = default;
  FileBytes(FileBytes&& o) noexcept;
  FileBytes& operator=(FileBytes&&) = delete;
  ~FileBytes();
  std::span<const uint8_t> bytes() const { return {data_, size_}; }

  static Result<FileBytes> read(const std::filesystem::path& path);

 private:
  // Reads the open `file` of `size` bytes into memory of its own.
  static Result<FileBytes> read_unmapped(File& file, uint64_t size,
                                         const std::filesystem::path& path);
  // The open `file` of `size` bytes mapped for reading; null where the system does not map it.
  static uint8_t* map(File& file, uint64_t size);
  // Releases what map() gave.
  static void unmap(uint8_t* data, size_t size);

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;
};

}  // namespace orvel
