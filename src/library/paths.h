// The data folder, its fixed sub-folders, and the names of the files stored in them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/system.h"

namespace orvel {

// The ten paths of the data folder, fixed for the whole run.
struct DataPaths {
  std::filesystem::path data_dir;         // "RomDatenbank"
  std::filesystem::path roms_dir;         // "roms"
  std::filesystem::path hacks_dir;        // "hacks"
  std::filesystem::path covers_dir;       // "covers"
  std::filesystem::path attachments_dir;  // "attachments"
  std::filesystem::path saves_dir;        // "saves"
  std::filesystem::path emulators_dir;    // "emulatoren"
  std::filesystem::path tmp_dir;          // "tmp"
  std::filesystem::path dats_dir;         // "dats"
  std::filesystem::path db_json;          // "db.json"

  bool operator==(const DataPaths&) const = default;
};

// The name of the data folder beside the executable.
inline constexpr std::string_view DATA_FOLDER_NAME = "RomDatenbank";

// The ten paths of the data folder `data_dir` (nothing is created).
DataPaths make_data_paths(const std::filesystem::path& data_dir);
// Creates the data folder and its eight folders where missing; failures are ignored (the
// operations that need a folder report its absence themselves).
void create_data_folders(const DataPaths& paths);

// The stem of the path's file name ("a.b.sfc" -> "a.b", ".hidden" -> ".hidden"); "ROM" when
// the path has no file name or the stem is not valid UTF-8. Not reduced to safe characters.
std::string path_stem(const std::filesystem::path& path);

// The extension a ROM image from `path` is stored under: its lower-case extension, or the
// system's default extension when it has none. Never empty.
std::string storage_extension(const std::filesystem::path& path, System system);
// The default file extension of a system's images ("sfc", "z64", ...).
std::string_view default_extension(System system);

// The stored name of a save or attachment copied from `path` under `id`:
// "{id}__{reduced stem}.{ext}", or "{id}__{reduced stem}" without an extension.
std::string save_file_name(uint64_t id, const std::filesystem::path& path);

// True when `name` is one plain file name that every system holds as it is
// (is_portable_file_name): no separator, root, drive, stream or device name, no "." or "..".
// Only such names, as stored in db.json, may be turned into paths.
bool is_plain_file_name(std::string_view name);

// `dir` joined with the stored name `name`. A name that is not one plain file name (it may come
// from a restored backup or a taken-over folder) names no file: the result is none, and the
// caller treats the file as missing. Every read, write or removal of a stored file goes
// through this.
std::optional<std::filesystem::path> join_path(const std::filesystem::path& dir,
                                               std::string_view name);

}  // namespace orvel
