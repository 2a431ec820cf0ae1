// The emulator section of the detail panel: the heading with "verwalten …", which opens the
// emulator manager on the ROM's system, and one start cell per emulator of that system. A cell
// shows the emulator's icon as framed in the manager (a click starts the program alone), its
// name, and two small buttons: start with the unpatched ROM, and test-start a temporary copy
// patched with the ROM's active hack set. Every start is queued as an action.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "app/actions.h"
#include "app/app.h"
#include "library/records.h"
#include "ui/texture.h"

namespace orvel {

// Size of a start cell and of its icon square, points.
inline constexpr float START_CELL_W = 96;
inline constexpr float START_CELL_H = 116;
inline constexpr float START_ICON_SIDE = 72;

// The heading, gap 6, then the start cells of `emulator_ids` (the emulators of the ROM's
// system in library order), or the no-emulator text when there are none.
void emulator_section(App& app, const Rom& rom, ActionList& actions,
                      std::span<const uint64_t> emulator_ids);

// "Emulatoren" with "verwalten …", whose click opens the manager on the ROM's system.
void emulator_header(bool& show_emulators, System& emulator_system, const Rom& rom);

// The start cells in a wrapping row, 12 points apart and 10 between lines; keeps each
// emulator's icon texture current first.
void emulator_start_row(std::span<const uint64_t> emulator_ids, App& app, ActionList& actions,
                        const Rom& rom);

// One start cell at the cursor: the icon square (greyed when the program file is missing; the
// placeholder glyph without a texture), the name cut to the cell, and the start buttons.
struct StartCell {
  uint64_t emulator_id = 0;
  std::string_view name;
  bool program_present = false;
  const Texture* texture = nullptr;  // none or empty: the placeholder
  float icon_zoom = 1.0f, icon_off_x = 0.0f, icon_off_y = 0.0f;
};
void start_menu(const StartCell& cell, ActionList& actions, const Rom& rom);

// The two start buttons: the original ROM, and the test start with the active hack set.
void start_menu_items(ActionList& actions, uint64_t emulator_id, const Rom& rom);

}  // namespace orvel
