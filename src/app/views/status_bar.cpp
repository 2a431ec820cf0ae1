/*
 * Draws the one-row status bar, its variant for a running operation, and the body of the restore
 * confirmation. Status and progress rows share a layout, a glyph of size 13 followed by text of
 * size 12.5, and status_bar_height measures a sample of it. The confirmation changes nothing
 * itself: its buttons append actions for the caller to carry out.
 */
#include "app/views/status_bar.h"

#include <imgui.h>

#include <algorithm>

#include "core/text.h"
#include "core/unicode.h"
#include "core/utf8path.h"
#include "ui/glyphs.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orvel {

void status_line(std::string_view status, bool alert, Color32 color, float max_width) {
  const float room = max_width > 0 ? max_width : ImGui::GetContentRegionAvail().x;
  TextJob row;
  row.runs.push_back({icon_glyph(alert ? glyph::WARNING : glyph::INFO, 13, color), 0});
  row.runs.push_back({RichText{std::string(status), FontFamily::Proportional, 12.5f, color}, 6});
  // A text longer than the bar ends in "…"; the whole of it is the hover text.
  elided_label(std::move(row), 1, room);
}

// An error outranks warnings: with both flags set the row is in the danger colour.
void status_bar(std::string_view status, bool is_error, bool has_warnings) {
  const Palette& p = palette();
  if (is_error)
    status_line(status, true, p.danger);
  else if (has_warnings)
    status_line(status, true, warning_text());
  else
    status_line(status, false, p.text_muted);
}

// "Ag" has both a tall letter and a descender. Glyph and text sizes must stay equal to those in
// status_line, or the height no longer fits the row.
float status_bar_height() {
  TextJob row;
  row.runs.push_back({icon_glyph(glyph::INFO, 13, Color32{}), 0});
  row.runs.push_back({RichText{"Ag", FontFamily::Proportional, 12.5f, Color32{}}, 6});
  return std::max(px(20), text_job_size(row).y + px(14));
}

// Each part appears only when known: item "a.zip", 2 of 5, with 1 of 3 done gives the task, then
// ": a.zip (2 of 5) – 33 %".
std::string progress_text(const ProgressStep& step, bool closing) {
  std::string text(step.task);
  if (!step.item.empty()) text += fmt(": {}", step.item);
  if (step.item_count > 1)
    text += fmt(tr(" ({} von {})", " ({} of {})"), step.item_index, step.item_count);
  // A total of 0 means the size is unknown and would divide by zero. The share rounds down and is
  // capped at 100 should `done` exceed the total.
  if (step.total > 0) text += fmt(" – {} %", std::min<uint64_t>(100, step.done * 100 / step.total));
  if (closing)
    text += tr("  •  Orvel wird beendet, sobald das fertig ist.",
               "  •  Orvel closes once this is done.");
  return text;
}

void progress_status_line(const ProgressStep& step, bool closing) {
  const Palette& p = palette();
  TextJob row;
  row.runs.push_back({icon_glyph(glyph::REFRESH, 13, p.accent), 0});
  row.runs.push_back(
      {RichText{progress_text(step, closing), FontFamily::Proportional, 12.5f, p.text}, 6});
  // Height and start are taken before label() moves the cursor. For a row 20 high and a px(6) of
  // 6, the bar starts 7 below the row's top.
  const float row_height = text_job_size(row).y;
  const float start_y = ImGui::GetCursorPosY();
  label(row);
  if (step.total == 0) return;
  // The bar fills what the text leaves of the row, centred on it.
  ImGui::SameLine(0, px(16));
  ImGui::SetCursorPosY(start_y + (row_height - px(6)) * 0.5f);
  progress_bar(step.done, step.total);
}

std::string restore_file_label(const std::filesystem::path& archive) {
  // A path ending in a separator has an empty file name and so gets the fallback.
  auto name = exact_utf8_from_path(archive.filename());
  if (!name || name->empty()) return "Backup.zip";
  return *name;
}

void restore_buttons(ActionList& actions) {
  if (accent_button(tr("Ja, einspielen", "Yes, restore")).clicked)
    actions.push_back(Action::ConfirmRestore{});
  ImGui::SameLine();
  if (plain_button(tr("Abbrechen", "Cancel")).clicked) actions.push_back(Action::CancelRestore{});
}

void restore_window(std::string_view file_name, ActionList& actions) {
  const Palette& p = palette();
  // Used for both the reserved width and the wrapping, so the text fills the window exactly.
  constexpr float WIDTH = 440;
  reserve_width(WIDTH);
  label(
      RichText{fmt(tr("Datei: {}", "File: {}"), file_name), FontFamily::Proportional, 15, p.text});
  add_space(6);
  wrapped_label({tr("Das überschreibt die aktuelle Datenbank mit dem Inhalt des Backups. Der "
                    "jetzige Stand wird vorher als db.vor-wiederherstellung.json gesichert. "
                    "Fortfahren?",
                    "This overwrites the current database with the backup's content. The "
                    "current state is saved first as db.vor-wiederherstellung.json. Continue?"),
                 FontFamily::Proportional, 15, p.text_muted},
                WIDTH);
  add_space(12);
  restore_buttons(actions);
}

}  // namespace orvel
