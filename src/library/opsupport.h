// Helpers shared by the library operations: reading the files a user hands in, writing and
// removing stored copies, drawing ids, finding records, and the shared message texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress.h"
#include "core/result.h"
#include "library/records.h"

namespace orvel::ops {

// The whole content of a regular file (an empty one too). Folders, FIFOs and devices are
// refused without opening them (a FIFO would block the read). The error is the operating
// system's text.
Result<std::vector<uint8_t>> read_source(const std::filesystem::path& path);
// As above, telling `progress` of every MiB read under `task`.
Result<std::vector<uint8_t>> read_source(const std::filesystem::path& path,
                                         const Progress& progress, std::string_view task);

// Writes a stored copy through a temporary file beside it, so the file of that name is
// either the old one or the new one. The error is the operating system's text.
Result<void> write_stored(const std::filesystem::path& dir, std::string_view name,
                          std::span<const uint8_t> bytes, const Progress& progress = {},
                          std::string_view task = {});

// Copies `source` over `target` through a temporary file beside it (flushed, then renamed),
// a MiB at a time, telling `progress` after each under `task`. Only regular files are copied.
// The error is the operating system's text.
Result<void> copy_replacing(const std::filesystem::path& source,
                            const std::filesystem::path& target, const Progress& progress = {},
                            std::string_view task = {});

// Removes a stored file; failures and names that are not one plain file name are ignored.
void remove_stored(const std::filesystem::path& dir, std::string_view name);

// Saves the library after a record was switched from its stored file `old_name` in `dir` to
// the already written `new_name`, so that db.json and the folder agree whatever fails: the old
// file goes only once db.json names the new one; a failed save removes the new file instead
// and calls `restore`, which puts the old name back into the record. Under an unchanged name
// the file was already replaced whole and nothing is removed or restored.
Result<void> save_switched_file(const std::filesystem::path& db_json, const Database& db,
                                const std::filesystem::path& dir, std::string_view old_name,
                                std::string_view new_name, const std::function<void()>& restore);

// The path as text, every byte sequence that is not valid UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);
// True when the path's bytes are valid UTF-8, so that its text form names the same file.
bool path_is_text(const std::filesystem::path& path);
// The whole file name of the path when it has one and it is valid UTF-8.
std::optional<std::string> file_name_text(const std::filesystem::path& path);

// The lower-case extension of the path's file name.
std::string extension_of(const std::filesystem::path& path);

// Brings an image of `system` into the form analysis and patches expect: N64 images in
// big-endian order, Mega Drive images de-interleaved. An image already in that form is kept
// as it is, without a copy.
void normalise_image(System system, std::vector<uint8_t>& image);

// "Datei nicht lesbar: {}" and the other texts several operations share.
std::string text_not_readable(std::string_view reason);
std::string text_copy_failed(std::string_view reason);
std::string text_rom_not_found();

}  // namespace orvel::ops
