// Every request the interface can make, as one value: the drawing code appends actions to
// the frame's list and the dispatcher runs them after the frame, in the order appended.
// A value owns its payload (copies of texts and paths, never references into the library);
// an id may name a record that is gone by the time the action runs.
//
// Payload fields: rom_id, set_id, hack_id, attachment_id, save_id, emulator_id are record ids;
// paths are files in the order received; full packs linked ROMs into a backup; enabled and
// hidden are a hack's new states; up moves towards the start of a list; step is -1 (outdent)
// or +1 (indent); name, version, notes, args, tag are new texts; kind a save kind; system a
// system; file the file name of a DAT collection inside "dats".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "core/system.h"
#include "library/records.h"

namespace orvel {

namespace action {
// The number behind each struct is its zero-based place in ActionVariant, which index() returns,
// so the structs, the variant's list and the numbers have to stay in the same order. Being number
// 0, this is also what a default-constructed Action holds: an Action{} is a request to import, not
// an empty value.
struct ImportRoms {  // 0
  // Every alternative needs an equality operator, because std::variant compares two values only if
  // each alternative can be compared. Actions of different kinds are unequal even with equal
  // fields: SelectRom with rom_id 5 differs from DeleteRom with rom_id 5. Two payload-free actions
  // of the same kind are always equal.
  bool operator==(const ImportRoms&) const = default;
};
// Unlike ImportRoms, this one brings its files along, so nothing has to be asked for when it runs.
struct ImportPaths {  // 1
  std::vector<std::filesystem::path> paths;
  // The lists are compared element by element, so the same paths in another order are unequal.
  // Paths compare by their text without touching the disk: a/b and a/./b differ although they lead
  // to the same place.
  bool operator==(const ImportPaths&) const = default;
};
struct SelectRom {  // 2
  // 0 is only what remains when the caller sets no id; the type neither rejects it nor tells it
  // from a real id. The same holds for every id field below.
  uint64_t rom_id = 0;
  bool operator==(const SelectRom&) const = default;
};
struct OpenDataFolder {  // 3
  bool operator==(const OpenDataFolder&) const = default;
};
struct CreateBackup {  // 4
  // A request built without setting this leaves linked ROMs out of the backup.
  bool full = false;
  bool operator==(const CreateBackup&) const = default;
};
struct PickRestoreZip {  // 5
  bool operator==(const PickRestoreZip&) const = default;
};
// Carries no path, so the archive has to be known from state that outlives the frame;
// App::pending_restore is the optional path kept for that. CancelRestore is just as bare.
struct ConfirmRestore {  // 6
  bool operator==(const ConfirmRestore&) const = default;
};
struct ImportLegacyFolder {  // 7
  bool operator==(const ImportLegacyFolder&) const = default;
};
struct CancelRestore {  // 8
  bool operator==(const CancelRestore&) const = default;
};
struct ExportOriginalRom {  // 9
  uint64_t rom_id = 0;
  bool operator==(const ExportOriginalRom&) const = default;
};
// The hacks to apply are named by ROM and set together. The CRC cannot come back through the
// action, which holds only the request; App::result_crc has room for one ROM id with its digits.
struct ComputeResultCrc {  // 10
  uint64_t rom_id = 0;
  uint64_t set_id = 0;
  bool operator==(const ComputeResultCrc&) const = default;
};
struct AddHacks {  // 11
  uint64_t rom_id = 0;
  uint64_t set_id = 0;
  bool operator==(const AddHacks&) const = default;
};
// A hack is addressed from the outside in: ROM, then set, then hack. All three ids have the same
// type, so swapped positional values still compile; naming the fields, as in .hack_id = 9, avoids
// that.
struct ExportHackFile {  // 12
  uint64_t rom_id = 0;
  uint64_t set_id = 0;
  uint64_t hack_id = 0;
  bool operator==(const ExportHackFile&) const = default;
};
struct ExportPatchedRom {  // 13
  uint64_t rom_id = 0;
  uint64_t set_id = 0;
  bool operator==(const ExportPatchedRom&) const = default;
};
// Holds the wanted state and not a request to flip it, so the same action appended twice in one
// frame asks for the same end state both times. An unset field means disable.
struct SetHackEnabled {  // 14
  uint64_t rom_id = 0;
  uint64_t set_id = 0;
  uint64_t hack_id = 0;
  bool enabled = false;
  bool operator==(const SetHackEnabled&) const = default;
};
struct SetHackHidden {  // 15
  uint64_t rom_id = 0;
  uint64_t set_id = 0;
  uint64_t hack_id = 0;
  bool hidden = false;
  bool operator==(const SetHackHidden&) const = default;
};
// Addresses a whole set, so it has no hack_id; SetHackHidden is the counterpart for a single hack.
struct ShowAllHacks {  // 16
  uint64_t rom_id = 0;
  uint64_t set_id = 0;
  bool operator==(const ShowAllHacks&) const = default;
};
struct MoveHack {  // 17
  uint64_t rom_id = 0;
  uint64_t set_id = 0;
  uint64_t hack_id = 0;
  // The default is a move towards the end of the list, so a caller that wants the other direction
  // has to set it.
  bool up = false;
  bool operator==(const MoveHack&) const = default;
};
struct ChangeHackLevel {  // 18
  uint64_t rom_id = 0;
  uint64_t set_id = 0;
  uint64_t hack_id = 0;
  // Signed because outdenting is -1. The default 0 is neither of the two steps, so the caller has
  // to choose one.
  int32_t step = 0;
  bool operator==(const ChangeHackLevel&) const = default;
};
struct ReplaceHackVersion {  // 19
  uint64_t rom_id = 0;
  uint64_t set_id = 0;
  uint64_t hack_id = 0;
  bool operator==(const ReplaceHackVersion&) const = default;
};
struct DeleteHack {  // 20
  uint64_t rom_id = 0;
  uint64_t set_id = 0;
  uint64_t hack_id = 0;
  bool operator==(const DeleteHack&) const = default;
};
// The new set's id is not part of the request, so another action appended in the same frame has no
// id by which to name that set.
struct AddHackSet {  // 21
  uint64_t rom_id = 0;
  bool operator==(const AddHackSet&) const = default;
};
struct SelectHackSet {  // 22
  uint64_t rom_id = 0;
  uint64_t set_id = 0;
  bool operator==(const SelectHackSet&) const = default;
};
struct RenameHackSet {  // 23
  uint64_t rom_id = 0;
  uint64_t set_id = 0;
  // The text travels as it was given: nothing here trims it or refuses an empty name, so such
  // checks belong to the code that appends or runs the action.
  std::string name;
  bool operator==(const RenameHackSet&) const = default;
};
struct DeleteHackSet {  // 24
  uint64_t rom_id = 0;
  uint64_t set_id = 0;
  bool operator==(const DeleteHackSet&) const = default;
};
// Names only the ROM that receives the files; the files themselves are not in the value, in
// contrast to ImportPaths.
struct AttachFiles {  // 25
  uint64_t rom_id = 0;
  bool operator==(const AttachFiles&) const = default;
};
struct OpenAttachment {  // 26
  uint64_t rom_id = 0;
  uint64_t attachment_id = 0;
  bool operator==(const OpenAttachment&) const = default;
};
struct RenameAttachment {  // 27
  uint64_t rom_id = 0;
  uint64_t attachment_id = 0;
  std::string name;
  bool operator==(const RenameAttachment&) const = default;
};
struct DeleteAttachment {  // 28
  uint64_t rom_id = 0;
  uint64_t attachment_id = 0;
  bool operator==(const DeleteAttachment&) const = default;
};
struct AddSaves {  // 29
  uint64_t rom_id = 0;
  bool operator==(const AddSaves&) const = default;
};
struct ImportSavesFromFolder {  // 30
  uint64_t rom_id = 0;
  bool operator==(const ImportSavesFromFolder&) const = default;
};
struct ExportSave {  // 31
  uint64_t rom_id = 0;
  uint64_t save_id = 0;
  bool operator==(const ExportSave&) const = default;
};
// Keeps the save's id and says nothing about the new content's source. Name and notes are changed
// through UpdateSave, the kind through SetSaveKind.
struct ReplaceSave {  // 32
  uint64_t rom_id = 0;
  uint64_t save_id = 0;
  bool operator==(const ReplaceSave&) const = default;
};
// Both texts travel together, so the caller has to fill in both. One left out arrives as an empty
// string, which cannot be told from a text the user cleared.
struct UpdateSave {  // 33
  uint64_t rom_id = 0;
  uint64_t save_id = 0;
  std::string name;
  std::string notes;
  bool operator==(const UpdateSave&) const = default;
};
struct SetSaveKind {  // 34
  uint64_t rom_id = 0;
  uint64_t save_id = 0;
  // A caller that omits the kind asks for Other, not for the save's present kind.
  SaveKind kind = SaveKind::Other;
  bool operator==(const SetSaveKind&) const = default;
};
struct DeleteSave {  // 35
  uint64_t rom_id = 0;
  uint64_t save_id = 0;
  bool operator==(const DeleteSave&) const = default;
};
// Actions later in the same list may still carry this id. With DeleteRom for 7 followed by
// ToggleFavorite for 7, the second runs after the deletion and has to cope with a missing record.
struct DeleteRom {  // 36
  uint64_t rom_id = 0;
  bool operator==(const DeleteRom&) const = default;
};
struct AutoFindCover {  // 37
  uint64_t rom_id = 0;
  bool operator==(const AutoFindCover&) const = default;
};
struct OpenCoverWebsite {  // 38
  uint64_t rom_id = 0;
  bool operator==(const OpenCoverWebsite&) const = default;
};
struct SetCoverFromFile {  // 39
  uint64_t rom_id = 0;
  bool operator==(const SetCoverFromFile&) const = default;
};
struct OpenCoverBrowser {  // 40
  uint64_t rom_id = 0;
  bool operator==(const OpenCoverBrowser&) const = default;
};
struct CloseCoverBrowser {  // 41
  bool operator==(const CloseCoverBrowser&) const = default;
};
struct LoadCoverNames {  // 42
  bool operator==(const LoadCoverNames&) const = default;
};
// Holds a cover name but no ROM id, so the ROM it is meant for has to come from the state of the
// open browser.
struct PreviewCover {  // 43
  std::string name;
  bool operator==(const PreviewCover&) const = default;
};
// Names neither the cover nor the ROM; both depend on what the browser state holds when the action
// runs, not when it was appended.
struct ApplyCoverPreview {  // 44
  bool operator==(const ApplyCoverPreview&) const = default;
};
// Groups are known by name, not by an id or a position, in line with App::toggled_groups, which is
// a set of strings.
struct ToggleGroup {  // 45
  std::string name;
  bool operator==(const ToggleGroup&) const = default;
};
struct SetCategory {  // 46
  uint64_t rom_id = 0;
  std::string name;
  bool operator==(const SetCategory&) const = default;
};
// Removing a category is a request of its own, so SetCategory needs no special name to stand for
// none.
struct ClearCategory {  // 47
  uint64_t rom_id = 0;
  bool operator==(const ClearCategory&) const = default;
};
// Brings its own text and ROM id, so a change of selection earlier in the list does not redirect
// it. commit_notes is a separate way to store notes, working from App::notes_buf and
// App::notes_rom without an action.
struct SaveNotes {  // 48
  uint64_t rom_id = 0;
  std::string notes;
  bool operator==(const SaveNotes&) const = default;
};
struct RenameRom {  // 49
  uint64_t rom_id = 0;
  std::string name;
  bool operator==(const RenameRom&) const = default;
};
// Carries no target state, unlike SetHackEnabled, so its outcome depends on the record's state
// when it runs.
struct ToggleFavorite {  // 50
  uint64_t rom_id = 0;
  bool operator==(const ToggleFavorite&) const = default;
};
struct AddTag {  // 51
  uint64_t rom_id = 0;
  std::string tag;
  bool operator==(const AddTag&) const = default;
};
struct RemoveTag {  // 52
  uint64_t rom_id = 0;
  std::string tag;
  bool operator==(const RemoveTag&) const = default;
};
struct ToggleFavoritesOnly {  // 53
  bool operator==(const ToggleFavoritesOnly&) const = default;
};
// Has no rom_id because it concerns the list's filter (App::tag_filters), while AddTag and
// RemoveTag concern the tags of one ROM.
struct ToggleTagFilter {  // 54
  std::string tag;
  bool operator==(const ToggleTagFilter&) const = default;
};
// As with UpdateSave, name and version are both sent, and one left out arrives as an empty string.
// It stands apart from the other hack actions because its place follows the numbering, not the
// subject.
struct UpdateHack {  // 55
  uint64_t rom_id = 0;
  uint64_t set_id = 0;
  uint64_t hack_id = 0;
  std::string name;
  std::string version;
  bool operator==(const UpdateHack&) const = default;
};
struct SelectSystem {  // 56
  System system = System::Snes;
  bool operator==(const SelectSystem&) const = default;
};
struct LinkRoms {  // 57
  bool operator==(const LinkRoms&) const = default;
};
struct LinkFolder {  // 58
  bool operator==(const LinkFolder&) const = default;
};
struct CopyLinkedRomIntoDatabase {  // 59
  uint64_t rom_id = 0;
  bool operator==(const CopyLinkedRomIntoDatabase&) const = default;
};
struct RelinkRom {  // 60
  uint64_t rom_id = 0;
  bool operator==(const RelinkRom&) const = default;
};
struct AddEmulator {  // 61
  // Says outright which system is meant, since App keeps system and emulator_system as separate
  // fields. If omitted, it is Snes and not the current choice.
  System system = System::Snes;
  bool operator==(const AddEmulator&) const = default;
};
// Replaces four texts at once: setting only emulator_id and name sends empty version, args and
// notes, not unchanged ones. Designated initialisers must follow the order of the fields here.
struct UpdateEmulator {  // 62
  uint64_t emulator_id = 0;
  std::string name;
  std::string version;
  std::string args;
  std::string notes;
  bool operator==(const UpdateEmulator&) const = default;
};
struct DeleteEmulator {  // 63
  uint64_t emulator_id = 0;
  bool operator==(const DeleteEmulator&) const = default;
};
struct MoveEmulator {  // 64
  uint64_t emulator_id = 0;
  bool up = false;
  bool operator==(const MoveEmulator&) const = default;
};
struct RelinkEmulator {  // 65
  uint64_t emulator_id = 0;
  bool operator==(const RelinkEmulator&) const = default;
};
struct SetEmulatorIconFromImage {  // 66
  uint64_t emulator_id = 0;
  bool operator==(const SetEmulatorIconFromImage&) const = default;
};
struct LoadEmulatorIconFromExe {  // 67
  uint64_t emulator_id = 0;
  bool operator==(const LoadEmulatorIconFromExe&) const = default;
};
// Takes no ROM, which sets it apart from the two launch actions below.
struct StartEmulator {  // 68
  uint64_t emulator_id = 0;
  bool operator==(const StartEmulator&) const = default;
};
// emulator_id comes before rom_id, against the habit of the other actions, where rom_id leads.
// Both are plain 64-bit numbers, so a positional swap compiles unnoticed.
struct LaunchOriginal {  // 69
  uint64_t emulator_id = 0;
  uint64_t rom_id = 0;
  bool operator==(const LaunchOriginal&) const = default;
};
// Has the same fields as LaunchOriginal, so only the alternative held tells them apart. It has no
// set_id: which hack set applies has to be found from the ROM or other state.
struct LaunchWithHacks {  // 70
  uint64_t emulator_id = 0;
  uint64_t rom_id = 0;
  bool operator==(const LaunchWithHacks&) const = default;
};
struct ToggleTheme {  // 71
  bool operator==(const ToggleTheme&) const = default;
};
struct LoadDatFiles {  // 72
  bool operator==(const LoadDatFiles&) const = default;
};
struct RemoveDatCollection {  // 73
  // Identifies the collection by file name instead of an id or index, so the request keeps its
  // meaning if the list of collections changes before it runs.
  std::string file;
  bool operator==(const RemoveDatCollection&) const = default;
};
// Last of the 75 alternatives. An action added after it becomes number 75 and needs three entries:
// the struct here, its place at the end of ActionVariant and an alias inside Action.
struct OpenDatWindow {  // 74
  bool operator==(const OpenDatWindow&) const = default;
};
}  // namespace action

using ActionVariant = std::variant<
    action::ImportRoms, action::ImportPaths, action::SelectRom, action::OpenDataFolder,
    action::CreateBackup, action::PickRestoreZip, action::ConfirmRestore,
    action::ImportLegacyFolder, action::CancelRestore, action::ExportOriginalRom,
    action::ComputeResultCrc, action::AddHacks, action::ExportHackFile, action::ExportPatchedRom,
    action::SetHackEnabled, action::SetHackHidden, action::ShowAllHacks, action::MoveHack,
    action::ChangeHackLevel, action::ReplaceHackVersion, action::DeleteHack, action::AddHackSet,
    action::SelectHackSet, action::RenameHackSet, action::DeleteHackSet, action::AttachFiles,
    action::OpenAttachment, action::RenameAttachment, action::DeleteAttachment, action::AddSaves,
    action::ImportSavesFromFolder, action::ExportSave, action::ReplaceSave, action::UpdateSave,
    action::SetSaveKind, action::DeleteSave, action::DeleteRom, action::AutoFindCover,
    action::OpenCoverWebsite, action::SetCoverFromFile, action::OpenCoverBrowser,
    action::CloseCoverBrowser, action::LoadCoverNames, action::PreviewCover,
    action::ApplyCoverPreview, action::ToggleGroup, action::SetCategory, action::ClearCategory,
    action::SaveNotes, action::RenameRom, action::ToggleFavorite, action::AddTag, action::RemoveTag,
    action::ToggleFavoritesOnly, action::ToggleTagFilter, action::UpdateHack, action::SelectSystem,
    action::LinkRoms, action::LinkFolder, action::CopyLinkedRomIntoDatabase, action::RelinkRom,
    action::AddEmulator, action::UpdateEmulator, action::DeleteEmulator, action::MoveEmulator,
    action::RelinkEmulator, action::SetEmulatorIconFromImage, action::LoadEmulatorIconFromExe,
    action::StartEmulator, action::LaunchOriginal, action::LaunchWithHacks, action::ToggleTheme,
    action::LoadDatFiles, action::RemoveDatCollection, action::OpenDatWindow>;

// `Action::SelectRom{.rom_id = id}` makes one; std::visit, std::get and
// std::holds_alternative work on it as on the variant; index() is the variant's number.
struct Action : ActionVariant {
  using ActionVariant::ActionVariant;
  using ImportRoms = action::ImportRoms;
  using ImportPaths = action::ImportPaths;
  using SelectRom = action::SelectRom;
  using OpenDataFolder = action::OpenDataFolder;
  using CreateBackup = action::CreateBackup;
  using PickRestoreZip = action::PickRestoreZip;
  using ConfirmRestore = action::ConfirmRestore;
  using ImportLegacyFolder = action::ImportLegacyFolder;
  using CancelRestore = action::CancelRestore;
  using ExportOriginalRom = action::ExportOriginalRom;
  using ComputeResultCrc = action::ComputeResultCrc;
  using AddHacks = action::AddHacks;
  using ExportHackFile = action::ExportHackFile;
  using ExportPatchedRom = action::ExportPatchedRom;
  using SetHackEnabled = action::SetHackEnabled;
  using SetHackHidden = action::SetHackHidden;
  using ShowAllHacks = action::ShowAllHacks;
  using MoveHack = action::MoveHack;
  using ChangeHackLevel = action::ChangeHackLevel;
  using ReplaceHackVersion = action::ReplaceHackVersion;
  using DeleteHack = action::DeleteHack;
  using AddHackSet = action::AddHackSet;
  using SelectHackSet = action::SelectHackSet;
  using RenameHackSet = action::RenameHackSet;
  using DeleteHackSet = action::DeleteHackSet;
  using AttachFiles = action::AttachFiles;
  using OpenAttachment = action::OpenAttachment;
  using RenameAttachment = action::RenameAttachment;
  using DeleteAttachment = action::DeleteAttachment;
  using AddSaves = action::AddSaves;
  using ImportSavesFromFolder = action::ImportSavesFromFolder;
  using ExportSave = action::ExportSave;
  using ReplaceSave = action::ReplaceSave;
  using UpdateSave = action::UpdateSave;
  using SetSaveKind = action::SetSaveKind;
  using DeleteSave = action::DeleteSave;
  using DeleteRom = action::DeleteRom;
  using AutoFindCover = action::AutoFindCover;
  using OpenCoverWebsite = action::OpenCoverWebsite;
  using SetCoverFromFile = action::SetCoverFromFile;
  using OpenCoverBrowser = action::OpenCoverBrowser;
  using CloseCoverBrowser = action::CloseCoverBrowser;
  using LoadCoverNames = action::LoadCoverNames;
  using PreviewCover = action::PreviewCover;
  using ApplyCoverPreview = action::ApplyCoverPreview;
  using ToggleGroup = action::ToggleGroup;
  using SetCategory = action::SetCategory;
  using ClearCategory = action::ClearCategory;
  using SaveNotes = action::SaveNotes;
  using RenameRom = action::RenameRom;
  using ToggleFavorite = action::ToggleFavorite;
  using AddTag = action::AddTag;
  using RemoveTag = action::RemoveTag;
  using ToggleFavoritesOnly = action::ToggleFavoritesOnly;
  using ToggleTagFilter = action::ToggleTagFilter;
  using UpdateHack = action::UpdateHack;
  using SelectSystem = action::SelectSystem;
  using LinkRoms = action::LinkRoms;
  using LinkFolder = action::LinkFolder;
  using CopyLinkedRomIntoDatabase = action::CopyLinkedRomIntoDatabase;
  using RelinkRom = action::RelinkRom;
  using AddEmulator = action::AddEmulator;
  using UpdateEmulator = action::UpdateEmulator;
  using DeleteEmulator = action::DeleteEmulator;
  using MoveEmulator = action::MoveEmulator;
  using RelinkEmulator = action::RelinkEmulator;
  using SetEmulatorIconFromImage = action::SetEmulatorIconFromImage;
  using LoadEmulatorIconFromExe = action::LoadEmulatorIconFromExe;
  using StartEmulator = action::StartEmulator;
  using LaunchOriginal = action::LaunchOriginal;
  using LaunchWithHacks = action::LaunchWithHacks;
  using ToggleTheme = action::ToggleTheme;
  using LoadDatFiles = action::LoadDatFiles;
  using RemoveDatCollection = action::RemoveDatCollection;
  using OpenDatWindow = action::OpenDatWindow;
};

// The actions appended during one frame, in order.
using ActionList = std::vector<Action>;

}  // namespace orvel
