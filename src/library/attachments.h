// Files attached to a ROM entry, and the copy of a stored file to a place the user chose.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/fileio.h"
#include "core/progress.h"
#include "core/result.h"
#include "library/paths.h"
#include "library/records.h"

namespace orvel {

// Copies the file into the attachments folder and lists it under its file name.
Result<uint64_t> add_attachment(Database& db, const DataPaths& paths, uint64_t rom_id,
                                const std::filesystem::path& file);
Result<void> rename_attachment(Database& db, const std::filesystem::path& db_json, uint64_t rom_id,
                               uint64_t attachment_id, std::string_view name);
Result<void> delete_attachment(Database& db, const DataPaths& paths, uint64_t rom_id,
                               uint64_t attachment_id);

// Copies `source` over `target` (through a temporary file beside the target); refuses when
// both name one file. `progress` hears of every MiB copied.
Result<void> export_file_copy(const std::filesystem::path& source,
                              const std::filesystem::path& target, const Progress& progress = {});
// The refusal of an export whose target is its own source.
std::string same_file_text();

}  // namespace orvel
