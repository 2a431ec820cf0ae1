// The dispatcher's handlers of the hack, hack-set, save and attachment requests, the exports
// and the result CRC, the emulator and cover requests, the test start, and backup, restore
// and takeover.
#pragma once

#include "app/actions.h"
#include "app/app.h"

namespace orvel {

// A forward declaration is enough, because the handlers here take the context by reference only; a
// source file that uses its members includes dispatch.h itself. Keep the parameter even where a
// handler ignores it: HasHandler in handlers.h asks for a call with exactly these three arguments,
// and an overload of another shape would make its action fall to the handler that does nothing,
// without a compile error.
struct DispatchContext;

// Exports and the result CRC.
void handle(App& app, const Action::ExportOriginalRom& a, DispatchContext& ctx);
void handle(App& app, const Action::ComputeResultCrc& a, DispatchContext& ctx);
void handle(App& app, const Action::ExportHackFile& a, DispatchContext& ctx);
void handle(App& app, const Action::ExportPatchedRom& a, DispatchContext& ctx);
void handle(App& app, const Action::ExportSave& a, DispatchContext& ctx);

// Hacks and hack sets.
void handle(App& app, const Action::AddHacks& a, DispatchContext& ctx);
// The test start builds a fresh copy from the ROM's record on each launch, so a change to the
// hacks of a set reaches the next start and not a copy already written.
void handle(App& app, const Action::SetHackEnabled& a, DispatchContext& ctx);
void handle(App& app, const Action::SetHackHidden& a, DispatchContext& ctx);
void handle(App& app, const Action::ShowAllHacks& a, DispatchContext& ctx);
void handle(App& app, const Action::MoveHack& a, DispatchContext& ctx);
void handle(App& app, const Action::ChangeHackLevel& a, DispatchContext& ctx);
void handle(App& app, const Action::ReplaceHackVersion& a, DispatchContext& ctx);
void handle(App& app, const Action::DeleteHack& a, DispatchContext& ctx);
void handle(App& app, const Action::AddHackSet& a, DispatchContext& ctx);
void handle(App& app, const Action::SelectHackSet& a, DispatchContext& ctx);
void handle(App& app, const Action::RenameHackSet& a, DispatchContext& ctx);
// Code that reads a ROM's active set accepts an id that no longer names one: the patch import and
// the test start both fall back to the first set, and to 0 when the ROM has none.
void handle(App& app, const Action::DeleteHackSet& a, DispatchContext& ctx);
void handle(App& app, const Action::UpdateHack& a, DispatchContext& ctx);

// Attachments and saves.
void handle(App& app, const Action::AttachFiles& a, DispatchContext& ctx);
void handle(App& app, const Action::OpenAttachment& a, DispatchContext& ctx);
void handle(App& app, const Action::RenameAttachment& a, DispatchContext& ctx);
void handle(App& app, const Action::DeleteAttachment& a, DispatchContext& ctx);
void handle(App& app, const Action::AddSaves& a, DispatchContext& ctx);
void handle(App& app, const Action::ImportSavesFromFolder& a, DispatchContext& ctx);
void handle(App& app, const Action::ReplaceSave& a, DispatchContext& ctx);
void handle(App& app, const Action::UpdateSave& a, DispatchContext& ctx);
void handle(App& app, const Action::SetSaveKind& a, DispatchContext& ctx);
void handle(App& app, const Action::DeleteSave& a, DispatchContext& ctx);

// Covers.
void handle(App& app, const Action::AutoFindCover& a, DispatchContext& ctx);
void handle(App& app, const Action::OpenCoverWebsite& a, DispatchContext& ctx);
// Dropped images do not come through this handler. import_image calls set_cover_from_file itself
// and then forgets the ROM's cover textures, so a change to how covers are set may be needed in
// both places.
void handle(App& app, const Action::SetCoverFromFile& a, DispatchContext& ctx);
void handle(App& app, const Action::OpenCoverBrowser& a, DispatchContext& ctx);
void handle(App& app, const Action::CloseCoverBrowser& a, DispatchContext& ctx);
void handle(App& app, const Action::LoadCoverNames& a, DispatchContext& ctx);
void handle(App& app, const Action::PreviewCover& a, DispatchContext& ctx);
void handle(App& app, const Action::ApplyCoverPreview& a, DispatchContext& ctx);

// Emulators and starting ROMs in them.
void handle(App& app, const Action::AddEmulator& a, DispatchContext& ctx);
void handle(App& app, const Action::UpdateEmulator& a, DispatchContext& ctx);
// A launch may still name an emulator that is gone; start_in_emulator then finds none and returns
// without a status message.
void handle(App& app, const Action::DeleteEmulator& a, DispatchContext& ctx);
void handle(App& app, const Action::MoveEmulator& a, DispatchContext& ctx);
void handle(App& app, const Action::RelinkEmulator& a, DispatchContext& ctx);
void handle(App& app, const Action::SetEmulatorIconFromImage& a, DispatchContext& ctx);
void handle(App& app, const Action::LoadEmulatorIconFromExe& a, DispatchContext& ctx);
void handle(App& app, const Action::StartEmulator& a, DispatchContext& ctx);
// Defined in test_start.cpp, like the next one; both only forward their ids to start_in_emulator
// and leave the context unused. This one launches the library file or the linked file itself, with
// no copy made.
void handle(App& app, const Action::LaunchOriginal& a, DispatchContext& ctx);
// Launches a numbered copy in the tmp folder, so the ROM's own file is only the source.
void handle(App& app, const Action::LaunchWithHacks& a, DispatchContext& ctx);

// Backup, restore and takeover.
void handle(App& app, const Action::CreateBackup& a, DispatchContext& ctx);
void handle(App& app, const Action::PickRestoreZip& a, DispatchContext& ctx);
void handle(App& app, const Action::ConfirmRestore& a, DispatchContext& ctx);
void handle(App& app, const Action::ImportLegacyFolder& a, DispatchContext& ctx);
void handle(App& app, const Action::CancelRestore& a, DispatchContext& ctx);

}  // namespace orvel
