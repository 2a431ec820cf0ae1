// Hack sets and hacks of a ROM entry: adding, deleting, renaming and activating sets;
// importing, deleting and replacing patch files; ticking, hiding, indenting and moving hacks.
// Every operation ends with a save of the database (unless it fails earlier).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/result.h"
#include "library/paths.h"
#include "library/records.h"

namespace orvel {

// Appends an empty set and makes it active; the id is drawn before the entry is looked up.
Result<uint64_t> add_hack_set(Database& db, const std::filesystem::path& db_json, uint64_t rom_id);
Result<void> delete_hack_set(Database& db, const DataPaths& paths, uint64_t rom_id,
                             uint64_t set_id);
Result<void> rename_hack_set(Database& db, const std::filesystem::path& db_json, uint64_t rom_id,
                             uint64_t set_id, std::string_view name);
Result<void> set_active_hack_set(Database& db, const std::filesystem::path& db_json,
                                 uint64_t rom_id, uint64_t set_id);

// Copies the patch file into the hacks folder and appends an enabled hack to the set.
Result<uint64_t> import_hack_file(Database& db, const DataPaths& paths, uint64_t rom_id,
                                  uint64_t set_id, const std::filesystem::path& file);
Result<void> delete_hack(Database& db, const DataPaths& paths, uint64_t rom_id, uint64_t set_id,
                         uint64_t hack_id);
// Stores a new file for the hack under its own id; the other fields stay.
Result<void> replace_hack_version(Database& db, const DataPaths& paths, uint64_t rom_id,
                                  uint64_t set_id, uint64_t hack_id,
                                  const std::filesystem::path& file);

Result<void> set_hack_enabled(Database& db, const std::filesystem::path& db_json, uint64_t rom_id,
                              uint64_t set_id, uint64_t hack_id, bool enabled);
// Hiding also unticks; showing leaves the tick as it is.
Result<void> set_hack_hidden(Database& db, const std::filesystem::path& db_json, uint64_t rom_id,
                             uint64_t set_id, uint64_t hack_id, bool hidden);
Result<void> show_all_hacks(Database& db, const std::filesystem::path& db_json, uint64_t rom_id,
                            uint64_t set_id);
// level + step, held within 0 to 8.
Result<void> change_hack_level(Database& db, const std::filesystem::path& db_json, uint64_t rom_id,
                               uint64_t set_id, uint64_t hack_id, int32_t step);
// Exchanges the hack with the nearest visible hack before (up) or after it.
Result<void> move_hack(Database& db, const std::filesystem::path& db_json, uint64_t rom_id,
                       uint64_t set_id, uint64_t hack_id, bool up);

}  // namespace orvel
