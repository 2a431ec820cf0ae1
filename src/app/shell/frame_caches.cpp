/*
 * Spares the frame loop repeated work by remembering file checks, failed loads and cover textures
 * between frames. Link checks go from the calling thread through a mutex-guarded queue to one
 * worker, which writes its answers into a map that later frames read. Row thumbnails and the
 * detail cover are delegated to the cover views, and their textures live in the App or its lazily
 * made FrameCaches.
 */
#include "app/shell/frame_caches.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "app/views/view_covers.h"
#include "core/fileio.h"
#include "core/text.h"
#include "library/paths.h"
#include "library/roms.h"
#include "ui/repaint.h"
#include "ui/widgets.h"

namespace orvel {

// The rest applies to the same file only: after a failure at 10.0 s that file is refused at 10.9 s
// and allowed at 11.0 s, while another file name under the key passes at once.
bool RetryGate::may_try(uint64_t key, std::string_view file, FrameClock::time_point now) const {
  auto it = failures_.find(key);
  return it == failures_.end() || it->second.file != file || now - it->second.at >= FILE_CHECK_TTL;
}

void RetryGate::failed(uint64_t key, std::string_view file, FrameClock::time_point now) {
  Failure& f = failures_[key];
  f.file = file;
  f.at = now;
}

struct FileCheckCache::State {
  struct Entry {
    std::string path;
    FrameClock::time_point asked;  // when the last query was queued
    bool present = true;
    bool answered = false;
    // Set from queueing until the answer is stored, so a slow query is not queued again by every
    // frame.
    bool queued = false;
  };
  struct Job {
    uint64_t key;
    std::string path;
    Query query;
  };
  std::mutex mutex;
  std::condition_variable wake, idle, finished;
  std::unordered_map<uint64_t, Entry> entries;
  std::deque<Job> jobs;
  bool running = false;  // a job is being answered
  bool stop = false;
  bool done = false;  // the thread has left its loop
};

FileCheckCache::FileCheckCache() : state_(std::make_shared<State>()) {
  // The thread holds the state itself, so that it may outlive the cache when a query hangs.
  thread_ = std::thread([s = state_] {
    std::unique_lock lock(s->mutex);
    for (;;) {
      s->wake.wait(lock, [&] { return s->stop || !s->jobs.empty(); });
      if (s->stop) break;
      State::Job job = std::move(s->jobs.front());
      s->jobs.pop_front();
      s->running = true;
      lock.unlock();
      // Runs without the lock, so present() never waits for the file system.
      const bool present = job.query();
      job.query = nullptr;  // what the query owned goes with it, on this thread
      lock.lock();
      s->running = false;
      // After a stop the answer is discarded and no frame is requested, since the owner may
      // already have let this thread go.
      if (s->stop) break;
      bool changed = false;
      auto it = s->entries.find(job.key);
      // If the path changed while the query ran, its answer belongs to the old path and must not
      // overwrite the new entry.
      if (it != s->entries.end() && it->second.path == job.path) {
        // A first answer counts as a change even when it confirms the assumed "present".
        changed = !it->second.answered || it->second.present != present;
        it->second.present = present;
        it->second.answered = true;
        it->second.queued = false;
      }
      if (s->jobs.empty()) s->idle.notify_all();
      if (changed) {
        lock.unlock();
        request_frame_from_any_thread();
        lock.lock();
      }
    }
    s->done = true;
    s->idle.notify_all();
    s->finished.notify_all();
  });
}

FileCheckCache::~FileCheckCache() { stop(); }

void FileCheckCache::stop() {
  if (!thread_.joinable()) return;
  // Outlives the locked block, so the unasked queries are destroyed without holding the mutex.
  std::deque<State::Job> dropped;
  bool done = false;
  {
    std::unique_lock lock(state_->mutex);
    state_->stop = true;
    dropped.swap(state_->jobs);
    state_->wake.notify_all();
    // Waiting releases the mutex, which the thread needs to leave its loop.
    done = state_->finished.wait_for(lock, FILE_CHECK_STOP_GRACE, [&] { return state_->done; });
  }
  if (done)
    thread_.join();
  else
    thread_.detach();
}

bool FileCheckCache::present(uint64_t key, std::string_view path, FrameClock::time_point now,
                             Query query) {
  std::lock_guard lock(state_->mutex);
  State::Entry& e = state_->entries[key];
  const bool moved = e.path != path;
  if (moved) {
    // Also clears `queued`, so the new path is asked for even while a job for the old one is
    // pending.
    e = State::Entry{};
    e.path = path;
  }
  // Age counts from queueing: asked at 5.0 s, an answered entry is reused at 5.9 s and asked again
  // at 6.0 s, still returning the old answer meanwhile.
  if (!e.queued && !state_->stop && (moved || !e.answered || now - e.asked >= FILE_CHECK_TTL)) {
    e.queued = true;
    e.asked = now;
    state_->jobs.push_back(State::Job{key, e.path, std::move(query)});
    state_->wake.notify_one();
  }
  return e.present;
}

void FileCheckCache::wait_idle() {
  std::unique_lock lock(state_->mutex);
  state_->idle.wait(lock,
                    [&] { return state_->done || (state_->jobs.empty() && !state_->running); });
}

FrameCaches& frame_caches(App& app) {
  if (!app.caches) app.caches = std::make_shared<FrameCaches>();
  return *app.caches;
}

const Rom* view_rom(App& app, uint64_t id) {
  if (const Rom* rom = list_cache(app).hit_rom(app, id)) return rom;
  return find_rom(app.db, id);
}

void prune_thumbnails(App& app, std::span<const ListEntry> rows) {
  if (app.thumb_textures.empty()) return;
  // Few thumbnails are loaded (the rows that were drawn), so walk them, not the rows.
  std::unordered_map<uint64_t, bool> listed;
  for (const auto& [id, cached] : app.thumb_textures) listed.emplace(id, false);
  for (const ListEntry& e : rows)
    if (!e.header) {
      auto it = listed.find(e.id);
      if (it != listed.end()) it->second = true;
    }
  // Entries of ROMs outside `rows` are left alone, even without a cover.
  for (const Rom& rom : app.db.roms) {
    auto it = listed.find(rom.id);
    if (it != listed.end() && it->second && rom.cover.empty()) app.thumb_textures.erase(rom.id);
  }
}

const Texture* row_thumbnail(App& app, const Rom& rom, FrameClock::time_point now) {
  return list_covers(app).texture(app, rom, now);
}

bool linked_file_present(App& app, const Rom& rom, FrameClock::time_point now) {
  // Views the record's own string, so moving `paths_only` into the query below leaves it valid.
  std::string_view link = rom.link ? std::string_view(*rom.link) : std::string_view();
  // By the time the check runs, an import, a deletion or a reload may have moved or freed the
  // record, and a relink may be writing its link: the check gets copies of the paths.
  Rom paths_only;
  paths_only.link = rom.link;
  paths_only.file = rom.file;
  return frame_caches(app).links.present(
      rom.id, link, now, [roms_dir = app.paths.roms_dir, probe = std::move(paths_only)] {
        return rom_file_present(roms_dir, probe);
      });
}

void update_detail_cover(App& app, FrameClock::time_point now) {
  ViewCovers& covers = detail_covers(app);
  covers.begin_frame(app, now);
  if (!app.selected) {
    app.detail_cover.reset();
  } else if (const Rom* rom = find_rom(app.db, *app.selected)) {
    const Texture* tex = covers.texture(app, *rom, now);
    // The lookup by at() throws without an entry, so a texture returned here must have one in
    // detail_textures; its file may be older than the ROM's current cover.
    if (tex && *tex)
      app.detail_cover = DetailCover{frame_caches(app).detail_textures.at(rom->id).file, rom->id, *tex};
    else
      app.detail_cover.reset();
  }
  covers.end_frame(app);
}

}  // namespace orvel
