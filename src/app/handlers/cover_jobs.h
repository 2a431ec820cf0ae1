// Starting the cover jobs from the interface, opening the cover picker with the cached name
// list, and storing the cover chosen in it. All run on the GUI thread and return at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// Frame loop: polls the automatic search, the name list and the preview once each, without
// waiting, and applies what arrived. A name list is also written to its system's cache file
// with `now_unix` as its time.
void receive_cover_messages(App& app, uint64_t now_unix);
// The system clock in whole Unix seconds; 0 before 1970.
uint64_t unix_seconds_now();

// Frame loop: whether a cover job runs (or a preview is awaited), so that frames keep coming.
bool cover_jobs_busy(const App& app);

// Replaces App.cover_names; the shown names of the picker are recomputed after it.
void set_cover_names(App& app, std::optional<std::vector<std::string>> names);

}  // namespace orvel
