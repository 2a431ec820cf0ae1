// The cache of emulator icon textures ("emu-{id}") in App.emulator_icons.
#pragma once

#include <cstdint>

#include "app/app.h"
#include "app/shell/frame_caches.h"

namespace orvel {

// Brings the emulator's entry up to date: dropped when the emulator is gone or has no icon,
// kept while its file name matches, otherwise loaded from the "emulatoren" folder (at most 256
// pixels a side). An unreadable or undecodable file changes nothing and is tried again a
// second later, not in every frame.
void emulator_icon_texture(App& app, uint64_t emulator_id,
                           FrameClock::time_point now = FrameClock::now());

// Drops the emulator's entry and any failure noted for its file, after a new icon was written
// under the same name: the next frame loads it.
void forget_emulator_icon(App& app, uint64_t emulator_id);

}  // namespace orvel
