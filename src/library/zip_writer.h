// Writing an ordinary ZIP archive front to back while the entries' data is compressed on every
// core: the archive writer of the backup. libzip compresses on one thread only and takes no
// precompressed data, so the container is written here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"

namespace orvel {

struct ZipWriterOptions {
  int level = 6;                 // Deflate level of file entries
  uint32_t file_mode = 0100644;  // Unix modes in the external attributes
  uint32_t folder_mode = 040755;
  uint16_t dos_date = 0x0021;  // every entry's date and time (1980-01-01 00:00:00)
  uint16_t dos_time = 0x0000;
  unsigned threads = 0;                  // compressing threads; 0: one per core (at most 32)
  size_t chunk_size = size_t{1} << 20;   // data is handed in and compressed in pieces of this
  uint64_t zip64_limit = 0xFFFFFFFFull;  // sizes and offsets from here on need ZIP64 records
};

// Entries are added in archive order. A file's data arrives in pieces of at most `chunk_size`
// bytes; a file of one piece is compressed whole (libdeflate), a longer one piece by piece
// (zlib, each piece primed with the 32 KiB before it and ended with a sync flush), so the
// pieces join into one Deflate stream that any reader takes. At most 2 * threads + 2 pieces are
// waiting or being compressed at a time; adding a piece beyond that waits for the oldest to be
// written. Memory is therefore bounded by about (2 * threads + 2) * 2 * chunk_size.
class ZipStreamWriter {
 public:
  // Creates (or truncates) the archive file. The system's text on failure.
  static Result<std::unique_ptr<ZipStreamWriter>> create(const std::filesystem::path& file,
                                                         const ZipWriterOptions& options);
  ~ZipStreamWriter();  // stops the threads; an unfinished archive stays incomplete
  ZipStreamWriter(const ZipStreamWriter&) = delete;
  ZipStreamWriter& operator=(const ZipStreamWriter&) = delete;

  // Runs while the writer waits for compressed data, at least every 25 ms.
  void set_waiting_hook(std::function<void()> hook);

  Result<void> add_folder(const std::string& name);  // stored, empty, name ending in '/'
  // Starts a file entry; `expected_size` decides whether its local header carries ZIP64 sizes.
  Result<void> begin_file(const std::string& name, uint64_t expected_size);
  // One piece of the current file, `last` for its final piece (which may be empty).
  Result<void> add_data(std::vector<uint8_t> piece, bool last);
  // Writes everything still waiting, the central directory and the end records, and closes
  // the file.
  Result<void> finish();

  // Bytes of file data (uncompressed) whose compressed form is in the archive.
  uint64_t data_written() const;

  struct Impl;

 private:
  explicit ZipStreamWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvel
