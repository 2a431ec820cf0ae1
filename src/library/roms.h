// ROM entries: creating them from a file or a folder tree, deleting them with every file they
// own, pointing them at another file, copying a linked file in, testing whether their file is
// there, and setting their cover image.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress.h"
#include "core/result.h"
#include "core/rominfo.h"
#include "core/system.h"
#include "library/paths.h"
#include "library/records.h"

namespace orvel {

// The lower-case extensions that count as ROM images (folder walk, file dialogs, drops).
inline constexpr std::array<std::string_view, 35> ROM_EXTENSIONS = {
    "sfc", "smc", "swc", "fig", "z64", "v64", "n64", "u64", "nes", "fds", "unf", "unif",
    "gb",  "gbc", "sgb", "gba", "agb", "md",  "gen", "smd", "68k", "sms", "gg",  "sg",
    "nds", "srl", "dsi", "ids", "cue", "cso", "iso", "img", "pbp", "bin", "rom"};
bool is_rom_extension(std::string_view lower_ext);

// Appends a new entry with one empty, active hack set; draws no id and does not save.
Rom& add_rom_record(Database& db, uint64_t rom_id, uint64_t set_id, System system, std::string name,
                    std::string file, std::optional<std::string> link, const RomInfo& info,
                    uint32_t raw_crc32);

// CRC-32 of the whole (normalised) image, given the analysis of it: derived from the body's
// CRC and the few header bytes before it, so the image is not checksummed a second time.
uint32_t raw_crc32_of(System system, std::span<const uint8_t> image, const RomInfo& info);

// Links the file as a new entry (its system detected, `fallback` when nothing is
// recognised); saves. Returns the new ROM id. `progress` hears of the reading.
Result<uint64_t> link_rom_file(Database& db, const std::filesystem::path& db_json, System fallback,
                               const std::filesystem::path& file, const Progress& progress = {});

struct LinkCounts {
  uint64_t linked = 0;
  uint64_t failed = 0;
};
// Links every ROM file of the folder and of its folders down to eight levels below it.
// `progress` hears of every file read, as "n of m".
LinkCounts link_rom_folder(Database& db, const std::filesystem::path& db_json, System fallback,
                           const std::filesystem::path& folder, const Progress& progress = {});
// Appends the paths with a ROM extension, a subfolder's files before its parent's later entries.
void collect_rom_files(const std::filesystem::path& folder, int depth,
                       std::vector<std::filesystem::path>& out);

// Removes the entry and every file it owns (never a linked file); saves.
Result<void> delete_rom(Database& db, const DataPaths& paths, uint64_t rom_id);
// Points the entry at another existing file; the recorded facts stay; saves.
Result<void> set_rom_link(Database& db, const std::filesystem::path& db_json, uint64_t rom_id,
                          const std::filesystem::path& file);
// Turns a linked entry into a stored one by copying the linked file into the roms folder.
// `progress` hears of the reading and the writing.
Result<void> copy_linked_rom_into_database(Database& db, const DataPaths& paths, uint64_t rom_id,
                                           const Progress& progress = {});
// Whether the entry's file (linked or stored) exists and is not a folder; one metadata query.
bool rom_file_present(const std::filesystem::path& roms_dir, const Rom& rom);

// Stores the image bytes as the entry's cover ("png", "jpg", "jpeg" or "bmp" by `extension`,
// else "png") and resets the framing.
Result<void> set_cover_from_bytes(Database& db, const DataPaths& paths, uint64_t rom_id,
                                  std::span<const uint8_t> bytes, std::string_view extension);
// Reads an image file, checks its signature and stores it as the cover.
Result<void> set_cover_from_file(Database& db, const DataPaths& paths, uint64_t rom_id,
                                 const std::filesystem::path& file);
// True when the leading bytes carry the signature of an image format the decoder knows.
bool has_image_signature(std::span<const uint8_t> bytes);

}  // namespace orvel
