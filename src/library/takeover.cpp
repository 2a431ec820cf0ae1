/*
 * Takes over the data folder of an older library into an empty one. The old db.json is found and
 * parsed before anything is copied, so a refused or damaged source leaves the own data folder
 * untouched. Then the tree is copied, relative emulator paths are made absolute, and the migrated
 * library is saved. With progress wanted, one walk first adds up files and bytes, and a second
 * walk copies and reports against those totals through a shared tally.
 */
#include "library/takeover.h"

#include <optional>
#include <string>
#include <system_error>

#include "core/fileio.h"
#include "core/text.h"
#include "core/utf8path.h"
#include "library/attachments.h"
#include "library/emulators.h"
#include "library/opsupport.h"
#include "library/store.h"

namespace orvel {

namespace fs = std::filesystem;

namespace {

// True when `inner` is `outer` or lies below it, both made canonical.
bool lies_within(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  // canonical resolves links and "..", so two spellings of one folder compare equal. It needs an
  // existing path; when either cannot be resolved the answer is false.
  fs::path a = fs::canonical(inner, ec);
  if (ec) return false;
  fs::path b = fs::canonical(outer, ec);
  if (ec) return false;
  auto ai = a.begin();
  // Compares whole path parts, not text: "/d/old/data" lies within "/d/old", but "/d/old2" does
  // not, since "old2" differs from "old". Equal paths give true.
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (bi->empty()) continue;  // a trailing separator
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

}  // namespace

namespace {

// What a reported copy has to tell: the bytes and files of the whole tree and how far it is;
// the items are named below `root`.
struct CopyTally : ProgressTally {
  fs::path root;
};

// The entry's own type, which decides: nothing for a link, which is left out, never followed.
Result<std::optional<FileStatus>> own_status(const fs::path& p) {
  // There are three outcomes for callers to tell apart: an error, an empty optional for a link to
  // leave out, and a status to act on.
  auto st = file_status(p, false);
  if (!st) return fail(st.error());
  if (st->kind == FileStatus::Kind::Other && is_link(p)) return std::nullopt;
  return *st;
}

// The files and bytes the copy will take, by the copy's own rules.
void count_tree(const fs::path& source, const fs::path& skip, CopyTally& tally) {
  // Errors are passed over here because this walk only makes the totals; copy_tree meets the same
  // entries and reports them.
  std::error_code ec;
  fs::directory_iterator it(source, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    if (p == skip) continue;
    auto st = own_status(p);
    if (!st || !*st) continue;
    if ((*st)->kind == FileStatus::Kind::Folder) {
      count_tree(p, skip, tally);
    } else {
      ++tally.count;
      tally.total += (*st)->size;
    }
  }
}

// Stops at the first error and leaves what was already copied in place. A null `tally` means
// copying without reports.
Result<void> copy_tree(const fs::path& source, const fs::path& target, const fs::path& skip,
                       CopyTally* tally) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return fail(ec.message());
  fs::directory_iterator it(source, ec);
  if (ec) return fail(ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(ec.message());
    const fs::path& p = it->path();
    // Compares the path as written, so `skip` has to be built from the same `source` the walk
    // started with.
    if (p == skip) continue;
    auto st = own_status(p);
    if (!st) return fail(st.error());
    if (!*st) continue;
    fs::path to = target / p.filename();
    if ((*st)->kind == FileStatus::Kind::Folder) {
      if (auto r = copy_tree(p, to, skip, tally); !r) return r;
      continue;
    }
    if (!tally) {
      if (auto r = copy_file_over(p, to); !r) return r;
      continue;
    }
    // Raised before the report, so the number shown already includes the file being copied.
    ++tally->index;
    // With root "/old", the file "/old/roms/a.bin" is shown as "roms/a.bin".
    tally->item = ops::path_text(p.lexically_relative(tally->root));
    tally->report();
    const uint64_t size = (*st)->size;
    // A large file is copied a MiB at a time, so that its copying is seen to move.
    if (size >= (uint64_t{4} << 20)) {
      // The bytes of the unfinished file go along only as an argument; `done` itself grows once
      // the file is complete, so nothing is counted twice.
      Progress within = [&](const ProgressStep& s) { tally->report(s.done); };
      if (auto r = ops::copy_replacing(p, to, within, tally->task); !r) return r;
    } else if (auto r = copy_file_over(p, to); !r) {
      return r;
    }
    // Adds the size from the status, the same figure count_tree summed into `total`.
    tally->done += size;
  }
  return {};
}

}  // namespace

Result<void> copy_dir_recursive(const fs::path& source, const fs::path& target,
                                const fs::path& skip, const Progress& progress) {
  // Without a progress receiver the counting walk is spared.
  if (!progress) return copy_tree(source, target, skip, nullptr);
  CopyTally tally{{progress, tr("Alter Ordner wird übernommen", "Taking over the old folder")},
                  source};
  count_tree(source, skip, tally);
  auto r = copy_tree(source, target, skip, &tally);
  if (r) {
    // A file that changed its size between the two walks would leave `done` beside `total`; the
    // last report is set to the full amount.
    tally.done = tally.total;
    tally.report();
  }
  return r;
}

Result<uint64_t> import_legacy_folder(size_t rom_count, size_t emulator_count,
                                      const DataPaths& paths, const fs::path& chosen,
                                      const Progress& progress) {
  if (rom_count > 0 || emulator_count > 0)
    return fail(
        tr("Die Übernahme geht nur in eine leere Bibliothek. Nutze sonst „Backup "
           "einspielen“.",
           "Importing only works into an empty library. Otherwise use “Restore "
           "backup”."));
  fs::path old_dir;
  // A db.json directly in the chosen folder wins over one in its data subfolder, so the user may
  // pick either the data folder or the folder around it.
  if (is_existing_regular_file(chosen / "db.json"))
    old_dir = chosen;
  else if (is_existing_regular_file(chosen / path_from_utf8(DATA_FOLDER_NAME) / "db.json"))
    old_dir = chosen / path_from_utf8(DATA_FOLDER_NAME);
  else
    return fail(
        tr("In diesem Ordner liegt keine Orvel- oder Quillmend-Datenbank "
           "(RomDatenbank/db.json).",
           "This folder contains no Orvel or Quillmend database (RomDatenbank/db.json)."));
  // Has to come before lies_within, which is also true for equal folders and would give the wrong
  // message.
  if (same_file(old_dir, paths.data_dir))
    return fail(
        tr("Das ist bereits der eigene Datenordner.", "This already is Orvel’s own data folder."));
  // Copying a folder into a folder inside itself would never end.
  if (lies_within(paths.data_dir, old_dir))
    return fail(
        tr("Der eigene Datenordner liegt innerhalb dieses Ordners – es wurde nichts "
           "übernommen.",
           "Orvel’s own data folder lies inside this folder – nothing was imported."));

  auto bytes = read_file(old_dir / "db.json");
  if (!bytes)
    return fail(fmt(tr("Datei nicht lesbar: {}", "File not readable: {}"), bytes.error()));
  auto parsed = parse_database(*bytes);
  if (!parsed)
    return fail(tr("Die alte Datenbank ist beschädigt – es wurde nichts übernommen.",
                   "The old database is damaged – nothing was imported."));
  Database db = std::move(*parsed);

  // The old "tmp" folder is left out. The old db.json is copied along with the rest.
  if (auto r = copy_dir_recursive(old_dir, paths.data_dir, old_dir / "tmp", progress); !r)
    return fail(fmt(tr("Kopieren fehlgeschlagen: {}", "Copying failed: {}"), r.error()));

  std::error_code ec;
  // Relative emulator paths count from the folder that holds the data folder: with old_dir
  // "/games/data", "emu/run" becomes "/games/emu/run".
  fs::path base = old_dir.has_parent_path() ? old_dir.parent_path() : old_dir;
  // A relative base would make the stored paths depend on the working directory. If this fails,
  // the base stays as it was.
  fs::path absolute_base = fs::absolute(base, ec);
  if (!ec) base = absolute_base;
  for (Emulator& e : db.emulators) {
    fs::path p = path_from_utf8(e.path);
    if (!p.is_absolute()) e.path = ops::path_text(base / p);
  }
  // The result can be ignored, as the library is saved next in any case.
  migrate_database(db);
  if (auto r = save_database(paths.db_json, db); !r) return fail(r.error());
  // `db` is local to this function: the imported library reaches the caller through the saved
  // db.json, and only the number of ROMs is returned.
  return static_cast<uint64_t>(db.roms.size());
}

}  // namespace orvel
