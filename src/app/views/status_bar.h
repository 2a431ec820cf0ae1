// The status bar and the restore confirmation.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/actions.h"
#include "ui/color.h"

namespace orvel {

// One row: the information glyph and the status text in the muted colour, or the warning
// glyph and the text in the danger colour when `is_error` is set.
void status_bar(std::string_view status, bool is_error);
// The row's body in `color`, at most `max_width` toolkit units wide (the available width when
// 0): a longer text is shortened with "…" and shows whole as the hover text.
void status_line(std::string_view status, bool is_error, Color32 color, float max_width = 0);

// The file name the restore confirmation shows: the last component of the chosen archive's
// path, or "Backup.zip" when there is none or it is not valid text.
std::string restore_file_label(const std::filesystem::path& archive);

// The body of the restore confirmation (440 points wide).
void restore_window(std::string_view file_name, ActionList& actions);
// "Ja, einspielen" appends Action::ConfirmRestore, "Abbrechen" Action::CancelRestore.
void restore_buttons(ActionList& actions);

}  // namespace orvel
