/*
 * Keeps slow file work from being repeated in each frame. Link checks go through a queue to one
 * worker thread, and callers get the last known answer at once. Covers are read and decoded on the
 * calling thread, where a RetryGate holds back files that failed a moment ago. The cover functions
 * first drop what no longer applies, then reuse a matching texture, and only then ask the gate and
 * load.
 */
#include "app/shell/frame_caches.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "core/fileio.h"
#include "core/text.h"
#include "library/paths.h"
#include "library/roms.h"
#include "ui/images.h"
#include "ui/repaint.h"
#include "ui/widgets.h"

namespace orvel {

bool RetryGate::may_try(uint64_t key, std::string_view file, FrameClock::time_point now) const {
  auto it = failures_.find(key);
  // A failure at 10.0 s blocks the same file at 10.4 s and lets it through at 11.0 s; another file
  // name under the same key may be tried at once.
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
    bool queued = false;
  };
  struct Job {
    uint64_t key;
    std::string path;
    Query query;
  };
  // Guards all the fields below. `wake` rouses the worker, `idle` serves wait_idle() and
  // `finished` serves stop().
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
      // The query may hang, so it runs unlocked; otherwise present() would block the frame on this
      // mutex.
      lock.unlock();
      const bool present = job.query();
      job.query = nullptr;  // what the query owned goes with it, on this thread
      lock.lock();
      s->running = false;
      if (s->stop) break;
      bool changed = false;
      auto it = s->entries.find(job.key);
      // The key may have moved to another path while the query ran. The old path's answer is then
      // dropped, and `queued` stays set for the newer job.
      if (it != s->entries.end() && it->second.path == job.path) {
        // A first answer counts as a change even when it equals the assumed `true`.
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
  // Declared outside the locked block, so the dropped queries are destroyed after the mutex is
  // released.
  std::deque<State::Job> dropped;
  bool done = false;
  {
    std::unique_lock lock(state_->mutex);
    state_->stop = true;
    dropped.swap(state_->jobs);
    state_->wake.notify_all();
    // Waiting releases the mutex, which the worker needs to set `done`.
    done = state_->finished.wait_for(lock, FILE_CHECK_STOP_GRACE, [&] { return state_->done; });
  }
  // The thread must be joined or detached here, since destroying a joinable std::thread ends the
  // program. Either way it is no longer joinable, which makes a second call return early.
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
    // Resetting the entry brings back the assumed `true` and clears `queued`, so the new path gets
    // its own job even while one for the old path is pending.
    e = State::Entry{};
    e.path = path;
  }
  // Age counts from when the query was queued, not from its answer: asked at 5.0 s and answered, a
  // key is left alone at 5.5 s and asked again at 6.0 s. `queued` keeps a slow query from piling
  // up duplicates.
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
  // `running` covers the job that has left the deque but has no answer yet.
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

namespace {

std::optional<std::vector<uint8_t>> read_cover(const App& app, std::string_view cover) {
  std::optional<std::filesystem::path> path = join_path(app.paths.covers_dir, cover);
  if (!path) return std::nullopt;
  Result<std::vector<uint8_t>> bytes = read_file(*path);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace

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
  // Walks the library and not `thumb_textures`, so erasing here disturbs no iteration.
  for (const Rom& rom : app.db.roms) {
    auto it = listed.find(rom.id);
    if (it != listed.end() && it->second && rom.cover.empty()) app.thumb_textures.erase(rom.id);
  }
}

const Texture* row_thumbnail(App& app, const Rom& rom, FrameClock::time_point now) {
  auto it = app.thumb_textures.find(rom.id);
  if (rom.cover.empty()) {
    if (it != app.thumb_textures.end()) app.thumb_textures.erase(it);
    return nullptr;
  }
  if (it != app.thumb_textures.end() && it->second.file == rom.cover) return &it->second.texture;

  RetryGate& gate = frame_caches(app).thumbnails;
  if (gate.may_try(rom.id, rom.cover, now)) {
    std::optional<Texture> tex;
    if (std::optional<std::vector<uint8_t>> bytes = read_cover(app, rom.cover))
      tex = texture_from_image_bytes(fmt("thumb-{}", rom.id), *bytes, 96);
    if (tex) {
      gate.succeeded(rom.id);
      CachedTexture& slot = app.thumb_textures[rom.id];
      slot.file = rom.cover;
      slot.texture = std::move(*tex);
      return &slot.texture;
    }
    // Nothing was inserted on this path, so `it` is still valid for the fallback below.
    gate.failed(rom.id, rom.cover, now);
  }
  // An older thumbnail stays until a new one could be made.
  return it != app.thumb_textures.end() ? &it->second.texture : nullptr;
}

bool linked_file_present(App& app, const Rom& rom, FrameClock::time_point now) {
  // Only the link decides whether the cached entry has moved; a change of `file` alone is noticed
  // at the next regular check.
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
  if (!app.selected) {
    app.detail_cover.reset();
    return;
  }
  const Rom* rom = find_rom(app.db, *app.selected);
  if (!rom) return;
  if (rom->cover.empty()) {
    app.detail_cover.reset();
    return;
  }
  if (app.detail_cover && app.detail_cover->rom_id == rom->id &&
      app.detail_cover->file == rom->cover)
    return;

  // Dropped before the gate is asked, so a blocked or failed load never leaves another cover on
  // show.
  app.detail_cover.reset();
  RetryGate& gate = frame_caches(app).detail_cover;
  if (!gate.may_try(rom->id, rom->cover, now)) return;
  Texture tex;
  if (std::optional<std::vector<uint8_t>> bytes = read_cover(app, rom->cover))
    if (std::optional<Image> image = decode_rgba_image(*bytes))
      tex = make_texture(fmt("cover-{}", rom->id), image->pixels, image->width, image->height);
  // Still empty when either reading or decoding failed, so both count as a failure.
  if (!tex) {
    gate.failed(rom->id, rom->cover, now);
    return;
  }
  gate.succeeded(rom->id);
  app.detail_cover = DetailCover{rom->cover, rom->id, std::move(tex)};
}

}  // namespace orvel
