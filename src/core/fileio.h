// Whole-file reading and replacing writes. Every write that replaces a file goes to a
// temporary file beside it, is flushed to disk and renamed over the target, so a failure
// (disk full, power cut) leaves the old file or the new one, never a half-written one.
#pragma once

#include <cstdint>
#include <filesystem>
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
Result<void> write_file_replacing(const std::filesystem::path& path,
                                  std::span<const uint8_t> bytes,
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

}  // namespace orvel
