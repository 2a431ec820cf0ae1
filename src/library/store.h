// Moving the library between memory and db.json: loading (with the damaged-file rescue),
// migration of older files, and saving through a temporary file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/result.h"
#include "library/paths.h"
#include "library/records.h"

namespace orvel {

struct LoadResult {
  Database db;
  std::optional<std::string> warning;  // finished text for the status line
};

// Reads db.json. Never fails: a missing file gives an empty library; a damaged file is copied
// to "db.defekt-{unix time}.json" and an empty library comes back with a warning. When that
// copy fails, or db.json cannot be read at all, the returned library carries an active
// `save_guard`, so that save_database does not overwrite the only copy of the old library.
// A migrated library is saved at once (a failure there is ignored).
LoadResult load_database(const DataPaths& paths);

// The db.json bytes as a Database, or the reading error ("... at line L column C"). Only
// reads; does not migrate.
Result<Database> parse_database(std::span<const uint8_t> bytes);

// Repairs the legacy parts of a freshly read library in place; true when anything changed.
bool migrate_database(Database& db);

// The larger of `running_max` and every id inside the ROM entry.
uint64_t max_record_id(const Rom& rom, uint64_t running_max);

// Writes the whole library to `db_json` (through "db.json.tmp" beside it, flushed to disk and
// renamed over). Error: "Speichern fehlgeschlagen: {}" / "Saving failed: {}". While
// `db.save_guard` is active and db.json on disk is still the file that could not be kept, the
// save is refused with a text telling the user what to do.
Result<void> save_database(const std::filesystem::path& db_json, const Database& db);

// The error of the latest save_database when it failed, taken once: many callers drop a
// save's result, and whoever shows the outcome of a user's action asks here afterwards, so
// that a change kept only in memory never looks saved. A later successful save (which writes
// the whole library) clears it.
std::optional<std::string> take_save_failure();

// Whether the library can be saved at all: the data folder takes new files and db.json is not
// in the way. Nothing when it can, else the finished text for the status line. Writes and
// removes only the save's own temporary file.
std::optional<std::string> unwritable_data_folder(const DataPaths& paths);

}  // namespace orvel
