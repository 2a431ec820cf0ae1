// Restoring a backup archive into the data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress.h"
#include "core/result.h"
#include "library/paths.h"

struct zip;

namespace orvel {

// The database entry is read up to this size; a larger one is refused.
inline constexpr uint64_t MAX_BACKUP_DB_BYTES = 256ull * 1024 * 1024;

// The name of the safety copy of db.json kept before a restore.
inline constexpr std::string_view RESTORE_SAFETY_COPY = "db.vor-wiederherstellung.json";

// Checks the archive without changing anything (it is a ZIP, its db.json reads as a library,
// every entry can be read with a correct checksum), keeps a copy of the current db.json,
// then brings the archive's files in and turns linked ROMs whose files are gone into stored
// copies from the archive's "linked_cache" entries.
// `progress` hears of the checking and the extraction, entry by entry.
Result<void> restore_backup(const DataPaths& paths, const std::filesystem::path& archive,
                            const Progress& progress = {});

// The extraction itself on an opened archive: every entry is written below `scratch` first
// (checksums verified), then moved into the data folder; then the linked ROMs are brought in.
// `db_index` is the database entry and `db_bytes` the validated bytes written as db.json;
// `before_move` runs once everything is staged, and its failure stops the restore there.
Result<void> extract_backup(::zip* archive, const std::filesystem::path& scratch,
                            const DataPaths& paths, uint64_t db_index,
                            const std::vector<uint8_t>& db_bytes,
                            const std::function<Result<void>()>& before_move,
                            const Progress& progress = {});

// The parts of an entry name as a relative path that stays inside the folder it is extracted
// to and that Windows can store; nothing when the name has no such form.
std::optional<std::vector<std::string>> safe_entry_parts(std::string_view name);

// The ROM id of a "linked_cache" entry (parts after the first), or nothing.
std::optional<uint64_t> linked_cache_id(const std::vector<std::string>& parts);

}  // namespace orvel
