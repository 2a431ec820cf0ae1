#include "library/store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "core/fileio.h"
#include "core/text.h"
#include "library/dbjson.h"

namespace orvel {

namespace {

namespace fs = std::filesystem;

uint64_t unix_seconds() {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count();
  return s < 0 ? 0 : static_cast<uint64_t>(s);
}

bool path_missing(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() == fs::file_type::not_found;
}

// Keeps `bytes` (the db.json that could not be used) as "db.defekt-{unix time}.json" in the
// data folder, flushed to disk before anything may overwrite db.json. The path of the copy.
Result<fs::path> keep_damaged_copy(const fs::path& data_dir, std::span<const uint8_t> bytes) {
  fs::path copy = data_dir / fmt("db.defekt-{}.json", unix_seconds());
  fs::path tmp = copy;
  tmp += ".tmp";
  auto written = write_file_replacing(copy, bytes, tmp);
  if (!written) return fail(written.error());
  return copy;
}

std::string path_text(const fs::path& p) {
  auto u8 = p.u8string();
  return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

#ifndef _WIN32
// Streams the text of `db` into `tmp`, flushes it to disk and renames it over `path`; on
// failure `tmp` is removed and `path` is untouched. Every change rewrites the whole file, so
// the text is written in chunks as it is made and the disk starts on each chunk at once
// (sync_file_range): building the text and writing it back overlap, and the closing fsync
// has little left to wait for.
Result<void> write_text_replacing(const fs::path& path, const fs::path& tmp, const Database& db) {
  struct Target {
    int fd;
    off_t offset = 0;
    int err = 0;
  } target{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (target.fd < 0) return fail(os_error_text(errno));
  auto sink = [](void* ctx, std::string_view bytes) {
    auto& t = *static_cast<Target*>(ctx);
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(t.fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        t.err = errno;
        return false;
      }
      done += static_cast<size_t>(n);
    }
#ifdef __linux__
    ::sync_file_range(t.fd, t.offset, static_cast<off_t>(bytes.size()), SYNC_FILE_RANGE_WRITE);
#endif
    t.offset += static_cast<off_t>(bytes.size());
    return true;
  };
  thread_local std::string buffer;  // kept between saves
  bool ok;
  {
    JsonOut out(buffer, size_t{1} << 21, sink, &target);
    write_database_json(out, db);
    ok = out.finish();
  }
  auto bail = [&](int e) -> Result<void> {
    ::close(target.fd);
    ::unlink(tmp.c_str());
    return fail(os_error_text(e));
  };
  if (!ok) return bail(target.err);
  if (::fsync(target.fd) != 0) return bail(errno);
  if (::close(target.fd) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return fail(os_error_text(e));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return fail(os_error_text(e));
  }
  return {};
}
#else
Result<void> write_text_replacing(const fs::path& path, const fs::path& tmp, const Database& db) {
  std::string text;
  append_database_json(text, db);
  return write_file_replacing(
      path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), tmp);
}
#endif

}  // namespace

Result<Database> parse_database(std::span<const uint8_t> bytes) {
  return database_from_json(bytes);
}

uint64_t max_record_id(const Rom& rom, uint64_t running_max) {
  uint64_t m = std::max(running_max, rom.id);
  for (const Hack& h : rom.hacks) m = std::max(m, h.id);
  for (const HackSet& s : rom.hack_sets) {
    m = std::max(m, s.id);
    for (const Hack& h : s.hacks) m = std::max(m, h.id);
  }
  for (const Attachment& a : rom.attachments) m = std::max(m, a.id);
  for (const SaveGame& s : rom.saves) m = std::max(m, s.id);
  return m;
}

bool migrate_database(Database& db) {
  bool changed = false;
  if (db.settings.dark_mode) {
    if (db.settings.darstellung.empty()) db.settings.darstellung = "dunkel";
    db.settings.dark_mode = false;
    changed = true;
  }
  if (!db.roms.empty()) {
    uint64_t highest = db.roms.front().id;
    for (const Rom& rom : db.roms) highest = max_record_id(rom, highest);
    // Emulator ids are not scanned: older files never numbered them above the counter.
    if (db.next_id < highest) {
      db.next_id = highest;
      changed = true;
    }
  }
  for (Rom& rom : db.roms) {
    if (!rom.hack_sets.empty() && !rom.hacks.empty()) {
      auto& target = rom.hack_sets.front().hacks;
      target.insert(target.end(), std::make_move_iterator(rom.hacks.begin()),
                    std::make_move_iterator(rom.hacks.end()));
      rom.hacks.clear();
      changed = true;
    }
    if (rom.hack_sets.empty()) {
      HackSet set;
      set.id = draw_id(db);
      set.hacks = std::move(rom.hacks);
      rom.hacks.clear();
      rom.active_set = set.id;
      rom.hack_sets.push_back(std::move(set));
      changed = true;
    }
    if (!find_hack_set(rom, rom.active_set)) {
      rom.active_set = rom.hack_sets.front().id;
      changed = true;
    }
  }
  return changed;
}

LoadResult load_database(const DataPaths& paths) {
  LoadResult out;
  auto bytes = read_file(paths.db_json);
  if (!bytes) {
    if (!path_missing(paths.db_json)) {
      // There is a file we cannot read (access denied, locked, a folder): start empty, but
      // never save over it while it cannot be kept aside.
      out.db.save_guard.kind = SaveGuard::Kind::Unreadable;
      out.warning = tr(fmt("Die Datenbank (db.json) ist nicht lesbar ({}). Orvel startet leer "
                           "und überschreibt sie nicht, solange sie nicht gesichert werden kann.",
                           bytes.error()),
                       fmt("The database (db.json) cannot be read ({}). Orvel starts empty and "
                           "does not overwrite it while it cannot be kept aside.",
                           bytes.error()));
      return out;
    }
  } else {
    auto parsed = parse_database(*bytes);
    if (!parsed) {
      auto copy = keep_damaged_copy(paths.data_dir, *bytes);
      if (copy) {
        out.warning =
            tr(fmt("Die Datenbank (db.json) ist beschädigt ({}). Sie wurde als {} gesichert; "
                   "Orvel startet leer.",
                   parsed.error(), path_text(*copy)),
               fmt("The database (db.json) is damaged ({}). It was kept as {}; Orvel starts "
                   "empty.",
                   parsed.error(), path_text(*copy)));
      } else {
        out.db.save_guard.kind = SaveGuard::Kind::Damaged;
        out.warning = tr(fmt("Die Datenbank (db.json) ist beschädigt ({}).", parsed.error()),
                         fmt("The database (db.json) is damaged ({}).", parsed.error()));
      }
      return out;
    }
    out.db = std::move(*parsed);
  }
  if (migrate_database(out.db)) (void)save_database(paths.db_json, out.db);
  return out;
}

Result<void> save_database(const fs::path& db_json, const Database& db) {
  auto saving_failed = [](const std::string& why) {
    return fail(tr(fmt("Speichern fehlgeschlagen: {}", why), fmt("Saving failed: {}", why)));
  };
  if (db.save_guard.active() && !path_missing(db_json)) {
    // The db.json on disk was never loaded: keep it aside first, or leave it alone.
    auto bytes = read_file(db_json);
    if (!bytes || !keep_damaged_copy(db_json.parent_path(), *bytes)) {
      return saving_failed(
          tr(fmt("db.json ist beschädigt oder nicht lesbar und konnte nicht gesichert werden, "
                 "daher wird sie nicht überschrieben. Bitte sichern oder entfernen Sie {} "
                 "selbst.",
                 path_text(db_json)),
             fmt("db.json is damaged or unreadable and could not be kept aside, so it is not "
                 "overwritten. Please back up or remove {} yourself.",
                 path_text(db_json))));
    }
  }
  fs::path tmp = db_json;
  tmp.replace_extension("json.tmp");
  auto written = write_text_replacing(db_json, tmp, db);
  if (!written) return saving_failed(written.error());
  db.save_guard.kind = SaveGuard::Kind::None;
  return {};
}

}  // namespace orvel
