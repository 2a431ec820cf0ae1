// Starting the cover jobs from the interface, opening the cover picker with the cached name
// list, and storing the cover chosen in it. All run on the GUI thread and return at once.
#pragma once

#include <cstdint>
#include <string>

#include "app/app.h"
#include "covers/workers.h"

namespace orvel {

// The request the workers use to wake the window once their reply is sent.
RepaintRequest window_repaint_request();

// Searches a cover for the ROM in the background; nothing when the ROM is missing.
void spawn_cover_search_worker(App& app, uint64_t rom_id, RepaintRequest repaint);

// Opens the cover picker for the ROM (replacing an open one) and takes the cached name list of
// its system, or none.
void load_index_cache(App& app, uint64_t rom_id);

// Loads the name list of the picker's system in the background; one job at a time.
void spawn_cover_names_worker(App& app, RepaintRequest repaint);

// Downloads the preview of `name` for the open picker; nothing when it is closed.
void spawn_preview_worker(App& app, std::string name, RepaintRequest repaint);

// Stores the picker's downloaded preview as the ROM's cover and closes the picker.
void apply_chosen_cover(App& app);

}  // namespace orvel
