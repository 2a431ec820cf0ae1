// src/app/windows/: the windows opened over the main view (DAT collections, emulator manager)
// and the caches they keep.
//
// The body of the emulator manager window: a system picker, "Emulator hinzufügen …", and one
// card per emulator of the shown system with its icon (framed by dragging and the wheel), texts,
// move and remove buttons, "Öffnen", "Bearbeiten" with its edit form, and the "Symbol" menu.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/actions.h"
#include "app/app.h"
#include "ui/framing.h"
#include "ui/texture.h"

namespace orvel {

void emulator_manager_window(App& app, ActionList& actions);

// The ten system buttons; any click shows that system and closes the edit form.
void emulator_system_picker(System& system, std::optional<EmulatorEdit>& edit);
// One card per emulator id, in order.
void emulator_manager(std::span<const uint64_t> ids, App& app, ActionList& actions);
// A card's first line: icon square, name/version, path or missing-file notice, notes, and the
// move and remove buttons on the right.
void emulator_list(const Emulator& copy, const Texture* texture, App& app, bool file_present,
                   ActionList& actions, size_t index, size_t count);
// The name and the version, at most `max_width` toolkit units wide: a long name ends in "…"
// and shows whole as the hover text.
void emulator_name_path(std::string_view name, std::string_view version, float max_width);
void emulator_missing_row(ActionList& actions, uint64_t emulator_id);
// A card's second line: "Öffnen", "Bearbeiten", "Symbol".
void emulator_row_menu(ActionList& actions, const Emulator& copy,
                       std::optional<EmulatorEdit>& edit);
void emulator_icon_menu(ActionList& actions, uint64_t emulator_id);
void emulator_edit_fields(EmulatorEdit& edit);
// "Speichern" queues the update with the buffers as typed; "Abbrechen" sets `close`.
void emulator_edit_buttons(ActionList& actions, const EmulatorEdit& edit, bool& close);

// What the pointer did to an icon square in one frame.
using IconGesture = FramingGesture;
// The framing gesture of an emulator icon, starting from the row copy's framing: a drag moves
// the offsets (64 points sweep the whole range), the wheel over the square zooms; the stored
// entry takes the clamped values and App.icon_adjusting marks it. The database is saved once no
// drag and no wheel input are left. True when the wheel input was taken by the gesture.
bool emulator_icon_framing(App& app, const Emulator& copy, const IconGesture& gesture);

}  // namespace orvel
