#include "library/backup.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "core/fileio.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/utf8path.h"

namespace orvel {

namespace fs = std::filesystem;

namespace {

std::optional<std::pair<uint64_t, uint64_t>> file_id(const fs::path& p) {
  auto st = file_status(p);
  if (!st) return std::nullopt;
  return st->id;
}

// The entry name of `p`, its path below `root` with '/' between the parts; nothing when the
// name cannot be kept exactly: a part that is not UTF-8 would be replaced (two files could
// meet in one entry), and a backslash would be read as a separator when unpacked.
std::optional<std::string> entry_name(const fs::path& root, const fs::path& p) {
  std::string name;
  for (const fs::path& part : p.lexically_relative(root)) {
    std::optional<std::string> text = exact_utf8_from_path(part);
    if (!text || text->find('\\') != std::string::npos) return std::nullopt;
    if (!name.empty()) name += '/';
    name += *text;
  }
  return name;
}

// How a file left out for its name is named to the user: its path below `root` written as an
// entry name would be ('/' between the parts on every system), each part as it is shown.
std::string shown_name(const fs::path& root, const fs::path& p) {
  std::string name;
  for (const fs::path& part : p.lexically_relative(root)) {
    if (!name.empty()) name += '/';
    name += utf8_from_path(part);
  }
  return name;
}

bool skipped(const fs::path& p, const ZipWalk& walk) {
  for (const fs::path& s : walk.skip_paths)
    if (p == s) return true;
  if (walk.skip_files.empty()) return false;
  auto id = file_id(p);
  return id && walk.skip_files.count(*id);
}

// How one listed file came out of the reading.
enum class Read { Added, Gone, Unreadable };

}  // namespace

Result<void> add_folder_to_zip(std::vector<BackupEntry>& entries, const fs::path& root,
                               const fs::path& folder, ZipWalk& walk) {
  if (auto id = file_id(folder)) walk.visited_folders.insert(*id);
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return fail(ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(ec.message());
    fs::path p = it->path();
    if (skipped(p, walk)) continue;
    std::optional<std::string> entry = entry_name(root, p);
    if (!entry) {
      walk.unnamable.push_back(shown_name(root, p));
      continue;
    }
    const std::string& name = *entry;
    const auto st = file_status(p);
    if (st && st->kind == FileStatus::Kind::Folder) {
      // A folder link to a folder already added would repeat it, or never end.
      if (walk.visited_folders.count(st->id)) continue;
      entries.push_back({name + "/", p, true, false, 0});
      if (auto r = add_folder_to_zip(entries, root, p, walk); !r) return r;
    } else {
      entries.push_back({name, p, false, false, st ? st->size : 0});
    }
  }
  return {};
}

Result<BackupOutcome> create_backup(const fs::path& data_dir, const fs::path& target,
                                    const std::vector<Rom>& roms, bool full,
                                    const Progress& progress) {
  return create_backup(data_dir, target, roms, full, progress, ZipWriterOptions{});
}

namespace {

// What the backup's own thread tells the caller's: how far it is, and when it is done. The
// first report waits until the files are listed; reading starts once it has been made.
struct Watch {
  std::mutex mutex;
  std::condition_variable changed;
  bool listed = false, reported = false, finished = false;
  std::string item;
  uint64_t done = 0, total = 0, index = 0, count = 0;
};

// The linked files a full backup adds: ROM id and link, in list order.
using LinkedFiles = std::vector<std::pair<uint64_t, std::string>>;

LinkedFiles linked_files(const std::vector<Rom>& roms, bool full) {
  LinkedFiles out;
  if (full)
    for (const Rom& rom : roms)
      if (rom.link) out.emplace_back(rom.id, *rom.link);
  return out;
}

Result<BackupOutcome> run_backup(const fs::path& data_dir, const fs::path& target,
                                 const LinkedFiles& linked_roms, const ZipWriterOptions& options,
                                 Watch* watch) {
  // Written beside the target and renamed over it only when complete.
  fs::path temp = target;
  temp += ".tmp";
  auto made = ZipStreamWriter::create(temp, options);
  if (!made)
    return fail(fmt(tr("Backup anlegen fehlgeschlagen: {}", "Creating the backup failed: {}"),
                    made.error()));
  std::unique_ptr<ZipStreamWriter> zip = std::move(*made);
  auto abandon = [&](std::string why) {
    zip.reset();  // closed before it can be removed
    (void)remove_file(temp);
    return fail(std::move(why));
  };

  ZipWalk walk;
  walk.skip_paths = {target, temp};
  for (const fs::path& p : {target, temp})
    if (auto id = file_id(p)) walk.skip_files.insert(*id);
  std::vector<BackupEntry> entries;
  if (auto r = add_folder_to_zip(entries, data_dir, data_dir, walk); !r) return abandon(r.error());
  for (const auto& [id, link] : linked_roms) {
    const fs::path linked = path_from_utf8(link);
    const auto st = file_status(linked);
    const uint64_t size = st ? st->size : 0;
    entries.push_back({fmt("linked_cache/{}", id), linked, false, true, size});
  }

  uint64_t total = 0, files = 0;
  for (const BackupEntry& e : entries)
    if (!e.folder) {
      total += e.size;
      ++files;
    }
  uint64_t file_number = 0;
  const BackupEntry* current = nullptr;
  auto report = [&] {
    if (!watch) return;
    std::lock_guard lock(watch->mutex);
    // A file that grew since it was listed must not push the figure past the end.
    watch->done = std::min(zip->data_written(), total);
    watch->index = file_number;
    if (current && watch->item != current->name) watch->item = current->name;
  };
  if (watch) {
    zip->set_waiting_hook(report);
    std::unique_lock lock(watch->mutex);
    watch->total = total;
    watch->count = files;
    watch->listed = true;
    watch->changed.notify_all();
    watch->changed.wait(lock, [&] { return watch->reported; });
  }

  BackupOutcome outcome;
  const size_t chunk = std::max<size_t>(options.chunk_size, 1);
  // One file: opened and read piece by piece into the writer. A file that is gone by now is
  // left out; one that cannot be read stops the backup with the system's text.
  auto add_file = [&](const BackupEntry& e) -> Result<Read> {
    // Only regular files pass, and a FIFO that sneaked in cannot hang the open.
    auto file = File::open_read(e.source);
    if (!file) {
      // Gone when it is not found and not even a link of that name is left.
      if (file.error() == os_error_text(ENOENT) && !file_status(e.source, false))
        return Read::Gone;
      if (e.linked) return Read::Unreadable;
      return fail(file.error());
    }
    auto size = file->size();
    if (!size) {
      if (e.linked) return Read::Unreadable;
      return fail(size.error());
    }
    // The first piece is read before the entry is started, so that an unreadable linked ROM
    // leaves nothing behind in the archive.
    std::vector<uint8_t> piece(chunk);
    auto got = file->read(piece.data(), chunk);
    if (!got) {
      if (e.linked) return Read::Unreadable;
      return fail(got.error());
    }
    if (auto w = zip->begin_file(e.name, *size); !w) return fail(w.error());
    while (true) {
      piece.resize(*got);
      const bool last = *got < chunk;
      if (auto w = zip->add_data(std::move(piece), last); !w) return fail(w.error());
      report();
      if (last) return Read::Added;
      piece.assign(chunk, 0);
      got = file->read(piece.data(), chunk);
      // Past the first piece the entry is begun: a failure now stops the backup, linked or not.
      if (!got) return fail(got.error());
    }
  };

  for (const BackupEntry& e : entries) {
    if (e.folder) {
      if (auto w = zip->add_folder(e.name); !w) return abandon(w.error());
      continue;
    }
    current = &e;
    ++file_number;
    auto r = add_file(e);
    if (!r) return abandon(r.error());
    if (*r == Read::Added && e.linked) ++outcome.linked_included;
    if (*r != Read::Added && e.linked) ++outcome.linked_left_out;
    if (*r == Read::Gone && !e.linked) outcome.vanished.push_back(e.name);
  }
  outcome.unnamable = std::move(walk.unnamable);

  if (auto w = zip->finish(); !w)
    return abandon(fmt(
        tr("Backup abschließen fehlgeschlagen: {}", "Finishing the backup failed: {}"), w.error()));
  zip.reset();
  if (auto r = rename_replacing(temp, target); !r) {
    (void)remove_file(temp);
    return fail(fmt(tr("Backup abschließen fehlgeschlagen: {}", "Finishing the backup failed: {}"),
                    r.error()));
  }
  return outcome;
}

}  // namespace

Result<BackupOutcome> create_backup(const fs::path& data_dir, const fs::path& target,
                                    const std::vector<Rom>& roms, bool full,
                                    const Progress& progress, const ZipWriterOptions& options) {
  if (!progress) return run_backup(data_dir, target, linked_files(roms, full), options, nullptr);
  // With someone listening the work runs on a thread of its own, so that the reports come on
  // time whatever the disks do (a write held up by the kernel, the final flush): the caller's
  // thread reports every 25 ms. The thread works on copies of what it reads.
  const std::string task = tr("Backup wird erstellt", "Creating the backup");
  Watch watch;
  Result<BackupOutcome> result = fail(std::string());
  std::thread worker(
      [&watch, &result, data_dir, target, linked = linked_files(roms, full), options] {
        Result<BackupOutcome> r = run_backup(data_dir, target, linked, options, &watch);
        std::lock_guard lock(watch.mutex);
        result = std::move(r);
        watch.finished = true;
        watch.listed = true;
        watch.changed.notify_all();
      });
  std::string item;
  std::unique_lock lock(watch.mutex);
  watch.changed.wait(lock, [&] { return watch.listed; });
  bool first = true;
  while (true) {
    const bool finished = watch.finished;
    ProgressStep step{task, {}, watch.done, watch.total, watch.index, watch.count};
    item = watch.item;
    lock.unlock();
    step.item = item;
    if (finished && result) {
      step.done = step.total;
      step.item_index = step.item_count;
    }
    if (!finished || result) progress(step);
    lock.lock();
    if (first) {
      first = false;
      watch.reported = true;
      watch.changed.notify_all();
    }
    if (finished) break;
    watch.changed.wait_for(lock, std::chrono::milliseconds(25), [&] { return watch.finished; });
  }
  lock.unlock();
  worker.join();
  return result;
}

std::string backup_success_text(const BackupOutcome& outcome) {
  std::string text = outcome.linked_left_out == 0
                         ? tr("Backup erstellt.", "Backup created.")
                         : fmt(tr("Backup erstellt. {} verknüpfte ROM(s) waren nicht lesbar und "
                                  "fehlen im Backup.",
                                  "Backup created. {} linked ROM(s) could not be read and are "
                                  "missing from the backup."),
                               outcome.linked_left_out);
  // A long list would not fit the status line; the first few name the case.
  auto listed = [](const std::vector<std::string>& all) {
    constexpr size_t SHOWN = 3;
    std::string names;
    for (size_t i = 0; i < all.size() && i < SHOWN; ++i) names += (i ? ", " : "") + all[i];
    if (all.size() > SHOWN) names += fmt(tr(" und {} weitere", " and {} more"), all.size() - SHOWN);
    return names;
  };
  if (!outcome.vanished.empty())
    text += " " + fmt(tr("Während des Backups verschwunden und nicht enthalten: {}",
                         "Gone during the backup and not included: {}"),
                      listed(outcome.vanished));
  if (!outcome.unnamable.empty())
    text += " " + fmt(tr("Nicht enthalten, da ein ZIP-Eintrag den Namen nicht genau fassen kann: {}",
                         "Not included, as no ZIP entry can hold the name exactly: {}"),
                      listed(outcome.unnamable));
  return text;
}

}  // namespace orvel
