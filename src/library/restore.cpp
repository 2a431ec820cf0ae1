#include "library/restore.h"

#include <zip.h>

#include <cerrno>
#include <functional>
#include <new>
#include <set>
#include <system_error>

#include "core/fileio.h"
#include "core/names.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/utf8path.h"
#include "library/emulators.h"
#include "library/store.h"

namespace orvel {

namespace fs = std::filesystem;

namespace {

constexpr size_t BLOCK = 64 * 1024;

std::string restoring_failed(const std::string& why) {
  return fmt(tr("Wiederherstellen fehlgeschlagen: {}", "Restoring failed: {}"), why);
}
std::string not_readable(const std::string& why) {
  return fmt(tr("Backup nicht lesbar: {}", "Backup not readable: {}"), why);
}

// The text belongs to the zip_error_t, so it is copied into a string before zip_error_fini
// releases it.
std::string zip_code_text(int code) {
  zip_error_t ze;
  zip_error_init_with_code(&ze, code);
  std::string s = zip_error_strerror(&ze);
  zip_error_fini(&ze);
  return s;
}

// Reads the whole entry into `out` (when given) or a sink, up to `limit` bytes; the reader
// verifies the checksum when it reaches the end. The reader's error text on failure.
Result<void> read_entry(zip_t* za, uint64_t index, uint64_t limit, std::vector<uint8_t>* out,
                        File* file_out, const std::function<void(uint64_t)>& on_bytes = {}) {
  zip_file_t* f = zip_fopen_index(za, index, 0);
  if (!f) return fail(zip_error_strerror(zip_get_error(za)));
  std::vector<uint8_t> block(BLOCK);
  uint64_t total = 0;
  while (true) {
    zip_int64_t n = zip_fread(f, block.data(), block.size());
    if (n < 0) {
      std::string why = zip_error_strerror(zip_file_get_error(f));
      zip_fclose(f);
      return fail(why);
    }
    if (n == 0) break;
    total += static_cast<uint64_t>(n);
    // Every MiB, so that a large entry is seen to move.
    if (on_bytes && total % (uint64_t{1} << 20) < static_cast<uint64_t>(n)) on_bytes(total);
    if (total > limit) {
      zip_fclose(f);
      return fail(tr("db.json ist größer als 256 MiB", "db.json is larger than 256 MiB"));
    }
    if (out) {
      try {
        out->insert(out->end(), block.begin(), block.begin() + n);
      } catch (const std::bad_alloc&) {
        zip_fclose(f);
        return fail(tr("zu groß", "too large"));
      }
    }
    if (file_out) {
      if (auto w = file_out->write(std::span(block.data(), static_cast<size_t>(n))); !w) {
        zip_fclose(f);
        return w;
      }
    }
  }
  int closed = zip_fclose(f);
  if (closed != 0) return fail(zip_code_text(closed));
  return {};
}

fs::path join_parts(fs::path base, const std::vector<std::string>& parts, size_t from = 0) {
  for (size_t i = from; i < parts.size(); ++i) base /= path_from_utf8(parts[i]);
  return base;
}

bool is_folder_entry(std::string_view raw) {
  return !raw.empty() && (raw.back() == '/' || raw.back() == '\\');
}

Result<void> write_staged(const fs::path& target, zip_t* za, uint64_t index,
                          const std::vector<uint8_t>* bytes,
                          const std::function<void(uint64_t)>& on_bytes) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  auto file = File::create(target, true);
  if (!file) return fail(file.error());
  Result<void> r =
      bytes ? file->write(*bytes) : read_entry(za, index, UINT64_MAX, nullptr, &*file, on_bytes);
  // On disk before it is renamed over the library's own file: a power cut after the move
  // must not leave an empty file where the old one was.
  if (r) r = file->flush();
  if (auto c = file->close(); !c && r) r = fail(c.error());
  return r;
}

// Moves a file, copying when renaming is not possible (another file system).
Result<void> move_file(const fs::path& from, const fs::path& to) {
  if (rename_replacing(from, to)) return {};
  if (auto r = copy_file_over(from, to); !r) return r;
  std::error_code ec;
  fs::remove(from, ec);
  return {};
}

// True when the parts name `prefix` or something below it.
bool within(const std::vector<std::string>& parts, const fs::path& prefix) {
  size_t i = 0;
  for (const fs::path& c : prefix) {
    if (c.empty() || c == ".") continue;
    if (i >= parts.size() || parts[i] != utf8_from_path(c)) return false;
    ++i;
  }
  return i > 0;
}

// One entry waiting to be moved in; for a folder the staged path stays empty, since there is only
// a directory to create.
struct Staged {
  std::vector<std::string> parts;  // safe name inside the data folder
  bool folder = false;
  fs::path staged;  // where the file waits
};

}  // namespace

std::optional<std::vector<std::string>> safe_entry_parts(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> raw;
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i)
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      raw.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  size_t first = 0;
  // Leading root, drive ("C:") or UNC ("\\server\share") parts are dropped.
  if (raw.size() >= 2 && raw[0].empty() && raw[1].empty()) {
    first = std::min<size_t>(raw.size(), 4);
  } else if (!raw.empty() && raw[0].size() == 2 && raw[0][1] == ':' &&
             ((raw[0][0] | 0x20) >= 'a' && (raw[0][0] | 0x20) <= 'z')) {
    first = 1;
  }
  std::vector<std::string> parts;
  for (size_t i = first; i < raw.size(); ++i) {
    std::string_view p = raw[i];
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    if (!is_portable_file_name(p)) return std::nullopt;
    parts.emplace_back(p);
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

// Reads the ROM id from the second of exactly two parts; the caller has already checked the first.
// A leading '+' and leading zeros are accepted, so "+7" and "007" both give 7.
std::optional<uint64_t> linked_cache_id(const std::vector<std::string>& parts) {
  if (parts.size() != 2) return std::nullopt;
  std::string_view s = parts[1];
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests for overflow before multiplying: with v at 1844674407370955161, the digit 5 still
    // reaches UINT64_MAX exactly, while 6 is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

Result<void> extract_backup(zip_t* za, const fs::path& scratch, const DataPaths& paths,
                            uint64_t db_index, const std::vector<uint8_t>& db_bytes,
                            const std::function<Result<void>()>& before_move,
                            const Progress& progress) {
  const zip_int64_t count = zip_get_num_entries(za, 0);
  // The progress figures: the entries' sizes as the archive states them (shown only, never
  // used to reserve anything).
  auto stated_size = [za](zip_int64_t i) -> uint64_t {
    zip_stat_t st;
    return zip_stat_index(za, static_cast<uint64_t>(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)
               ? st.size
               : 0;
  };
  ProgressTally tally{progress,
                      progress ? tr("Backup wird eingespielt", "Restoring the backup") : ""};
  tally.count = static_cast<uint64_t>(count);
  std::function<void(uint64_t)> on_bytes;
  if (progress) {
    for (zip_int64_t i = 0; i < count; ++i) tally.total += stated_size(i);
    on_bytes = [&tally](uint64_t within) { tally.report(within); };
  }
  // Before an entry is written: names it and counts what the one before it held.
  uint64_t current_size = 0;
  auto entering = [&](zip_int64_t i, std::string_view name) {
    if (!progress) return;
    tally.done += current_size;
    current_size = stated_size(i);
    tally.index = static_cast<uint64_t>(i) + 1;
    tally.item = std::string(name);
    tally.report();
  };
  const fs::path stage_data = scratch / "daten";
  const fs::path stage_linked = scratch / "linked_cache";
  // The scratch folder's own place in the data folder is never restored into.
  const fs::path scratch_rel = scratch.lexically_relative(paths.data_dir);

  // First every entry is written below the scratch folder, so that a damaged or unreadable
  // entry stops the restore before the data folder is touched.
  std::vector<Staged> staged;
  std::map<uint64_t, fs::path> linked;
  std::set<std::vector<std::string>> seen_files;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(za, static_cast<uint64_t>(i), ZIP_FL_ENC_STRICT);
    if (!raw) return fail(zip_error_strerror(zip_get_error(za)));
    std::string_view name(raw);
    auto parts = safe_entry_parts(name);
    if (!parts) continue;
    bool folder = is_folder_entry(name);
    if (within(*parts, scratch_rel)) continue;
    fs::path rel = join_parts({}, *parts);
    if ((*parts)[0] == "linked_cache") {
      if (folder) continue;
      auto id = linked_cache_id(*parts);
      if (!id) continue;
      fs::path target = stage_linked / path_from_utf8(std::to_string(*id));
      entering(i, name);
      if (auto r = write_staged(target, za, static_cast<uint64_t>(i), nullptr, on_bytes); !r)
        return r;
      linked[*id] = target;
      continue;
    }
    if (folder) {
      staged.push_back({*parts, true, {}});
      continue;
    }
    // Two entries for one file would let the later one replace what was checked.
    if (!seen_files.insert(*parts).second)
      return fail(fmt(tr("Das Backup enthält „{}“ mehrfach.", "The backup holds “{}” twice."),
                      utf8_from_path(rel)));
    fs::path target = stage_data / path_from_utf8(std::to_string(staged.size()));
    bool is_db = static_cast<uint64_t>(i) == db_index;
    entering(i, name);
    if (auto r = write_staged(target, za, static_cast<uint64_t>(i), is_db ? &db_bytes : nullptr,
                              on_bytes);
        !r)
      return r;
    staged.push_back({*parts, false, target});
  }

  if (before_move)
    if (auto r = before_move(); !r) return r;

  // Then the files move in, db.json last, so the library only switches to the backup's
  // database once every file it names is in place.
  const Staged* db_entry = nullptr;
  for (const Staged& s : staged) {
    fs::path target = join_parts(paths.data_dir, s.parts);
    std::error_code ec;
    if (s.folder) {
      fs::create_directories(target, ec);
      continue;
    }
    if (s.parts.size() == 1 && s.parts[0] == "db.json") {
      db_entry = &s;
      continue;
    }
    fs::create_directories(target.parent_path(), ec);
    if (auto r = move_file(s.staged, target); !r) return r;
  }
  if (db_entry)
    if (auto r = move_file(db_entry->staged, paths.db_json); !r) return r;

  // Linked ROMs whose files are gone become stored copies.
  LoadResult loaded = load_database(paths);
  if (loaded.warning) return fail(*loaded.warning);
  Database& db = loaded.db;
  bool changed = false;
  for (Rom& rom : db.roms) {
    if (!rom.link || is_existing_regular_file(path_from_utf8(*rom.link))) continue;
    auto hit = linked.find(rom.id);
    if (hit == linked.end()) continue;
    std::string name = fmt("{}__{}.{}", rom.id, sanitize_file_name(rom.name),
                           storage_extension(path_from_utf8(*rom.link), rom.system));
    auto target = join_path(paths.roms_dir, name);
    if (!target) continue;
    std::error_code ec;
    fs::create_directories(paths.roms_dir, ec);
    if (auto r = move_file(hit->second, *target); !r) return r;
    ec.clear();
    auto size = fs::file_size(*target, ec);
    rom.size = ec ? 0 : size;
    rom.file = name;
    rom.link.reset();
    changed = true;
  }
  if (changed)
    if (auto r = save_database(paths.db_json, db); !r) return r;
  if (progress) {
    tally.item.clear();
    tally.done = tally.total;
    tally.report();
  }
  return {};
}

Result<void> restore_backup(const DataPaths& paths, const fs::path& archive,
                            const Progress& progress) {
  // 1. The file itself.
  if (auto file = File::open_read(archive); !file) return fail(not_readable(file.error()));
  // 2. As a ZIP archive (the library takes UTF-8 names on every system).
  int zerr = 0;
  zip_t* za = zip_open(path_bytes(archive).c_str(), ZIP_RDONLY, &zerr);
  if (!za) {
    if (zerr == ZIP_ER_OPEN || zerr == ZIP_ER_READ) return fail(not_readable(zip_code_text(zerr)));
    return fail(
        fmt(tr("Keine gültige ZIP-Datei: {}", "Not a valid ZIP file: {}"), zip_code_text(zerr)));
  }
  struct Closer {
    zip_t* za;
    ~Closer() { zip_discard(za); }
  } closer{za};

  // 3. The database entry.
  const zip_int64_t count = zip_get_num_entries(za, 0);
  std::optional<uint64_t> db_index;
  for (zip_int64_t i = 0; i < count && !db_index; ++i) {
    const char* raw = zip_get_name(za, static_cast<uint64_t>(i), ZIP_FL_ENC_STRICT);
    if (!raw) continue;
    auto parts = safe_entry_parts(raw);
    if (parts && parts->size() == 1 && (*parts)[0] == "db.json" && !is_folder_entry(raw))
      db_index = static_cast<uint64_t>(i);
  }
  if (!db_index)
    return fail(tr("Das ZIP ist kein Orvel-Backup (db.json fehlt).",
                   "This ZIP is not a Orvel backup (db.json is missing)."));

  // 4. and 5. Its bytes read as a library.
  std::vector<uint8_t> db_bytes;
  if (auto r = read_entry(za, *db_index, MAX_BACKUP_DB_BYTES, &db_bytes, nullptr); !r)
    return fail(not_readable(r.error()));
  if (!parse_database(db_bytes))
    return fail(tr("Die Datenbank im Backup ist beschädigt – es wurde nichts verändert.",
                   "The database inside the backup is damaged – nothing was changed."));

  const fs::path scratch = paths.tmp_dir / "wiederherstellung";
  std::error_code ec;
  fs::remove_all(scratch, ec);
  ec.clear();
  fs::create_directories(scratch, ec);
  if (ec) return fail(restoring_failed(ec.message()));
  auto drop_scratch = [&] {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
  };

  // The safety copy must exist before anything of the archive replaces the current files.
  auto keep_safety_copy = [&]() -> Result<void> {
    std::error_code sec;
    if (!fs::exists(paths.db_json, sec)) return {};
    auto current = read_file(paths.db_json);
    Result<void> w = current ? write_file_replacing(
                                   paths.data_dir / path_from_utf8(RESTORE_SAFETY_COPY), *current)
                             : Result<void>(fail(current.error()));
    if (!w)
      return fail(fmt(tr("Die Sicherheitskopie von db.json ließ sich nicht anlegen: {}",
                         "The safety copy of db.json could not be made: {}"),
                      w.error()));
    return {};
  };
  Result<void> r =
      extract_backup(za, scratch, paths, *db_index, db_bytes, keep_safety_copy, progress);
  drop_scratch();
  if (!r) return fail(restoring_failed(r.error()));
  return {};
}

}  // namespace orvel
