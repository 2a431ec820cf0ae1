// The 3D cartridge view: one ROM of the filtered list at a time as a slowly turning cartridge
// with the ROM's cover on its front, drawn by the OpenGL renderer inside the stage. Dragging
// turns it; the arrow keys and two arrow buttons step to the previous or next ROM, sharing the
// shown index (App.focus_index) with the carousel. A caption names the ROM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "app/actions.h"
#include "app/app.h"
#include "app/shell/frame_caches.h"

namespace orvel {

// The central panel while the 3D view is shown: search row, filter strip, then the stage with
// the cartridge, the arrow buttons and the caption (or the empty state). Pushes no action.
void scene_view(App& app, std::span<const uint64_t> ids, size_t system_total, ActionList& actions);

// Keeps App.scene_cover on the cover of ROM `rom_id` (`rom` its record, or nullptr): kept while
// the ROM and its cover file name are the same, none without a record or cover, else none
// while the file is read and decoded off this thread (a later frame takes the picture). A file
// that cannot be read or decoded gives none and is tried again a second later.
void update_scene_cover(App& app, uint64_t rom_id, const Rom* rom,
                        FrameClock::time_point now = FrameClock::now());

}  // namespace orvel
