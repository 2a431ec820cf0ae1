// The top of the detail panel: the title with the favourite star and its rename editor, the
// category with its editor, and the tags as removable chips with an input for new ones. Each
// draws from the frame's copy of the ROM, writes only its edit buffers and flags, and queues
// every change of the record.
#pragma once

#include <string>
#include <vector>

#include "app/actions.h"
#include "library/records.h"

namespace orvel {

// The star, the name and the rename button; while `renaming` the field, "Speichern" and
// "Abbrechen". Saving (the button, or Enter as the field loses focus) queues RenameRom with the
// trimmed buffer unless it is blank, and closes the editor either way.
void title_row(bool& renaming, std::string& title_buf, ActionList& actions, const Rom& rom);

// "Kategorie", the group key ("(automatisch)" after it when `automatic`) and the edit button,
// which opens the editor with the group key in `category_buf`.
void category_row(const std::string& group_key, bool automatic, bool& editing,
                  std::string& category_buf);

// The editor box's first row: a drop-down of the library's categories that fills the buffer.
void category_combo(std::string& category_buf, const std::vector<std::string>& categories);
// The drop-down's entries; one equal to the buffer shows selected.
void category_list(const std::vector<std::string>& categories, std::string& category_buf);
// The second row: "oder neuer Name" and a field on the buffer.
void category_name_field(std::string& category_buf);
// The third row: "Speichern" (SetCategory with the trimmed buffer), "Automatisch"
// (ClearCategory) and "Abbrechen"; each closes the editor.
void category_editor(ActionList& actions, const Rom& rom, bool& editing,
                     const std::string& category_buf, const std::string& automatic_key);

// The tag glyph, a chip per tag (its cross queues RemoveTag), the new-tag field and "+", which
// (like Enter as the field loses focus) queues AddTag with the trimmed text unless it is blank.
void tag_editor(const Rom& rom, ActionList& actions, std::string& new_tag);

}  // namespace orvel
