/*
 * Edits the hack sets and hacks of a ROM entry in the in-memory database and keeps the patch files
 * in the hacks folder in step with them. Each public operation finds its records by id, changes
 * them and hands the whole database to save_database. Operations that only set fields, reorder or
 * remove take an unknown id as nothing to change and still save, while adding, importing and
 * replacing return an error for it. A patch file is read and recognised first, then written to the
 * folder, and only then entered in the records.
 */
#include "library/hacks.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/names.h"
#include "core/patch.h"
#include "core/text.h"
#include "core/unicode.h"
#include "library/opsupport.h"
#include "library/store.h"

namespace fs = std::filesystem;

namespace orvel {

namespace {

// The pointer goes into set.hacks, so it must not be kept across an insertion or removal there.
Hack* find_hack(HackSet& set, uint64_t hack_id) {
  for (Hack& h : set.hacks)
    if (h.id == hack_id) return &h;
  return nullptr;
}

std::string text_set_not_found() {
  return tr("ROM oder Hack-Struktur nicht gefunden.", "ROM or hack set not found.");
}

// A patch file read and recognised: its bytes, its format and the extension it is stored with.
struct PatchFile {
  std::vector<uint8_t> bytes;
  PatchFormat format;
  std::string extension;
};

// Both failures, an unreadable file and an unknown format, come back before the callers have
// written a file or changed a record.
Result<PatchFile> read_patch_file(const fs::path& file) {
  auto bytes = ops::read_source(file);
  if (!bytes) return fail(ops::text_not_readable(bytes.error()));
  // The content wins over the extension.
  std::string ext = ops::extension_of(file);
  std::optional<PatchFormat> f = detect_patch_format(*bytes);
  if (!f) f = patch_format_from_extension(ext);
  if (!f)
    return fail(tr("Kein gültiger Patch erkannt (IPS/UPS/BPS/PPF/xdelta).",
                   "No valid patch recognised (IPS/UPS/BPS/PPF/xdelta)."));
  // The extension becomes part of the stored name, so a file without one takes the lower-cased
  // format name. An extension that is present stays even when the content says otherwise: IPS
  // bytes under a bps extension are stored as bps with the format IPS.
  if (ext.empty()) ext = ascii_lower(patch_format_name(*f));
  return PatchFile{std::move(*bytes), *f, std::move(ext)};
}

// The hack with `hack_id` in the set, when the entry, the set and the hack exist.
Hack* locate(Database& db, uint64_t rom_id, uint64_t set_id, uint64_t hack_id) {
  Rom* rom = find_rom(db, rom_id);
  HackSet* set = rom ? find_hack_set(*rom, set_id) : nullptr;
  return set ? find_hack(*set, hack_id) : nullptr;
}

}  // namespace

Result<uint64_t> add_hack_set(Database& db, const fs::path& db_json, uint64_t rom_id) {
  uint64_t id = draw_id(db);
  Rom* rom = find_rom(db, rom_id);
  if (!rom) return fail(ops::text_rom_not_found());
  rom->hack_sets.push_back(HackSet{.id = id, .name = {}, .hacks = {}});
  rom->active_set = id;
  if (auto s = save_database(db_json, db); !s) return fail(s.error());
  return id;
}

// Two rules hold for the entry after a deletion: it has at least one set, and active_set names a
// set that exists. Deleting the only set therefore leaves a new, empty, active one.
Result<void> delete_hack_set(Database& db, const DataPaths& paths, uint64_t rom_id,
                             uint64_t set_id) {
  Rom* rom = find_rom(db, rom_id);
  if (rom) {
    auto it = std::find_if(rom->hack_sets.begin(), rom->hack_sets.end(),
                           [&](const HackSet& s) { return s.id == set_id; });
    if (it != rom->hack_sets.end()) {
      // The stored files go first because their names live in the set, which the erase destroys.
      for (const Hack& h : it->hacks) ops::remove_stored(paths.hacks_dir, h.file);
      rom->hack_sets.erase(it);
      // Must come before the active set is checked, since front() needs a non-empty list.
      if (rom->hack_sets.empty())
        rom->hack_sets.push_back(HackSet{.id = draw_id(db), .name = {}, .hacks = {}});
      // Looked up rather than compared with set_id, so the active set stays as it is when some
      // other set was deleted.
      if (!find_hack_set(*rom, rom->active_set)) rom->active_set = rom->hack_sets.front().id;
    }
  }
  return save_database(paths.db_json, db);
}

// A name of nothing but white space becomes empty, the same state a new set starts in.
Result<void> rename_hack_set(Database& db, const fs::path& db_json, uint64_t rom_id,
                             uint64_t set_id, std::string_view name) {
  if (Rom* rom = find_rom(db, rom_id))
    if (HackSet* set = find_hack_set(*rom, set_id)) set->name = std::string(trim_white_space(name));
  return save_database(db_json, db);
}

Result<void> set_active_hack_set(Database& db, const fs::path& db_json, uint64_t rom_id,
                                 uint64_t set_id) {
  // The id is taken over only if this entry holds such a set, so active_set cannot be turned to a
  // missing one here.
  if (Rom* rom = find_rom(db, rom_id))
    if (find_hack_set(*rom, set_id)) rom->active_set = set_id;
  return save_database(db_json, db);
}

Result<uint64_t> import_hack_file(Database& db, const DataPaths& paths, uint64_t rom_id,
                                  uint64_t set_id, const fs::path& file) {
  auto patch = read_patch_file(file);
  if (!patch) return fail(patch.error());
  uint64_t id = draw_id(db);
  // The id in front keeps two imports of equally named files apart: ids 12 and 13 with the stem
  // Foo give 12__Foo and 13__Foo, each with its extension.
  std::string name = fmt("{}__{}.{}", id, sanitize_file_name(path_stem(file)), patch->extension);
  if (auto w = ops::write_stored(paths.hacks_dir, name, patch->bytes); !w)
    return fail(ops::text_copy_failed(w.error()));
  Rom* rom = find_rom(db, rom_id);
  HackSet* set = rom ? find_hack_set(*rom, set_id) : nullptr;
  if (!set) return fail(text_set_not_found());
  // The shown name is the plain file stem; only the name on disk goes through sanitize_file_name.
  set->hacks.push_back(Hack{.id = id,
                            .name = path_stem(file),
                            .file = std::move(name),
                            .format = std::string(patch_format_name(patch->format)),
                            .version = {},
                            .notes = {},
                            .enabled = true,
                            .level = 0,
                            .hidden = false});
  if (auto s = save_database(paths.db_json, db); !s) return fail(s.error());
  return id;
}

Result<void> delete_hack(Database& db, const DataPaths& paths, uint64_t rom_id, uint64_t set_id,
                         uint64_t hack_id) {
  if (Rom* rom = find_rom(db, rom_id)) {
    if (HackSet* set = find_hack_set(*rom, set_id)) {
      auto it = std::find_if(set->hacks.begin(), set->hacks.end(),
                             [&](const Hack& h) { return h.id == hack_id; });
      if (it != set->hacks.end()) {
        // Moved out first, because the erase destroys the record and the name is still needed to
        // remove the file.
        std::string file = std::move(it->file);
        set->hacks.erase(it);
        ops::remove_stored(paths.hacks_dir, file);
      }
    }
  }
  return save_database(paths.db_json, db);
}

Result<void> replace_hack_version(Database& db, const DataPaths& paths, uint64_t rom_id,
                                  uint64_t set_id, uint64_t hack_id, const fs::path& file) {
  auto patch = read_patch_file(file);
  if (!patch) return fail(patch.error());
  // Built from the existing hack id, so a new version with the same stem and extension gets the
  // very name of the old one.
  std::string name =
      fmt("{}__{}.{}", hack_id, sanitize_file_name(path_stem(file)), patch->extension);
  // Written beside and renamed over: when the name stays the same, a failed write keeps the
  // old version.
  if (auto w = ops::write_stored(paths.hacks_dir, name, patch->bytes); !w)
    return fail(ops::text_copy_failed(w.error()));
  Rom* rom = find_rom(db, rom_id);
  HackSet* set = rom ? find_hack_set(*rom, set_id) : nullptr;
  if (!set) return fail(text_set_not_found());
  Hack* hack = find_hack(*set, hack_id);
  if (!hack) return fail(tr("Hack nicht gefunden.", "Hack not found."));
  // A full copy, from which the callback below puts file and format back together. It writes
  // through the hack pointer, so the hack list must not grow or shrink before it has run.
  Hack before = *hack;
  hack->file = name;
  hack->format = std::string(patch_format_name(patch->format));
  return ops::save_switched_file(paths.db_json, db, paths.hacks_dir, before.file, name,
                                 [&] { *hack = before; });
}

Result<void> set_hack_enabled(Database& db, const fs::path& db_json, uint64_t rom_id,
                              uint64_t set_id, uint64_t hack_id, bool enabled) {
  if (Hack* h = locate(db, rom_id, set_id, hack_id)) h->enabled = enabled;
  return save_database(db_json, db);
}

Result<void> set_hack_hidden(Database& db, const fs::path& db_json, uint64_t rom_id,
                             uint64_t set_id, uint64_t hack_id, bool hidden) {
  if (Hack* h = locate(db, rom_id, set_id, hack_id)) {
    h->hidden = hidden;
    if (hidden) h->enabled = false;
  }
  return save_database(db_json, db);
}

// Clears the hidden mark alone: a hack that was unticked by hiding comes back unticked.
Result<void> show_all_hacks(Database& db, const fs::path& db_json, uint64_t rom_id,
                            uint64_t set_id) {
  if (Rom* rom = find_rom(db, rom_id))
    if (HackSet* set = find_hack_set(*rom, set_id))
      for (Hack& h : set->hacks) h.hidden = false;
  return save_database(db_json, db);
}

Result<void> change_hack_level(Database& db, const fs::path& db_json, uint64_t rom_id,
                               uint64_t set_id, uint64_t hack_id, int32_t step) {
  if (Hack* h = locate(db, rom_id, set_id, hack_id)) {
    // Computed wide so that no step can overflow; the result is held within 0 to 8.
    int64_t level = int64_t{h->level} + step;
    // Level 7 with step 5 gives 12 and is held at 8; level 1 with step -3 gives -2 and is held at
    // 0.
    h->level = static_cast<uint8_t>(std::clamp<int64_t>(level, 0, 8));
  }
  return save_database(db_json, db);
}

// A swap, not a shift, so hidden hacks in between keep their places: with A, hidden B and C,
// moving C up gives C, B, A.
Result<void> move_hack(Database& db, const fs::path& db_json, uint64_t rom_id, uint64_t set_id,
                       uint64_t hack_id, bool up) {
  Rom* rom = find_rom(db, rom_id);
  HackSet* set = rom ? find_hack_set(*rom, set_id) : nullptr;
  if (set) {
    auto& hs = set->hacks;
    auto it = std::find_if(hs.begin(), hs.end(), [&](const Hack& h) { return h.id == hack_id; });
    if (it != hs.end()) {
      size_t p = static_cast<size_t>(it - hs.begin());
      // Stays empty when no visible hack lies in that direction; the order is then left alone.
      std::optional<size_t> q;
      if (up) {
        // The test comes before the decrement, so the index runs from p - 1 down to 0 and the body
        // is never entered for p = 0.
        for (size_t i = p; i-- > 0;)
          if (!hs[i].hidden) {
            q = i;
            break;
          }
      } else {
        for (size_t i = p + 1; i < hs.size(); ++i)
          if (!hs[i].hidden) {
            q = i;
            break;
          }
      }
      if (q) std::swap(hs[p], hs[*q]);
    }
  }
  return save_database(db_json, db);
}

}  // namespace orvel
