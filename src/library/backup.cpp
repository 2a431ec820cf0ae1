#include "library/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace orvel {

namespace fs = std::filesystem;

namespace {

std::optional<std::pair<uint64_t, uint64_t>> file_id(const fs::path& p, bool follow = true) {
  struct stat st {};
  int r = follow ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st);
  if (r != 0) return std::nullopt;
  return std::pair<uint64_t, uint64_t>(st.st_dev, st.st_ino);
}

// The entry name of `p`, its path below `root` with '/' between the parts; nothing when the
// name cannot be kept exactly: bytes that are not UTF-8 would be replaced (two files could
// meet in one entry), and a backslash would be read as a separator when unpacked.
std::optional<std::string> entry_name(const fs::path& root, const fs::path& p) {
  std::string name(p.lexically_relative(root).native());
  if (!is_valid_utf8(name) || name.find('\\') != std::string::npos) return std::nullopt;
  return name;
}

bool skipped(const fs::path& p, const ZipWalk& walk) {
  for (const fs::path& s : walk.skip_paths)
    if (p == s) return true;
  if (walk.skip_files.empty()) return false;
  auto id = file_id(p);
  return id && walk.skip_files.count(*id);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads up to `want` bytes; fewer only at the end of the file. The system's error number.
std::expected<size_t, int> read_up_to(int fd, uint8_t* out, size_t want) {
  size_t got = 0;
  while (got < want) {
    ssize_t n = ::read(fd, out + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno);
    if (n == 0) break;
    got += size_t(n);
  }
  return got;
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
      walk.unnamable.push_back(utf8_lossy(std::string_view(p.lexically_relative(root).native())));
      continue;
    }
    const std::string& name = *entry;
    struct stat st {};
    const bool listed = ::stat(p.c_str(), &st) == 0;
    if (listed && S_ISDIR(st.st_mode)) {
      // A folder link to a folder already added would repeat it, or never end.
      if (walk.visited_folders.count({st.st_dev, st.st_ino})) continue;
      entries.push_back({name + "/", p, true, false, 0});
      if (auto r = add_folder_to_zip(entries, root, p, walk); !r) return r;
    } else {
      entries.push_back({name, p, false, false, listed ? uint64_t(st.st_size) : 0});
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
    zip.reset();
    ::unlink(temp.c_str());
    return fail(std::move(why));
  };

  ZipWalk walk;
  walk.skip_paths = {target, temp};
  for (const fs::path& p : {target, temp})
    if (auto id = file_id(p)) walk.skip_files.insert(*id);
  std::vector<BackupEntry> entries;
  if (auto r = add_folder_to_zip(entries, data_dir, data_dir, walk); !r) return abandon(r.error());
  for (const auto& [id, link] : linked_roms) {
    struct stat st {};
    const fs::path linked{link};
    uint64_t size = ::stat(linked.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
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
    // Non-blocking, so a FIFO that sneaked in cannot hang the open; only regular files pass.
    Fd fd(::open(e.source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
      const int err = errno;
      struct stat st {};
      if (err == ENOENT && ::lstat(e.source.c_str(), &st) != 0) return Read::Gone;
      if (e.linked) return Read::Unreadable;
      return fail(os_error_text(err));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
      if (e.linked) return Read::Unreadable;
      return fail(os_error_text(S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
    }
    // The first piece is read before the entry is started, so that an unreadable linked ROM
    // leaves nothing behind in the archive.
    std::vector<uint8_t> piece(chunk);
    auto got = read_up_to(fd.get(), piece.data(), chunk);
    if (!got) {
      if (e.linked) return Read::Unreadable;
      return fail(os_error_text(got.error()));
    }
    if (auto w = zip->begin_file(e.name, uint64_t(st.st_size)); !w) return fail(w.error());
    while (true) {
      piece.resize(*got);
      const bool last = *got < chunk;
      if (auto w = zip->add_data(std::move(piece), last); !w) return fail(w.error());
      report();
      if (last) return Read::Added;
      piece.assign(chunk, 0);
      got = read_up_to(fd.get(), piece.data(), chunk);
      // Past the first piece the entry is begun: a failure now stops the backup, linked or not.
      if (!got) return fail(os_error_text(got.error()));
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
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    ::unlink(temp.c_str());
    return fail(fmt(tr("Backup abschließen fehlgeschlagen: {}", "Finishing the backup failed: {}"),
                    ec.message()));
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
