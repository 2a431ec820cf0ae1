// src/app/detail/: the detail panel of the selected ROM and each of its sections.
//
// The detail panel of the selected ROM: every section from the title down to the delete
// button, drawn each frame from a copy of the record made for the frame. It never changes the
// library; it writes edit buffers and flags of the App and queues everything else.
#pragma once

#include <optional>
#include <string>

#include "app/actions.h"
#include "app/app.h"
#include "library/records.h"

namespace orvel {

// The whole panel for `rom` (the frame's copy of the selected record) at the cursor, under the
// ROM's id on the toolkit's id stack, so that a field still active from one ROM never writes
// into another after the selection changed.
void detail_panel(App& app, const Rom& rom, ActionList& actions);

// The multi-line notes field on `notes_buf`. Typing marks the notes dirty; leaving the field
// while they are dirty queues one SaveNotes with the text and the ROM's id.
void notes_field(std::string& notes_buf, bool& notes_dirty, ActionList& actions, const Rom& rom);

// The confirmation in the delete button's place: "Ja, löschen" queues DeleteRom, either
// button clears `confirm_delete_rom`.
void delete_rom_confirm(ActionList& actions, const Rom& rom,
                        std::optional<uint64_t>& confirm_delete_rom);

}  // namespace orvel
