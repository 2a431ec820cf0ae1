// src/app/handlers/: everything that runs queued actions against the library, by topic,
// with the imports, exports, DAT loading, test starts and cover jobs they call.
//
// Running queued actions: the dispatcher, the dialogs and filters the handlers open, the shapes
// their reports take, and the small list helpers they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/actions.h"
#include "app/app.h"
#include "core/result.h"
#include "library/records.h"
#include "platform/dialogs.h"

namespace orvel {

// What the dispatcher needs beyond the App: the desktop (dialogs, the default handler, the
// clipboard), replaced by a scripted one in tests.
struct DispatchContext {
  Platform& platform;
};

// Runs one action against the App: dialogs, library operations and the status line. GUI thread.
void dispatch_action(App& app, Action action, DispatchContext& ctx);

// The file-type filters of the dialogs (display names in the language of the run).
FileFilter filter_all_roms();
FileFilter filter_roms();
FileFilter filter_all_files();
FileFilter filter_patches();
FileFilter filter_saves();
FileFilter filter_images();
FileFilter filter_programs();
FileFilter filter_dat_files();
FileFilter filter_zip();

// The dialog an action opens: kind, title and filters. Save dialogs get their proposed name
// from the handler.
DialogRequest dialog_of(const Action::ImportRoms&);
DialogRequest dialog_of(const Action::CreateBackup&);
DialogRequest dialog_of(const Action::PickRestoreZip&);
DialogRequest dialog_of(const Action::ImportLegacyFolder&);
DialogRequest dialog_of(const Action::LinkRoms&);
DialogRequest dialog_of(const Action::LinkFolder&);
DialogRequest dialog_of(const Action::RelinkRom&);
DialogRequest dialog_of(const Action::AddHacks&);
DialogRequest dialog_of(const Action::ReplaceHackVersion&);
DialogRequest dialog_of(const Action::AttachFiles&);
DialogRequest dialog_of(const Action::AddSaves&);
DialogRequest dialog_of(const Action::ImportSavesFromFolder&);
DialogRequest dialog_of(const Action::ReplaceSave&);
DialogRequest dialog_of(const Action::SetCoverFromFile&);
DialogRequest dialog_of(const Action::AddEmulator&);
DialogRequest dialog_of(const Action::RelinkEmulator&);
DialogRequest dialog_of(const Action::SetEmulatorIconFromImage&);
DialogRequest dialog_of(const Action::LoadDatFiles&);

// Shows the dialog; the chosen path(s), or none / empty when it was cancelled or failed.
std::optional<std::filesystem::path> choose_path(DispatchContext& ctx,
                                                 const DialogRequest& request);
std::vector<std::filesystem::path> choose_paths(DispatchContext& ctx, const DialogRequest& request);

// Handler shapes.
// Reports a success text (error flag clear) or an error text (flag set).
inline void report(App& app, std::string_view text) { set_status(app, text, false); }
inline void report_error(App& app, std::string_view text) { set_status(app, text, true); }
// Reported operation: the success text, or the operation's own error.
template <class T>
void report_result(App& app, const Result<T>& result, std::string_view success) {
  if (result)
    report(app, success);
  else
    report_error(app, result.error());
}
// Batch of chosen files: `op` runs for every path in order; each failure shows its error at
// once; with at least one success `count_text` of the number of successes replaces them.
// Returns the number of successes.
size_t run_file_batch(App& app, const std::vector<std::filesystem::path>& paths,
                      const std::function<Result<void>(const std::filesystem::path&)>& op,
                      const std::function<std::string(size_t)>& count_text);
// Direct edit: saves the library after an in-place change; a failure is reported afterwards
// by report_unsaved.
void save_direct_edit(App& app);
// When the latest save of the library failed, its error becomes the status (kept as it is
// when the status already tells it) and the status is marked as an error: the change is in
// memory only until the next save that works. dispatch_action calls it after every action.
void report_unsaved(App& app);

// A copy of the save with that id among a ROM's saves.
std::optional<SaveGame> find_save(uint64_t save_id, const std::vector<SaveGame>& saves);

// Comparisons ignoring ASCII case (only 'A'..'Z' fold; lengths must be equal).
bool contains_ignore_case(const std::vector<std::string>& list, std::string_view text);
std::optional<size_t> position_ignore_case(const std::vector<std::string>& list,
                                           std::string_view text);
// Removes every entry equal to `text` ignoring ASCII case, keeping the order of the rest.
void remove_name_ignore_case(std::vector<std::string>& list, std::string_view text);
// Removes and returns entry `index` (below the list's length).
std::string remove_at(std::vector<std::string>& list, size_t index);

// Opens the folder holding a file just written (the data folder when the path has no parent)
// with the desktop's default handler; a failure is ignored.
void reveal_in_folder(DispatchContext& ctx, const std::filesystem::path& data_dir,
                      const std::filesystem::path& written);

// The path as the desktop's opener takes it.
std::string opener_target(const std::filesystem::path& path);

}  // namespace orvel
