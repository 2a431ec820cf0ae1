// The hack section of the detail panel: the heading with "Hack hinzufügen", the tabs of the
// ROM's hack sets with their new, rename and delete buttons, the application order, one row
// per visible hack with its tick box and buttons (or its name/version form), the copier-header
// option, the patched export and the result CRC. Everything that changes the library is
// queued; only the edit buffers and flags named below are written while drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/actions.h"
#include "app/app.h"
#include "library/records.h"

namespace orvel {

// The whole section for the ROM, in its order; `app` provides the edit state.
void hack_section(App& app, const Rom& rom, ActionList& actions);

// "Hacks ({count})" as a heading with add_hack_button at the right.
void add_hack_row(size_t hack_count, ActionList& actions, const Rom& rom, uint64_t set_id);
// "Hack hinzufügen": queues AddHacks for the shown set.
void add_hack_button(ActionList& actions, const Rom& rom, uint64_t set_id);

// One tab per set (a click on another set queues SelectHackSet), then new set, rename and,
// with two sets or more, delete. Rename and delete confirmation exclude each other.
void hack_set_tabs(const Rom& rom, uint64_t shown_set, ActionList& actions,
                   std::optional<uint64_t>& renaming_set, std::string& set_name_buf,
                   std::optional<std::pair<uint64_t, uint64_t>>& confirm_delete_set);
// The rename row of the shown set: "OK" queues RenameHackSet with the trimmed buffer.
void set_name_dialog(std::optional<uint64_t>& renaming_set, std::string& set_name_buf,
                     ActionList& actions, const Rom& rom, uint64_t shown_set);
// The delete confirmation of the shown set: "Ja, löschen" queues DeleteHackSet.
void delete_set_confirm(ActionList& actions, const Rom& rom, uint64_t shown_set,
                        std::optional<std::pair<uint64_t, uint64_t>>& confirm_delete_set);

// The order box's heading with the number of hacks that will be applied.
void apply_order_label(const std::vector<const Hack*>& order);
// "{position}." (1-based), the hack's name and its format.
void order_row(size_t position, const Hack& hack);
// "{hidden} ausgeblendet" and "Alle einblenden" (ShowAllHacks).
void show_all_row(size_t hidden, ActionList& actions, const Rom& rom, uint64_t set_id);

// The App fields a hack row edits.
struct HackEditState {
  std::optional<uint64_t>& editing_hack;
  std::string& name_buf;
  std::string& version_buf;
  std::optional<uint64_t>& confirm_delete;  // shared with the save and emulator lists
};
HackEditState hack_edit_state(App& app);

// One framed hack row, indented by its level: the edit form while `editing_hack` names it,
// else the main line and the row buttons. `position` and `count` are among the visible hacks.
void hack_row(const Hack& hack, HackEditState state, ActionList& actions, const Rom& rom,
              uint64_t set_id, size_t position, size_t count);
// Tick box (queues SetHackEnabled), name, format and version.
void hack_enable_checkbox(const Hack& hack, ActionList& actions, const Rom& rom, uint64_t set_id);
// Move, indent, edit, replace, export, hide and delete.
void hack_row_menu(size_t position, size_t count, const Hack& hack, ActionList& actions,
                   const Rom& rom, uint64_t set_id, HackEditState state);
void hack_edit_name(std::string& name_buf);
void hack_edit_version(std::string& version_buf);
// "Speichern" queues UpdateHack (a blank name keeps the hack's name), "Abbrechen" closes.
void hack_edit_buttons(std::optional<uint64_t>& editing_hack, const std::string& name_buf,
                       const std::string& version_buf, const Hack& hack, ActionList& actions,
                       const Rom& rom, uint64_t set_id);

// "Ausgewählte Hacks anwenden → ROM exportieren": queues ExportPatchedRom; disabled while
// nothing would be applied.
void export_patched_button(bool enabled, ActionList& actions, const Rom& rom, uint64_t set_id);
// "Ergebnis-CRC berechnen" (ComputeResultCrc) and, once computed for this ROM, the CRC, the
// expected-CRC field and the verdict.
void result_crc_row(ActionList& actions, const Rom& rom, uint64_t set_id, std::string& expected_buf,
                    const std::optional<std::pair<uint64_t, std::string>>& result_crc);

}  // namespace orvel
