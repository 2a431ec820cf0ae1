// Hack, hack-set, save and attachment requests of the detail panel.
#include <cerrno>
#include <filesystem>

#include "app/handlers/dispatch.h"
#include "app/handlers/library_handlers.h"
#include "core/fileio.h"
#include "core/text.h"
#include "library/attachments.h"
#include "library/hacks.h"
#include "library/opsupport.h"
#include "library/paths.h"
#include "library/saves.h"
#include "library/store.h"

namespace fs = std::filesystem;

namespace orvel {

namespace {

// Fits operations that return a value to the Result<void> that run_file_batch expects. The error
// is moved along unchanged, while the value, such as a new record, is thrown away.
template <class T>
Result<void> drop_value(Result<T> r) {
  if (!r) return fail(std::move(r.error()));
  return {};
}

}  // namespace

void handle(App& app, const Action::AddHacks& a, DispatchContext& ctx) {
  // The lambdas capture by reference, which is fine because the batch has finished before this
  // handler returns. A cancelled dialog gives an empty list, so nothing is added and nothing is
  // reported.
  run_file_batch(
      app, choose_paths(ctx, dialog_of(a)),
      [&](const fs::path& p) {
        return drop_value(import_hack_file(app.db, app.paths, a.rom_id, a.set_id, p));
      },
      [](size_t n) { return fmt(tr("{} Hack(s) hinzugefügt.", "{} hack(s) added."), n); });
}

// The result is dropped on purpose here and in the other `(void)` calls of this file, so a failure
// leaves no trace in the status line.
void handle(App& app, const Action::SetHackEnabled& a, DispatchContext&) {
  (void)set_hack_enabled(app.db, app.paths.db_json, a.rom_id, a.set_id, a.hack_id, a.enabled);
}

void handle(App& app, const Action::SetHackHidden& a, DispatchContext&) {
  (void)set_hack_hidden(app.db, app.paths.db_json, a.rom_id, a.set_id, a.hack_id, a.hidden);
  // A CRC calculated before the change is not kept on display. The reset does not depend on
  // whether the change succeeded.
  app.result_crc.reset();
}

void handle(App& app, const Action::ShowAllHacks& a, DispatchContext&) {
  (void)show_all_hacks(app.db, app.paths.db_json, a.rom_id, a.set_id);
}

void handle(App& app, const Action::MoveHack& a, DispatchContext&) {
  (void)move_hack(app.db, app.paths.db_json, a.rom_id, a.set_id, a.hack_id, a.up);
}

void handle(App& app, const Action::ChangeHackLevel& a, DispatchContext&) {
  (void)change_hack_level(app.db, app.paths.db_json, a.rom_id, a.set_id, a.hack_id, a.step);
}

void handle(App& app, const Action::ReplaceHackVersion& a, DispatchContext& ctx) {
  auto file = choose_path(ctx, dialog_of(a));
  // A cancel ends the request before the library is touched, and the old version stays in place.
  if (!file) return;
  report_result(app, replace_hack_version(app.db, app.paths, a.rom_id, a.set_id, a.hack_id, *file),
                tr("Hack durch neue Version ersetzt.", "Hack replaced with the new version."));
}

void handle(App& app, const Action::DeleteHack& a, DispatchContext&) {
  report_result(app, delete_hack(app.db, app.paths, a.rom_id, a.set_id, a.hack_id),
                tr("Hack gelöscht.", "Hack deleted."));
}

void handle(App& app, const Action::AddHackSet& a, DispatchContext&) {
  auto r = add_hack_set(app.db, app.paths.db_json, a.rom_id);
  if (!r) {
    set_status(app, r.error(), true);
    return;
  }
  // Reached only after success: when no set could be added, a CRC already calculated is kept.
  app.result_crc.reset();
  set_status(app, tr("Neue Hack-Struktur angelegt.", "New hack set created."), false);
}

void handle(App& app, const Action::SelectHackSet& a, DispatchContext&) {
  (void)set_active_hack_set(app.db, app.paths.db_json, a.rom_id, a.set_id);
  // These states refer to what was open under the previous set, so they are dropped together with
  // the CRC, which holds no set id. All three go even if the switch itself reported an error.
  app.editing_hack.reset();
  app.renaming_set.reset();
  app.result_crc.reset();
}

void handle(App& app, const Action::RenameHackSet& a, DispatchContext&) {
  (void)rename_hack_set(app.db, app.paths.db_json, a.rom_id, a.set_id, a.name);
}

void handle(App& app, const Action::DeleteHackSet& a, DispatchContext&) {
  auto r = delete_hack_set(app.db, app.paths, a.rom_id, a.set_id);
  if (!r) {
    set_status(app, r.error(), true);
    return;
  }
  // As with adding a set, the CRC goes only once the deletion has succeeded; after an error it is
  // still there.
  app.result_crc.reset();
  set_status(app, tr("Hack-Struktur gelöscht.", "Hack set deleted."), false);
}

void handle(App& app, const Action::UpdateHack& a, DispatchContext&) {
  // Edits the record in place through non-const pointers. If the ROM, the set or the hack is not
  // found, nothing changes, but the save below still runs.
  if (Rom* rom = find_rom(app.db, a.rom_id))
    if (HackSet* set = find_hack_set(*rom, a.set_id))
      for (Hack& h : set->hacks)
        if (h.id == a.hack_id) {
          // Both texts are stored as they come, so an empty name is accepted.
          h.name = a.name;
          h.version = a.version;
          // Leaves the loop over the hacks at the first match.
          break;
        }
  (void)save_database(app.paths.db_json, app.db);
}

void handle(App& app, const Action::AttachFiles& a, DispatchContext& ctx) {
  // Files are attached one by one in the order the dialog returned them, and one that fails does
  // not keep the others from being attached.
  run_file_batch(
      app, choose_paths(ctx, dialog_of(a)),
      [&](const fs::path& p) { return drop_value(add_attachment(app.db, app.paths, a.rom_id, p)); },
      [](size_t n) { return fmt(tr("{} Datei(en) angehängt.", "{} file(s) attached."), n); });
}

void handle(App& app, const Action::OpenAttachment& a, DispatchContext& ctx) {
  const Rom* rom = find_rom(app.db, a.rom_id);
  if (!rom) return;
  const Attachment* found = nullptr;
  for (const Attachment& at : rom->attachments)
    if (at.id == a.attachment_id) found = &at;
  // `found` points into the ROM's attachment list. That holds because nothing between here and its
  // last use changes the list.
  if (!found) return;
  // Shared by both ways to fail below, so a missing file and a refusal by the desktop read alike
  // apart from the reason.
  auto failed = [&](const std::string& why) {
    set_status(
        app, fmt(tr("Datei konnte nicht geöffnet werden: {}", "Could not open the file: {}"), why),
        true);
  };
  // The opener does not wait for the handler, so a missing file is caught here.
  auto path = join_path(app.paths.attachments_dir, found->file);
  // With an error code `exists` does not throw. A path that cannot be examined, for instance for
  // lack of permission, counts as missing and gets the same text.
  std::error_code ec;
  // `path` is tested first because it is empty when join_path does not accept the stored name, and
  // must not be dereferenced then.
  if (!path || !fs::exists(*path, ec)) {
    failed(os_error_text(ENOENT));
    return;
  }
  // Only a failure is reported; after a successful start the status line keeps its earlier text.
  if (auto r = ctx.platform.open_with_default(opener_target(*path)); !r) failed(r.error());
}

void handle(App& app, const Action::RenameAttachment& a, DispatchContext&) {
  (void)rename_attachment(app.db, app.paths.db_json, a.rom_id, a.attachment_id, a.name);
}

void handle(App& app, const Action::DeleteAttachment& a, DispatchContext&) {
  (void)delete_attachment(app.db, app.paths, a.rom_id, a.attachment_id);
}

void handle(App& app, const Action::AddSaves& a, DispatchContext& ctx) {
  // The success text counts only the files that were imported: two good files out of three give 2.
  run_file_batch(
      app, choose_paths(ctx, dialog_of(a)),
      [&](const fs::path& p) {
        return drop_value(import_save_file(app.db, app.paths, a.rom_id, p));
      },
      [](size_t n) {
        return fmt(tr("{} Spielstand/Spielstände hinzugefügt.", "{} save(s) added."), n);
      });
}

void handle(App& app, const Action::ImportSavesFromFolder& a, DispatchContext& ctx) {
  auto folder = choose_path(ctx, dialog_of(a));
  if (!folder) return;
  auto r = import_saves_from_folder(app.db, app.paths, a.rom_id, *folder);
  if (!r) {
    set_status(app, r.error(), true);
    return;
  }
  // Three outcomes of a run without an error: 2 imported out of 5 examined reports the 2; 0 out of
  // 5 says that none matched; 0 out of 0 says that no save files were found. The last two carry
  // the error flag although the operation itself succeeded.
  if (r->imported > 0)
    set_status(app,
               fmt(tr("{} passende(r) Spielstand/Spielstände importiert.",
                      "Imported {} matching save(s)."),
                   r->imported),
               false);
  else if (r->examined > 0)
    set_status(app,
               fmt(tr("{} Spielstand-Datei(en) geprüft, aber keine passte zum ROM-Namen.",
                      "Checked {} save file(s), but none matched the ROM name."),
                   r->examined),
               true);
  else
    set_status(
        app,
        tr("Keine Spielstand-Dateien im Ordner gefunden.", "No save files found in the folder."),
        true);
}

void handle(App& app, const Action::ReplaceSave& a, DispatchContext& ctx) {
  auto file = choose_path(ctx, dialog_of(a));
  if (!file) return;
  report_result(app, replace_save_file(app.db, app.paths, a.rom_id, a.save_id, *file),
                tr("Spielstand ersetzt.", "Save replaced."));
}

// Name and notes are two separate operations. The second runs even when the first fails, so one of
// them can take effect without the other.
void handle(App& app, const Action::UpdateSave& a, DispatchContext&) {
  (void)rename_save(app.db, app.paths.db_json, a.rom_id, a.save_id, a.name);
  (void)set_save_notes(app.db, app.paths.db_json, a.rom_id, a.save_id, a.notes);
}

void handle(App& app, const Action::SetSaveKind& a, DispatchContext&) {
  (void)set_save_kind(app.db, app.paths.db_json, a.rom_id, a.save_id, a.kind);
}

void handle(App& app, const Action::DeleteSave& a, DispatchContext&) {
  (void)delete_save(app.db, app.paths, a.rom_id, a.save_id);
}

}  // namespace orvel
