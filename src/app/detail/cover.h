// The cover block of the detail panel: the framed cover with its framing editor and the three
// ways of getting a cover on the left; the info grid, the expected-CRC check, where the ROM's
// data comes from and the export of the original on the right.
//
// The framing editor is the one place where the panel writes the library itself: a drag moves
// and the wheel zooms the shown square, written at once into the ROM's record and saved as
// soon as the gesture stops. Everything else is queued as an action.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/actions.h"
#include "app/app.h"
#include "library/records.h"
#include "ui/framing.h"

namespace orvel {

// Limits of the cover framing.
inline constexpr float COVER_ZOOM_MIN = 1.0f;
inline constexpr float COVER_ZOOM_MAX = 5.0f;
// Side of the cover square, points.
inline constexpr float COVER_SQUARE = 288.0f;

// What the pointer did to the cover square in one frame.
using CoverGesture = FramingGesture;

// Applies one frame's gesture to the framing of `copy` (the frame's copy of the ROM): a drag
// moves the square with the pointer, the wheel over the square zooms; either writes the
// clamped values into the record of app.db and sets app.db_dirty. Then, when app.db_dirty is
// set, no wheel input is left and nothing is dragged, saves the database (a failure is not
// reported) and clears app.db_dirty. Returns whether the wheel input was used.
bool cover_framing(App& app, const Rom& copy, const CoverGesture& gesture);

// Whether the info grid fits beside the cover in a block `available_points` wide; otherwise it
// stands below the cover.
bool cover_info_beside(float available_points);

// The whole block for `rom` at the cursor, taking the available width. `dat_name` is the
// DAT's game name for the ROM, `dat_loaded` whether any DAT entry is loaded.
void cover_block(App& app, const Rom& rom, ActionList& actions,
                 std::optional<std::string_view> dat_name, bool dat_loaded);

// The hint below the cover and, while the framing differs from the default, "Zurücksetzen",
// which puts the record's framing back and saves.
void cover_preview(App& app, const Rom& rom);

// "Erwartete CRC", the field on `expected_crc_buf` and the verdict against the ROM's CRC-32.
void expected_crc_row(std::string& expected_crc_buf, const Rom& rom);

// "Verknüpft" while the linked file is there, else "Verknüpfung fehlt".
void link_row(bool file_present);
// "In Datenbank" for a ROM stored in the library.
void in_database_row();
// "In Datenbank kopieren", and "Verknüpfung neu zuweisen" while the linked file is missing.
void linked_file_menu(ActionList& actions, const Rom& rom, bool file_present);

}  // namespace orvel
