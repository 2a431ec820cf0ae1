// Emulator entries: adding, editing, reordering and removing them, their icons, and the
// resolution of stored program paths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/system.h"
#include "library/paths.h"
#include "library/records.h"

namespace orvel {

// Appends an emulator for `program` (which must be an existing regular file), named after the
// program's folder, with the executable's icon when it has one, and saves. The new id.
Result<uint64_t> add_emulator(Database& db, const DataPaths& paths, System system,
                              const std::filesystem::path& program);

// Name (kept when blank), version and template (trimmed; a blank template becomes "{rom}"),
// notes unchanged; saves also when no emulator has the id.
Result<void> update_emulator(Database& db, const std::filesystem::path& db_json, uint64_t id,
                             std::string_view name, std::string_view version, std::string_view args,
                             std::string_view notes);

// Points the emulator at another program file; nothing else changes. Saves.
Result<void> relink_emulator(Database& db, const std::filesystem::path& db_json, uint64_t id,
                             const std::filesystem::path& program);

// Removes the emulator and its icon file, and saves.
Result<void> delete_emulator(Database& db, const DataPaths& paths, uint64_t id);

// Swaps the emulator with its neighbour among the emulators of the same system and saves; an
// unknown id changes nothing and saves nothing.
Result<void> move_emulator(Database& db, const std::filesystem::path& db_json, uint64_t id,
                           bool up);

// Writes `png` as "{id}.png" in `folder` (replacing the earlier icon) and, when the emulator
// exists, points its `icon` at it with the framing reset. Does not save. A failed write
// changes no record and is returned.
Result<void> set_emulator_icon(std::vector<Emulator>& emulators,
                               const std::filesystem::path& folder, uint64_t id,
                               std::span<const uint8_t> png);

// The icon of the emulator's program file, then saves.
Result<void> load_emulator_icon_from_exe(Database& db, const DataPaths& paths, uint64_t id);

// The largest side an emulator icon is shown at, and stored at.
inline constexpr uint32_t EMULATOR_ICON_SIDE = 256;

// The image file as the icon (re-encoded as PNG when it can be decoded, scaled down to fit
// EMULATOR_ICON_SIDE when larger; else its bytes as they are), then saves.
Result<void> set_emulator_icon_from_image(Database& db, const DataPaths& paths, uint64_t id,
                                          const std::filesystem::path& image);

// A stored path as a usable path: absolute ones unchanged, relative ones joined to the
// folder that holds the data folder.
std::filesystem::path resolve_data_path(const std::filesystem::path& data_dir,
                                        std::string_view stored);

// True when the resolved program path is an existing regular file.
bool emulator_file_exists(const std::filesystem::path& data_dir, std::string_view stored);

// True when `p` (links followed) is an existing regular file.
bool is_existing_regular_file(const std::filesystem::path& p);

}  // namespace orvel
