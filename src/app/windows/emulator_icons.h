// The cache of emulator icon textures ("emu-{id}") in App.emulator_icons.
#pragma once

#include <cstdint>

#include "app/app.h"

namespace orvel {

// Brings the emulator's entry up to date: dropped when the emulator is gone or has no icon,
// kept while its file name matches, otherwise loaded from the "emulatoren" folder (at most 256
// pixels a side). An unreadable or undecodable file changes nothing, so it is tried again.
void emulator_icon_texture(App& app, uint64_t emulator_id);

}  // namespace orvel
