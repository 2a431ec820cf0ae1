// Requests of the emulator manager and the emulator start menus.
#include "app/handlers/dispatch.h"
#include "app/handlers/library_handlers.h"
#include "app/windows/emulator_icons.h"
#include "core/text.h"
#include "library/emulators.h"
#include "library/launch.h"

namespace orvel {

void handle(App& app, const Action::AddEmulator& a, DispatchContext& ctx) {
  auto program = choose_path(ctx, dialog_of(a));
  // A cancelled dialog leaves both the database and the status line untouched.
  if (!program) return;
  auto r = add_emulator(app.db, app.paths, a.system, *program);
  if (!r) {
    set_status(app, r.error(), true);
    return;
  }
  set_status(app, tr("Emulator hinzugefügt.", "Emulator added."), false);
}

void handle(App& app, const Action::UpdateEmulator& a, DispatchContext&) {
  (void)update_emulator(app.db, app.paths.db_json, a.emulator_id, a.name, a.version, a.args,
                        a.notes);
  // The edit form closes whether or not the update succeeded, and a failure is not reported.
  app.emulator_edit.reset();
}

void handle(App& app, const Action::DeleteEmulator& a, DispatchContext&) {
  (void)delete_emulator(app.db, app.paths, a.emulator_id);
  // Done even when the deletion reported an error, since its result is not looked at.
  forget_emulator_icon(app, a.emulator_id);
  // Closes the form only when it belongs to the deleted emulator; one open for another emulator
  // keeps its input.
  if (app.emulator_edit && app.emulator_edit->emulator_id == a.emulator_id)
    app.emulator_edit.reset();
}

void handle(App& app, const Action::MoveEmulator& a, DispatchContext&) {
  (void)move_emulator(app.db, app.paths.db_json, a.emulator_id, a.up);
}

void handle(App& app, const Action::RelinkEmulator& a, DispatchContext& ctx) {
  auto program = choose_path(ctx, dialog_of(a));
  if (!program) return;
  report_result(app, relink_emulator(app.db, app.paths.db_json, a.emulator_id, *program),
                tr("Emulator neu verknüpft.", "Emulator relinked."));
}

void handle(App& app, const Action::SetEmulatorIconFromImage& a, DispatchContext& ctx) {
  auto image = choose_path(ctx, dialog_of(a));
  if (!image) return;
  auto r = set_emulator_icon_from_image(app.db, app.paths, a.emulator_id, *image);
  if (!r) {
    set_status(app, r.error(), true);
    return;
  }
  // The id stays the same while its picture changes, so what is kept for that id has to be
  // dropped. The early return above means a failed attempt leaves the shown icon alone.
  forget_emulator_icon(app, a.emulator_id);
  set_status(app, tr("Emulator-Symbol gesetzt.", "Emulator icon set."), false);
}

void handle(App& app, const Action::LoadEmulatorIconFromExe& a, DispatchContext&) {
  auto r = load_emulator_icon_from_exe(app.db, app.paths, a.emulator_id);
  if (!r) {
    set_status(app, r.error(), true);
    return;
  }
  forget_emulator_icon(app, a.emulator_id);
  set_status(app, tr("Symbol aus der .exe geladen.", "Icon loaded from the .exe."), false);
}

void handle(App& app, const Action::StartEmulator& a, DispatchContext&) {
  const Emulator* found = find_emulator(app.db, a.emulator_id);
  if (!found) return;
  // Works on a copy, so path and name do not depend on the database record while the program is
  // being started. The success text is built in either case, but report_result shows it only when
  // the start worked.
  Emulator emulator = *found;
  report_result(app, start_emulator_alone(app.paths.data_dir, emulator.path),
                fmt(tr("{} gestartet.", "{} started."), emulator.name));
}

}  // namespace orvel
