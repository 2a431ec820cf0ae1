/*
 * Updates the status line and flushes buffered notes edits to the database.
 */
#include "app/app.h"

#include "library/store.h"

namespace orvel {

// An error suppresses the warning flag, so both are never set together.
void set_status(App& app, std::string_view text, bool is_error, bool has_warnings) {
  app.status = std::string(text);
  app.status_is_error = is_error;
  app.status_has_warnings = has_warnings && !is_error;
}

void commit_notes(App& app) {
  if (!app.notes_dirty) return;
  if (app.notes_rom) {
    if (Rom* rom = find_rom(app.db, *app.notes_rom)) rom->notes = app.notes_buf;
    (void)save_database(app.paths.db_json, app.db);
  }
  // Also reached without a notes_rom, when nothing was saved.
  app.notes_dirty = false;
}

}  // namespace orvel
