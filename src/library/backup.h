// Backup archives: the whole data folder as one ZIP, optionally with the linked ROM files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/progress.h"
#include "core/result.h"
#include "library/records.h"
#include "library/zip_writer.h"

namespace orvel {

struct BackupOutcome {
  size_t linked_included = 0;
  size_t linked_left_out = 0;  // linked ROMs whose files could not be read
  // Files of the data folder that were listed but gone by the time they were read (a test
  // copy removed meanwhile, say): nothing is lost by leaving them out. Entry names, in order.
  std::vector<std::string> vanished;
  // Files and folders whose names an entry cannot hold exactly (not UTF-8, or with a
  // backslash, which unpacking reads as a folder separator), left out with their contents.
  // Their paths below the data folder, made readable, in order.
  std::vector<std::string> unnamable;
};

// Writes the archive beside `target` and renames it over `target` once it is complete, so a
// failed backup leaves an older archive of that name as it was. Full: adds "linked_cache/{id}"
// for every linked ROM whose file can be read. The files are read one after the other and
// compressed on every core (see ZipStreamWriter for the memory this takes); `progress` hears
// of every piece, with the entry being read and the bytes written of all listed.
Result<BackupOutcome> create_backup(const std::filesystem::path& data_dir,
                                    const std::filesystem::path& target,
                                    const std::vector<Rom>& roms, bool full,
                                    const Progress& progress = {});
// As above with other archive writer settings (threads, piece size, where ZIP64 starts).
Result<BackupOutcome> create_backup(const std::filesystem::path& data_dir,
                                    const std::filesystem::path& target,
                                    const std::vector<Rom>& roms, bool full,
                                    const Progress& progress, const ZipWriterOptions& writer);

// "Backup erstellt." / "Backup created.", naming the linked ROMs and the files that were left
// out.
std::string backup_success_text(const BackupOutcome& outcome);

// What the folder walk leaves out and where it has been: paths to skip (as spelled, or the
// same file by device and inode) and the folders already added, so that folder links cannot
// lead the walk in circles.
struct ZipWalk {
  std::vector<std::filesystem::path> skip_paths;
  std::set<std::pair<uint64_t, uint64_t>> skip_files;
  std::set<std::pair<uint64_t, uint64_t>> visited_folders;
  std::vector<std::string> unnamable;  // what was left out for its name (BackupOutcome)
};

// One entry the archive will hold, in archive order.
struct BackupEntry {
  std::string name;  // '/'-separated, folders ending in '/'
  std::filesystem::path source;
  bool folder = false;
  bool linked = false;  // a linked ROM: left out silently when it cannot be read
  uint64_t size = 0;    // as listed, for the progress figures
};

// Lists the contents of `folder` (below `root`, which names the entries) recursively into
// `entries`: each folder's entry right before its contents; a name no entry can hold is left
// out and noted in `walk`. Files are read only when the archive is written. The system's text when a folder cannot be listed.
Result<void> add_folder_to_zip(std::vector<BackupEntry>& entries, const std::filesystem::path& root,
                               const std::filesystem::path& folder, ZipWalk& walk);

}  // namespace orvel
