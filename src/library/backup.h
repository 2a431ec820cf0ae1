// Backup archives: the whole data folder as one ZIP, optionally with the linked ROM files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "library/records.h"

struct zip;

namespace orvel {

// How entries are written: file entries Deflate at `level` with Unix mode `file_mode`, folder
// entries stored with `folder_mode`, every entry dated with the fixed MS-DOS date and time.
struct ZipEntryOptions {
  int level = 6;
  uint32_t file_mode = 0100644;
  uint32_t folder_mode = 040755;
  uint16_t dos_date = 0x0021;  // 1980-01-01
  uint16_t dos_time = 0x0000;  // 00:00:00
};

struct BackupOutcome {
  size_t linked_included = 0;
  size_t linked_left_out = 0;  // linked ROMs whose files could not be read
};

// Writes the archive beside `target` and renames it over `target` once it is complete, so a
// failed backup leaves an older archive of that name as it was. Full: adds "linked_cache/{id}"
// for every linked ROM whose file can be read.
Result<BackupOutcome> create_backup(const std::filesystem::path& data_dir,
                                    const std::filesystem::path& target,
                                    const std::vector<Rom>& roms, bool full);

// "Backup erstellt." / "Backup created.", naming the linked ROMs that were left out.
std::string backup_success_text(const BackupOutcome& outcome);

// What the folder walk leaves out and where it has been: paths to skip (as spelled, or the
// same file by device and inode) and the folders already added, so that folder links cannot
// lead the walk in circles.
struct ZipWalk {
  std::vector<std::filesystem::path> skip_paths;
  std::set<std::pair<uint64_t, uint64_t>> skip_files;
  std::set<std::pair<uint64_t, uint64_t>> visited_folders;
};

// Adds the contents of `folder` (below `root`, which names the entries) recursively. Files are
// checked for reading when added; their bytes are read and compressed when the archive is
// closed.
Result<void> add_folder_to_zip(::zip* archive, const std::filesystem::path& root,
                               const std::filesystem::path& folder, ZipWalk& walk,
                               const ZipEntryOptions& options);

}  // namespace orvel
