// Save files of a ROM entry: the kind by extension, importing one file or every matching file
// of a folder tree, replacing a save's file, renaming, notes, kind and deleting.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "library/paths.h"
#include "library/records.h"

namespace orvel {

// The kind of save an extension (with or without leading dots, any ASCII case) stands for.
SaveKind save_kind_from_ext(std::string_view ext);

Result<uint64_t> import_save_file(Database& db, const DataPaths& paths, uint64_t rom_id,
                                  const std::filesystem::path& file);

struct SaveImportCounts {
  uint64_t imported = 0;  // files whose name matched the entry and that were imported
  uint64_t examined = 0;  // files of a save kind that were looked at
};
// Imports every save file up to two folder levels below `folder` whose name matches the
// entry's name or file name.
Result<SaveImportCounts> import_saves_from_folder(Database& db, const DataPaths& paths,
                                                  uint64_t rom_id,
                                                  const std::filesystem::path& folder);

// The text before its first '[' or '(', normalised for searching.
std::string save_match_key(std::string_view name);
// Appends every file of `folder` and of its folders down to `depth` further levels.
void collect_save_files(const std::filesystem::path& folder, int depth,
                        std::vector<std::filesystem::path>& out);
// Both keys longer than two characters, and one equal to or contained in the other.
bool save_names_match(std::string_view a, std::string_view b);

Result<void> replace_save_file(Database& db, const DataPaths& paths, uint64_t rom_id,
                               uint64_t save_id, const std::filesystem::path& file);
Result<void> rename_save(Database& db, const std::filesystem::path& db_json, uint64_t rom_id,
                         uint64_t save_id, std::string_view name);
Result<void> set_save_notes(Database& db, const std::filesystem::path& db_json, uint64_t rom_id,
                            uint64_t save_id, std::string_view notes);
Result<void> set_save_kind(Database& db, const std::filesystem::path& db_json, uint64_t rom_id,
                           uint64_t save_id, SaveKind kind);
Result<void> delete_save(Database& db, const DataPaths& paths, uint64_t rom_id, uint64_t save_id);

}  // namespace orvel
