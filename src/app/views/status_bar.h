// The status bar and the restore confirmation.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/actions.h"
#include "core/progress.h"
#include "ui/color.h"

namespace orvel {

// One row: the information glyph and the status text in the muted colour; the warning glyph
// and the text in the danger colour when `is_error` is set, or in the warning colour for a
// success that `has_warnings`.
void status_bar(std::string_view status, bool is_error, bool has_warnings = false);
// The row's body in `color`, led by the warning glyph when `alert` is set, else the
// information glyph; at most `max_width` toolkit units wide (the available width when 0): a
// longer text is shortened with "…" and shows whole as the hover text.
void status_line(std::string_view status, bool alert, Color32 color, float max_width = 0);

// The status bar's height: its one row and a margin of 7 points above and below.
float status_bar_height();

// The status row of a long operation: what is being done, on which file, "n of m" and the
// share done, with " – Orvel closes once this is done." while the window waits to close.
std::string progress_text(const ProgressStep& step, bool closing);
// In place of the status row while the operation runs: the text and a bar of the share done.
void progress_status_line(const ProgressStep& step, bool closing);

// The file name the restore confirmation shows: the last component of the chosen archive's
// path, or "Backup.zip" when there is none or it is not valid text.
std::string restore_file_label(const std::filesystem::path& archive);

// The body of the restore confirmation (440 points wide).
void restore_window(std::string_view file_name, ActionList& actions);
// "Ja, einspielen" appends Action::ConfirmRestore, "Abbrechen" Action::CancelRestore.
void restore_buttons(ActionList& actions);

}  // namespace orvel
