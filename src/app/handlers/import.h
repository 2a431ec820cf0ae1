// Importing files by their kind: DAT collections, ROM copies, patches into the active hack
// set, cover images and attachments. Serves dropped files and the "import ROM" dialog.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/app.h"

namespace orvel {

// What a file is imported as, by its name alone.
enum class ImportKind : uint8_t { Dat, Rom, Patch, Image, Other };
ImportKind import_kind(const std::filesystem::path& path);

// Imports every path in order by its kind. Patches, images and other files go to the selected
// ROM, else to the ROM imported last in this call. The ROM imported last becomes the
// selection; the status line gets one text per path, joined by "  •  ", flagged as an error
// when any path failed or was a possible duplicate.
void import_paths(App& app, const std::vector<std::filesystem::path>& paths);

}  // namespace orvel
