// The saves section of the detail panel: the heading with "Spielstand hinzufügen" and
// "Aus Ordner importieren …", then one card per save sorted by kind and name, each with its
// kind chip, note and buttons (edit, export, replace, kind menu, delete with confirmation), or
// the name/note form of the save being edited. Only the edit form's state and the shared delete
// confirmation are written while drawing; everything else is queued.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/actions.h"
#include "app/app.h"
#include "library/records.h"
#include "ui/color.h"
#include "ui/layout.h"

namespace orvel {

// The label of a kind ("SRAM", "Savestate", "Memory Card", "Sonstiges" / "Other") and its
// colour in the current look.
std::string save_kind_label(SaveKind kind);
Color32 save_kind_color(SaveKind kind);

// Sorts references to a ROM's saves stably by kind, then by the fully lower-cased name.
void sort_by_kind_name(std::vector<const SaveGame*>& saves);

// "Spielstände ({count})" as a heading with save_buttons at the right.
void saves_header(const Rom& rom, ActionList& actions);
// "Aus Ordner importieren …" (ImportSavesFromFolder) and "Spielstand hinzufügen" (AddSaves).
void save_buttons(const Rom& rom, ActionList& actions);

// The App fields a save card edits.
struct SaveEditState {
  std::optional<uint64_t>& editing_save;
  std::string& name_buf;
  std::string& notes_buf;
  std::optional<uint64_t>& confirm_delete;  // shared with the hack rows and emulator cards
};
SaveEditState save_edit_state(App& app);

// The empty text, or one card per save in display order.
void save_cards(const Rom& rom, SaveEditState state, ActionList& actions);
// A card's first line: kind icon, name, kind chip, then save_row at the right.
void save_list_row(const SaveGame& save, SaveEditState state, ActionList& actions, const Rom& rom);
// The card's buttons, read left to right: edit, export, replace, kind menu, delete.
void save_row(RowLayout& row, const SaveGame& save, SaveEditState state, ActionList& actions,
              const Rom& rom);
// The four entries of the kind menu; each queues SetSaveKind, also the current kind.
void save_kind_menu(const SaveGame& save, ActionList& actions, const Rom& rom);
// "OK" queues UpdateSave with the trimmed name and the notes as typed; "Abbrechen" closes.
void save_edit_buttons(ActionList& actions, const Rom& rom, const SaveGame& save,
                       std::optional<uint64_t>& editing_save, const std::string& name_buf,
                       const std::string& notes_buf);

}  // namespace orvel
