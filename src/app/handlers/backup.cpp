// Backup, restore and takeover requests of the data-folder menu and the welcome screen.
#include "app/handlers/dats.h"
#include "app/handlers/dispatch.h"
#include "app/handlers/library_handlers.h"
#include "app/handlers/progress.h"
#include "core/text.h"
#include "library/backup.h"
#include "library/restore.h"
#include "library/store.h"
#include "library/takeover.h"

namespace orvel {

namespace {

// A restore or takeover that stopped half-way may have left the db.json of the archive or the
// old folder behind while the library in memory is still the previous one; writing memory back
// at once keeps both in step, so no later save mixes them. The failure text, with the save's
// own error when that fails too.
std::string failed_with_library_written_back(App& app, std::string text) {
  if (auto s = save_database(app.paths.db_json, app.db); !s) text += " " + s.error();
  return text;
}

}  // namespace

void handle(App& app, const Action::CreateBackup& a, DispatchContext& ctx) {
  std::string proposed = a.full ? tr("Orvel-Backup-vollständig.zip", "Orvel-backup-full.zip")
                                : tr("Orvel-Backup-schlank.zip", "Orvel-backup-slim.zip");
  DialogRequest request = dialog_of(a);
  request.proposed_name = std::move(proposed);
  auto target = choose_path(ctx, request);
  if (!target) return;
  auto r = [&] {
    BusyWork busy;
    return create_backup(app.paths.data_dir, *target, app.db.roms, a.full, busy.progress());
  }();
  if (!r) {
    set_status(app, fmt(tr("Backup fehlgeschlagen: {}", "Backup failed: {}"), r.error()), true);
    return;
  }
  reveal_in_folder(ctx, app.paths.data_dir, *target);
  set_status(app, backup_success_text(*r), false);
}

void handle(App& app, const Action::PickRestoreZip& a, DispatchContext& ctx) {
  auto archive = choose_path(ctx, dialog_of(a));
  if (!archive) return;
  app.pending_restore = *archive;
}

void handle(App& app, const Action::ConfirmRestore&, DispatchContext&) {
  if (!app.pending_restore) return;
  std::filesystem::path archive = std::move(*app.pending_restore);
  app.pending_restore.reset();
  commit_notes(app);
  auto r = [&] {
    BusyWork busy;
    return restore_backup(app.paths, archive, busy.progress());
  }();
  if (!r) {
    set_status(app,
               failed_with_library_written_back(
                   app, fmt(tr("Einspielen fehlgeschlagen: {}", "Restore failed: {}"), r.error())),
               true);
    return;
  }
  reload_library(app);
  set_status(app,
             tr("Backup eingespielt. Der vorige Stand liegt als db.vor-wiederherstellung.json im "
                "Datenordner.",
                "Backup restored. The previous state is kept as db.vor-wiederherstellung.json in "
                "the data folder."),
             false);
}

void handle(App& app, const Action::ImportLegacyFolder& a, DispatchContext& ctx) {
  auto folder = choose_path(ctx, dialog_of(a));
  if (!folder) return;
  auto r = [&] {
    BusyWork busy;
    return import_legacy_folder(app.db.roms.size(), app.db.emulators.size(), app.paths, *folder,
                                busy.progress());
  }();
  if (!r) {
    set_status(app, failed_with_library_written_back(app, r.error()), true);
    return;
  }
  reload_library(app);
  set_status(app, fmt(tr("{} ROM(s) übernommen.", "{} ROM(s) imported."), *r), false);
}

void handle(App& app, const Action::CancelRestore&, DispatchContext&) {
  app.pending_restore.reset();
}

}  // namespace orvel
