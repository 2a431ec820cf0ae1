#include "library/store.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/fileio.h"
#include "core/text.h"
#include "core/utf8path.h"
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
  auto st = file_status(p, false);
  return !st && (st.error() == os_error_text(ENOENT) || st.error() == os_error_text(ENOTDIR));
}

// Keeps `bytes` (the db.json that could not be used) as "db.defekt-{unix time}.json" in the
// data folder, flushed to disk before anything may overwrite db.json. The path of the copy.
Result<fs::path> keep_damaged_copy(const fs::path& data_dir, std::span<const uint8_t> bytes) {
  fs::path copy = data_dir / path_from_utf8(fmt("db.defekt-{}.json", unix_seconds()));
  fs::path tmp = copy;
  tmp += ".tmp";
  auto written = write_file_replacing(copy, bytes, tmp);
  if (!written) return fail(written.error());
  return copy;
}

std::string path_text(const fs::path& p) { return utf8_from_path(p); }

// Streams the text of `db` into `tmp`, flushes it to disk and renames it over `path`; on
// failure `tmp` is removed and `path` is untouched.
//
// Every change rewrites the whole file, so a large library is written while its text is
// still being made: full chunks go to a writer thread, which hands them to the system and
// starts the disk on each at once (sync_file_range), so that making the text, copying it
// into the page cache and writing it back all overlap and the closing fsync has little left
// to wait for. A text that fits one chunk is written without a thread.
class ChunkWriter {
 public:
  // `spare` keeps empty chunk buffers between saves.
  ChunkWriter(File& file, std::vector<std::string>& spare) : file_(file), spare_(spare) {}
  ~ChunkWriter() { stop(); }

  // Takes the bytes of `chunk` (leaving it an empty buffer); false once writing failed.
  bool put(std::string& chunk) {
    if (!threaded_) {
      if (err_) return false;
      try {
        thread_ = std::thread([this] { run(); });
        threaded_ = true;
      } catch (const std::system_error&) {
        // No thread to be had: write on this one.
        err_ = write_all(chunk);
        return !err_;
      }
    }
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return full_.size() < 2 || err_; });
    if (err_) return false;
    full_.push_back(std::move(chunk));
    chunk = spare_.empty() ? std::string() : std::move(spare_.back());
    if (!spare_.empty()) spare_.pop_back();
    cv_.notify_all();
    return true;
  }

  // Writes the last bytes on this thread after the others; the first error.
  Result<void> finish(std::string_view last) {
    stop();
    if (!err_ && !last.empty()) err_ = write_all(last);
    if (err_) return fail(*err_);
    return {};
  }

 private:
  void stop() {
    {
      std::lock_guard lock(m_);
      done_ = true;
      cv_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
  }

  std::optional<std::string> write_all(std::string_view text) {
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (auto w = file_.write(bytes); !w) return w.error();
    file_.start_writeback(offset_, bytes.size());
    offset_ += bytes.size();
    return std::nullopt;
  }

  void run() {
    std::unique_lock lock(m_);
    for (;;) {
      cv_.wait(lock, [&] { return !full_.empty() || done_; });
      if (full_.empty()) return;
      std::string chunk = std::move(full_.front());
      full_.pop_front();
      lock.unlock();
      std::optional<std::string> e = err_ ? std::nullopt : write_all(chunk);
      chunk.clear();
      lock.lock();
      if (e) err_ = std::move(e);
      spare_.push_back(std::move(chunk));
      cv_.notify_all();
    }
  }

  File& file_;
  uint64_t offset_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::string> full_;
  std::vector<std::string>& spare_;
  bool threaded_ = false;
  bool done_ = false;
  std::optional<std::string> err_;
  std::thread thread_;
};

Result<void> write_text_replacing(const fs::path& path, const fs::path& tmp, const Database& db) {
  auto file = ReplacingFile::create(path, tmp);
  if (!file) return fail(file.error());
  Result<void> written;
  {
    thread_local std::string buffer;  // kept between saves
    thread_local std::vector<std::string> spare;
    ChunkWriter writer(file->file(), spare);
    auto sink = [](void* ctx, std::string& chunk) {
      return static_cast<ChunkWriter*>(ctx)->put(chunk);
    };
    JsonOut out(buffer, size_t{1} << 20, sink, &writer);
    write_database_json(out, db);
    written = writer.finish(out.buffered());
    out.abandon();
  }
  if (!written) return written;
  return file->commit(true);
}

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
  {
    // The file's bytes are let go before the migration below writes it again: on Windows a
    // mapped file cannot be replaced.
    auto file = FileBytes::read(paths.db_json);
    if (!file) {
      if (!path_missing(paths.db_json)) {
        // There is a file we cannot read (access denied, locked, a folder): start empty, but
        // never save over it while it cannot be kept aside.
        out.db.save_guard.kind = SaveGuard::Kind::Unreadable;
        out.warning = tr(fmt("Die Datenbank (db.json) ist nicht lesbar ({}). Orvel startet leer "
                             "und überschreibt sie nicht, solange sie nicht gesichert werden kann.",
                             file.error()),
                         fmt("The database (db.json) cannot be read ({}). Orvel starts empty and "
                             "does not overwrite it while it cannot be kept aside.",
                             file.error()));
        return out;
      }
    } else {
      auto parsed = parse_database(file->bytes());
      if (!parsed) {
        auto copy = keep_damaged_copy(paths.data_dir, file->bytes());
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
  }
  if (migrate_database(out.db)) (void)save_database(paths.db_json, out.db);
  return out;
}

namespace {

std::mutex save_failure_mutex;
std::optional<std::string> save_failure;

fs::path save_tmp_path(const fs::path& db_json) {
  fs::path tmp = db_json;
  tmp.replace_extension("json.tmp");
  return tmp;
}

Result<void> write_database(const fs::path& db_json, const Database& db);

}  // namespace

Result<void> save_database(const fs::path& db_json, const Database& db) {
  Result<void> r = write_database(db_json, db);
  std::lock_guard lock(save_failure_mutex);
  if (r)
    save_failure.reset();
  else
    save_failure = r.error();
  return r;
}

std::optional<std::string> take_save_failure() {
  std::lock_guard lock(save_failure_mutex);
  return std::exchange(save_failure, std::nullopt);
}

std::optional<std::string> unwritable_data_folder(const DataPaths& paths) {
  auto probe = probe_replaceable(paths.db_json, save_tmp_path(paths.db_json));
  if (probe) return std::nullopt;
  std::error_code ec;
  if (fs::is_directory(paths.db_json, ec))
    return tr(fmt("db.json kann nicht geschrieben werden ({}): {}. Änderungen werden nicht "
                  "gespeichert.",
                  path_text(paths.db_json), probe.error()),
              fmt("db.json cannot be written ({}): {}. Changes will not be saved.",
                  path_text(paths.db_json), probe.error()));
  return tr(fmt("Der Datenordner kann nicht beschrieben werden ({}): {}. Änderungen werden nicht "
                "gespeichert.",
                path_text(paths.data_dir), probe.error()),
            fmt("The data folder cannot be written ({}): {}. Changes will not be saved.",
                path_text(paths.data_dir), probe.error()));
}

namespace {

Result<void> write_database(const fs::path& db_json, const Database& db) {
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
  auto written = write_text_replacing(db_json, save_tmp_path(db_json), db);
  if (!written) return saving_failed(written.error());
  db.save_guard.kind = SaveGuard::Kind::None;
  return {};
}

}  // namespace

}  // namespace orvel
