// Keeping the App in step with the disk after bigger changes: DAT collections loaded and
// removed, the library reloaded after a restore or takeover, and the cached covers of one ROM
// dropped after its cover changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/app.h"

namespace orvel {

// Reads the "dats" folder again; its collections and merged index replace the App's.
void reload_dat_data(App& app);

// Imports the DAT files, reloads the DAT data whatever happened, and reports the number
// loaded and the checksums in total, else the last failure; nothing for an empty list.
void load_dat_files(App& app, const std::vector<std::filesystem::path>& paths);

// Replaces the library with db.json as it is on disk (a load warning is dropped) and drops
// every state that named records of the old library: selection, notes being edited, texture
// caches, the cover picker and running cover jobs, the emulator edit form and pending delete
// confirmations. The DAT data is read again; the system tab becomes that of the first ROM.
// Reports nothing.
void reload_library(App& app);

// Drops every cached cover texture of the ROM (detail, thumbnail, gallery, carousel, 3D).
void forget_cover_textures(App& app, uint64_t rom_id);

}  // namespace orvel
