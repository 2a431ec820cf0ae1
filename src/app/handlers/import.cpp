/*
 * Sorts each path by its kind and passes it to one importer, which does the work and adds its
 * outcome to a shared Batch. A ROM goes through reading, detection, normalising, writing the
 * stored file and saving the database, in that order. Patches, images and other files need a
 * target ROM, which is worked out anew for each path, so a ROM earlier in the list can serve the
 * files after it. Selection and status line are set once, after the loop.
 */
#include "app/handlers/import.h"

#include <optional>
#include <string>

#include "app/handlers/dats.h"
#include "app/handlers/dispatch.h"
#include "app/handlers/handlers.h"
#include "app/handlers/progress.h"
#include "core/dat.h"
#include "core/detect.h"
#include "core/names.h"
#include "core/patch.h"
#include "core/rominfo.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/utf8path.h"
#include "library/attachments.h"
#include "library/hacks.h"
#include "library/opsupport.h"
#include "library/paths.h"
#include "library/roms.h"
#include "library/store.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

// The outcome of one call: one message per path, whether any was an error, and the ROM
// imported last.
struct Batch {
  std::vector<std::string> messages;
  bool error = false;
  // Set once the database holding the new ROM is saved, so a failed import is not offered as a
  // target to the paths after it.
  std::optional<uint64_t> rom;

  void ok(std::string text) { messages.push_back(std::move(text)); }
  void fail(std::string text) {
    messages.push_back(std::move(text));
    error = true;
  }
};

std::string shown_name(const fs::path& path) { return ops::file_name_text(path).value_or("?"); }

// A DAT by name: an extension of exactly "dat" in any case, after a '.' that does not open
// the name.
bool has_dat_extension(const fs::path& path) {
  const std::string name = utf8_file_name(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  // For "set.DAT" the dot is at 3 and the size is 7, so 7 - 3 - 1 = 3 characters follow and match.
  // "set.data" has four and fails on the length.
  return name.size() - dot - 1 == 3 && equals_ignore_ascii_case(name.substr(dot + 1), "dat");
}

void import_dat(App& app, const fs::path& path, Batch& batch) {
  auto name = import_dat_file(app.paths.dats_dir, path);
  if (!name) return batch.fail(name.error());
  // Reached after a successful import; a failed one has returned and leaves the loaded DAT data as
  // it was.
  reload_dat_data(app);
  batch.ok(fmt(tr("DAT geladen: {}", "DAT loaded: {}"), *name));
}

void import_rom(App& app, const fs::path& path, Batch& batch, const Progress& progress) {
  const std::string task = progress ? tr("ROM wird importiert", "Importing the ROM") : "";
  // Only a regular file is read: a folder or a dangling link is refused here rather than
  // becoming an empty ROM. Reading fills the first half of the file's share, writing the
  // second.
  auto read = ops::read_source(path, progress_part(progress, 1, 2, false), task);
  if (!read) return batch.fail(ops::text_not_readable(read.error()));
  std::vector<uint8_t> bytes = std::move(*read);

  // Detection gets the bytes as read, because normalising them needs the system first.
  const System system = detect_system(path_bytes(path), bytes, app.system);
  // Changes the bytes in place. ROM info, CRC, duplicate search and stored file all use the
  // result, so the record describes the file that is written.
  ops::normalise_image(system, bytes);
  const RomInfo info = rom_info(system, bytes);
  const std::string crc = crc_hex(info.crc32);

  // Searched before the new record is added, or the ROM would match itself. The name is copied, so
  // it does not depend on the list that is about to grow. A match does not stop the import; it
  // changes the message at the end.
  std::optional<std::string> duplicate;
  for (const Rom& r : app.db.roms)
    if (r.system == system && equals_ignore_ascii_case(r.crc32, crc)) {
      duplicate = r.name;
      break;
    }

  // Both ids are taken before anything is written; a failure below leaves them unused.
  const uint64_t rom_id = draw_id(app.db);
  const uint64_t set_id = draw_id(app.db);
  // The id in front keeps files with the same stem apart: id 12 and stem "Foo" give "12__Foo."
  // plus the extension for the system.
  const std::string stored = fmt("{}__{}.{}", rom_id, sanitize_file_name(path_stem(path)),
                                 storage_extension(path, system));
  // The file is written before the record is added, so a failed write leaves no entry pointing to
  // a missing file.
  if (auto w = ops::write_stored(app.paths.roms_dir, stored, bytes,
                                 progress_part(progress, 2, 2, false), task);
      !w)
    return batch.fail(ops::text_copy_failed(w.error()));

  const uint32_t raw = raw_crc32_of(system, bytes, info);
  add_rom_record(app.db, rom_id, set_id, system, path_stem(path), stored, std::nullopt, info, raw);
  if (auto s = save_database(app.paths.db_json, app.db); !s) return batch.fail(s.error());

  // The shown system follows the imported ROM; after several ROMs it is that of the last one
  // saved.
  app.system = system;
  batch.rom = rom_id;
  const std::string file = shown_name(path);
  if (duplicate)
    batch.fail(fmt(tr("ROM importiert: {} – Achtung: gleiche CRC wie „{}“ (mögliches Duplikat)",
                      "ROM imported: {} – note: same CRC as “{}” (possible duplicate)"),
                   file, *duplicate));
  else
    batch.ok(fmt(tr("ROM importiert: {}", "ROM imported: {}"), file));
}

// The active set of the ROM when it has one of that id, else its first set, else 0 (which the
// hack import then reports as missing).
uint64_t target_set(const App& app, uint64_t rom_id) {
  const Rom* rom = find_rom(app.db, rom_id);
  if (!rom) return 0;
  // The stored active id is checked against the sets the ROM has. With active_set 7 but only sets
  // 3 and 5 in the list, the answer is 3.
  if (find_hack_set(*rom, rom->active_set)) return rom->active_set;
  return rom->hack_sets.empty() ? 0 : rom->hack_sets.front().id;
}

void import_patch(App& app, const fs::path& path, std::optional<uint64_t> target, Batch& batch) {
  if (!target)
    return batch.fail(tr("Bitte zuerst eine ROM auswählen, bevor du einen Hack ablegst.",
                         "Please select a ROM first before dropping a hack."));
  auto r = import_hack_file(app.db, app.paths, *target, target_set(app, *target), path);
  if (!r) return batch.fail(r.error());
  batch.ok(fmt(tr("Hack hinzugefügt: {}", "Hack added: {}"), shown_name(path)));
}

void import_image(App& app, const fs::path& path, std::optional<uint64_t> target, Batch& batch) {
  if (!target)
    return batch.fail(tr("Bitte zuerst eine ROM für das Cover auswählen.",
                         "Please select a ROM for the cover first."));
  auto r = set_cover_from_file(app.db, app.paths, *target, path);
  if (!r) return batch.fail(r.error());
  // Done after the new cover is set; when setting it fails, the ROM keeps its loaded textures.
  forget_cover_textures(app, *target);
  batch.ok(tr("Cover gesetzt.", "Cover set."));
}

void import_other(App& app, const fs::path& path, std::optional<uint64_t> target, Batch& batch) {
  const std::string file = shown_name(path);
  if (!target)
    return batch.fail(fmt(tr("Bitte zuerst eine ROM auswählen, um „{}“ anzuhängen.",
                             "Please select a ROM first to attach “{}”."),
                          file));
  auto r = add_attachment(app.db, app.paths, *target, path);
  if (!r) return batch.fail(r.error());
  batch.ok(fmt(tr("Datei angehängt: {}", "File attached: {}"), file));
}

}  // namespace

// The tests run in order and the first match decides. What none of them knows becomes an
// attachment, so a new kind needs its test before the last return and a case in import_paths.
ImportKind import_kind(const fs::path& path) {
  if (has_dat_extension(path)) return ImportKind::Dat;
  const std::string ext = lower_extension(path_bytes(path));
  if (is_rom_extension(ext)) return ImportKind::Rom;
  if (patch_format_from_extension(ext)) return ImportKind::Patch;
  if (ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "bmp") return ImportKind::Image;
  return ImportKind::Other;
}

void import_paths(App& app, const std::vector<fs::path>& paths) {
  Batch batch;
  // Lives outside the loop, so one frame timer spans the whole batch. Its destructor runs the
  // shell's `done` hook, if a frame was drawn, after the status line is set.
  BusyWork busy;
  for (size_t i = 0; i < paths.size(); ++i) {
    const fs::path& path = paths[i];
    // With nothing selected, a ROM followed by a patch puts the patch on that ROM; in the reverse
    // order the patch is refused for lack of a target.
    const std::optional<uint64_t> target = app.selected ? app.selected : batch.rom;
    switch (import_kind(path)) {
      case ImportKind::Dat:
        import_dat(app, path, batch);
        break;
      case ImportKind::Rom:
        // All paths count, not just ROMs: the second of four covers 25 to 50 percent, with reading
        // up to 37.5 and writing after that.
        import_rom(app, path, batch, busy.item(i + 1, paths.size()));
        break;
      case ImportKind::Patch:
        import_patch(app, path, target, batch);
        break;
      case ImportKind::Image:
        import_image(app, path, target, batch);
        break;
      case ImportKind::Other:
        import_other(app, path, target, batch);
        break;
    }
  }
  // Waits until the loop is done: set inside it, a newly imported ROM would take the patches and
  // images meant for the ROM the user had selected.
  if (batch.rom) app.selected = batch.rom;
  // Each importer leaves exactly one message per path, so this is the case of an empty list; the
  // old status text stays.
  if (batch.messages.empty()) return;
  std::string text;
  for (const std::string& m : batch.messages) {
    if (!text.empty()) text += "  •  ";
    text += m;
  }
  set_status(app, text, batch.error);
}

void handle(App& app, const Action::ImportRoms& a, DispatchContext& ctx) {
  std::vector<fs::path> chosen = choose_paths(ctx, dialog_of(a));
  // Without a chosen file, selection and status line stay untouched.
  if (chosen.empty()) return;
  import_paths(app, chosen);
}

void handle(App& app, const Action::ImportPaths& a, DispatchContext&) {
  import_paths(app, a.paths);
}

}  // namespace orvel
