/*
 * Hands the payload of a queued action to the handle overload for its type, then lets a failed
 * save of the library take over the status line. dialog_of turns an action type into the dialog it
 * opens, built from the filter functions; choose_path and choose_paths show such a request and
 * give back nothing when there is nothing to act on. run_file_batch folds the results of many
 * files into one status text. save_direct_edit drops its own result, because report_unsaved picks
 * the failure up at the end of the dispatch.
 */
#include "app/handlers/dispatch.h"

#include <variant>

#include "app/handlers/handlers.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/utf8path.h"
#include "library/opsupport.h"
#include "library/roms.h"
#include "library/store.h"

namespace orvel {
namespace {

// The one place a variant without a handler of its own ends up: it changes nothing and
// reports nothing.
template <class A>
void not_yet_handled(App&, const A&, DispatchContext&) {}

// The last field, the proposed file name, stays empty here; a handler that saves fills it in
// before showing the dialog.
DialogRequest dialog(DialogKind kind, std::vector<FileFilter> filters, std::string title = {}) {
  return DialogRequest{kind, std::move(title), std::move(filters), {}};
}

// Builds owned strings, since a FileFilter keeps its extensions in a vector of its own.
std::vector<std::string> rom_extensions() {
  return std::vector<std::string>(ROM_EXTENSIONS.begin(), ROM_EXTENSIONS.end());
}

}  // namespace

// The action is taken by value and lives until this returns, so handlers may hold references into
// the payload while a dialog is open.
void dispatch_action(App& app, Action action, DispatchContext& ctx) {
  std::visit(
      [&](const auto& payload) {
        using A = std::decay_t<decltype(payload)>;
        // Decided at compile time for each payload type: handle is not even instantiated for a
        // type without an overload, so such a type still builds and falls through to the no-op.
        if constexpr (HasHandler<A>)
          handle(app, payload, ctx);
        else
          not_yet_handled(app, payload, ctx);
      },
      static_cast<const ActionVariant&>(action));
  // Runs after the handler whichever way it returned, so an early return or a success text can't
  // hide a failed save.
  report_unsaved(app);
}

void report_unsaved(App& app) {
  std::optional<std::string> failure = take_save_failure();
  if (!failure) return;
  // The search avoids losing context: with the failure "disk full", a status "Writing failed: disk
  // full" stays as it is, while "Renamed." is replaced by "disk full". The error flag is set in
  // both cases.
  if (app.status.find(*failure) == std::string::npos) app.status = std::move(*failure);
  app.status_is_error = true;
}

// The filters are built anew on each call, as tr picks the language at that moment.
FileFilter filter_all_roms() {
  return {tr("ROMs (alle Systeme)", "ROMs (all systems)"), rom_extensions()};
}
FileFilter filter_roms() { return {"ROMs", rom_extensions()}; }
FileFilter filter_all_files() { return {tr("Alle Dateien", "All files"), {"*"}}; }
FileFilter filter_patches() {
  return {"Patches", {"ips", "bps", "ups", "ppf", "xdelta", "vcdiff"}};
}
FileFilter filter_saves() {
  return {tr("Spielstände", "Saves"), {"srm", "sav", "state", "st0", "st1", "sta", "frz", "zst"}};
}
FileFilter filter_images() { return {tr("Bilder", "Images"), {"png", "jpg", "jpeg", "bmp"}}; }
FileFilter filter_programs() {
  return {tr("Programme", "Programs"), {"exe", "app", "AppImage", "sh", "bin"}};
}
FileFilter filter_dat_files() {
  return {tr("DAT-Dateien (No-Intro/Redump)", "DAT files (No-Intro/Redump)"), {"dat", "xml"}};
}
FileFilter filter_zip() { return {tr("ZIP-Archiv", "ZIP archive"), {"zip"}}; }

// The overloads are chosen by the action's type alone, which is why the parameter has no name. An
// action that adds records opens a dialog for several files; one that replaces or relinks a single
// record uses OpenFile, so that one path comes back.
DialogRequest dialog_of(const Action::ImportRoms&) {
  return dialog(DialogKind::OpenFiles, {filter_all_roms(), filter_all_files()});
}
DialogRequest dialog_of(const Action::CreateBackup&) {
  return dialog(DialogKind::SaveFile, {filter_zip()});
}
DialogRequest dialog_of(const Action::PickRestoreZip&) {
  return dialog(DialogKind::OpenFile, {filter_zip()});
}
DialogRequest dialog_of(const Action::ImportLegacyFolder&) {
  return dialog(
      DialogKind::PickFolder, {},
      tr("Alten Quillmend- oder Orvel-Ordner wählen", "Choose the old Quillmend or Orvel folder"));
}
DialogRequest dialog_of(const Action::LinkRoms&) {
  return dialog(DialogKind::OpenFiles, {filter_all_roms(), filter_all_files()});
}
DialogRequest dialog_of(const Action::LinkFolder&) { return dialog(DialogKind::PickFolder, {}); }
DialogRequest dialog_of(const Action::RelinkRom&) {
  return dialog(DialogKind::OpenFile, {filter_roms(), filter_all_files()});
}
DialogRequest dialog_of(const Action::AddHacks&) {
  return dialog(DialogKind::OpenFiles, {filter_patches()});
}
DialogRequest dialog_of(const Action::ReplaceHackVersion&) {
  return dialog(DialogKind::OpenFile, {filter_patches()});
}
DialogRequest dialog_of(const Action::AttachFiles&) {
  return dialog(DialogKind::OpenFiles, {filter_all_files()});
}
DialogRequest dialog_of(const Action::AddSaves&) {
  return dialog(DialogKind::OpenFiles, {filter_saves(), filter_all_files()});
}
DialogRequest dialog_of(const Action::ImportSavesFromFolder&) {
  return dialog(DialogKind::PickFolder, {});
}
DialogRequest dialog_of(const Action::ReplaceSave&) {
  return dialog(DialogKind::OpenFile, {filter_saves(), filter_all_files()});
}
DialogRequest dialog_of(const Action::SetCoverFromFile&) {
  return dialog(DialogKind::OpenFile, {filter_images()});
}
DialogRequest dialog_of(const Action::AddEmulator&) {
  return dialog(DialogKind::OpenFile, {filter_programs(), filter_all_files()});
}
DialogRequest dialog_of(const Action::RelinkEmulator&) {
  return dialog(DialogKind::OpenFile, {filter_programs(), filter_all_files()});
}
DialogRequest dialog_of(const Action::SetEmulatorIconFromImage&) {
  return dialog(DialogKind::OpenFile, {filter_images(), filter_all_files()});
}
DialogRequest dialog_of(const Action::LoadDatFiles&) {
  return dialog(DialogKind::OpenFiles, {filter_dat_files(), filter_all_files()});
}

std::optional<std::filesystem::path> choose_path(DispatchContext& ctx,
                                                 const DialogRequest& request) {
  std::vector<std::filesystem::path> chosen = ctx.platform.file_dialog(request);
  // Only the first path counts: if it is empty the whole answer is treated as cancelled, even when
  // others follow.
  if (chosen.empty() || chosen.front().empty()) return std::nullopt;
  return chosen.front();
}

std::vector<std::filesystem::path> choose_paths(DispatchContext& ctx,
                                                const DialogRequest& request) {
  std::vector<std::filesystem::path> chosen = ctx.platform.file_dialog(request);
  // Empty entries are dropped, so callers can take an empty list as the one sign of a cancelled
  // dialog and pass each remaining path on.
  std::erase_if(chosen, [](const std::filesystem::path& p) { return p.empty(); });
  return chosen;
}

// A failure doesn't stop the batch. With three paths of which the second fails, its error is set
// first and then replaced by count_text(2); when all fail, the error of the last one stays. An
// empty list leaves the status untouched.
size_t run_file_batch(App& app, const std::vector<std::filesystem::path>& paths,
                      const std::function<Result<void>(const std::filesystem::path&)>& op,
                      const std::function<std::string(size_t)>& count_text) {
  size_t ok = 0;
  for (const std::filesystem::path& p : paths) {
    if (auto r = op(p))
      ++ok;
    else
      report_error(app, r.error());
  }
  if (ok > 0) report(app, count_text(ok));
  return ok;
}

void save_direct_edit(App& app) { (void)save_database(app.paths.db_json, app.db); }

std::optional<SaveGame> find_save(uint64_t save_id, const std::vector<SaveGame>& saves) {
  for (const SaveGame& s : saves)
    if (s.id == save_id) return s;
  // None when no save has the id, for example when it was deleted after the action was queued.
  return std::nullopt;
}

bool contains_ignore_case(const std::vector<std::string>& list, std::string_view text) {
  return position_ignore_case(list, text).has_value();
}

std::optional<size_t> position_ignore_case(const std::vector<std::string>& list,
                                           std::string_view text) {
  // Returns the first match, so of the entries "Hack" and "HACK" the text "hack" finds index 0.
  for (size_t i = 0; i < list.size(); ++i)
    if (equals_ignore_ascii_case(list[i], text)) return i;
  return std::nullopt;
}

void remove_name_ignore_case(std::vector<std::string>& list, std::string_view text) {
  std::erase_if(list, [&](const std::string& s) { return equals_ignore_ascii_case(s, text); });
}

std::string remove_at(std::vector<std::string>& list, size_t index) {
  // The string is moved out before the erase, which shifts the later entries down by one; indices
  // held for those are off by one afterwards.
  std::string out = std::move(list[index]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  return out;
}

std::string opener_target(const std::filesystem::path& path) { return path_bytes(path); }

void reveal_in_folder(DispatchContext& ctx, const std::filesystem::path& data_dir,
                      const std::filesystem::path& written) {
  // A bare name such as "out.zip" has an empty parent path, which the opener could not show.
  std::filesystem::path folder = written.parent_path();
  if (folder.empty()) folder = data_dir;
  (void)ctx.platform.open_with_default(opener_target(folder));
}

}  // namespace orvel
