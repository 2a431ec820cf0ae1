// The carousel: a cover flow of the filtered ROMs of the current system in name order. The
// centred cover stands full size; up to four neighbours on each side shrink, turn away and fade,
// with reflections below and a slight tilt towards the pointer. The row glides on a damped
// spring between whole positions, pushed by the wheel, by dragging (the speed of the last move
// carries on), by the arrow keys, by clicks on side covers and by two arrow buttons. A click on
// the centred cover selects its ROM and returns to the list. A caption names the centred ROM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "app/actions.h"
#include "app/app.h"

namespace orvel {

// The wheel's steps are worth this many points of scrolling: one step moves the row by one
// cover, a quick turn of the wheel glides on.
inline constexpr float CAROUSEL_WHEEL_POINTS = 500;

// The central panel while the carousel is shown: search row, filter strip, then the stage with
// the covers, the arrow buttons and the caption (or the empty state). Pushes at most one
// Action::SelectRom.
void carousel_view(App& app, std::span<const uint64_t> ids, size_t system_total,
                   ActionList& actions);

}  // namespace orvel
