// Taking over the data folder of an older program (or another copy of this one) into the
// current, still empty library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "core/progress.h"
#include "core/result.h"
#include "library/paths.h"

namespace orvel {

// Copies the old data folder (the chosen folder, or its "RomDatenbank") into the current one,
// makes relative emulator paths absolute, migrates the old database and saves it as the
// current db.json. The number of ROMs taken over. `progress` hears of the copying.
Result<uint64_t> import_legacy_folder(size_t rom_count, size_t emulator_count,
                                      const DataPaths& paths, const std::filesystem::path& chosen,
                                      const Progress& progress = {});

// Copies the contents of `source` into `target` (created when missing), leaving out `skip`
// and every symbolic link; files replace their namesakes. The system's text on failure.
// `progress` hears of the bytes copied of all there are, file by file ("n of m").
Result<void> copy_dir_recursive(const std::filesystem::path& source,
                                const std::filesystem::path& target,
                                const std::filesystem::path& skip, const Progress& progress = {});

}  // namespace orvel
