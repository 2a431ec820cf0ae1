#include "covers/workers.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/text.h"
#include "core/unicode.h"
#include "covers/candidates.h"
#include "covers/git_tree.h"
#include "covers/http.h"

namespace orvel {

namespace {

// The jobs' threads, each with whether its body has returned, and the number of bodies that
// have not (threads let go at quitting included); all under g_jobs_mutex.
struct JobThread {
  std::thread thread;
  std::shared_ptr<bool> returned;  // shared: a thread let go still sets it
};

std::mutex g_jobs_mutex;
std::condition_variable g_job_returned;
size_t g_running_jobs = 0;

// Never destroyed: a thread still joinable at exit must not meet std::thread's destructor.
std::vector<JobThread>& job_threads() {
  static auto* threads = new std::vector<JobThread>;
  return *threads;
}

// Joins the threads whose bodies have returned (they are at most in their last steps); with
// `let_go`, lets the others run on unowned. Called with g_jobs_mutex held.
void collect_job_threads(bool let_go) {
  std::erase_if(job_threads(), [let_go](JobThread& t) {
    // A job sets this flag while holding g_jobs_mutex, which the caller holds now, so a job seen
    // as returned has already released the mutex and the join cannot deadlock.
    if (*t.returned) {
      t.thread.join();
      return true;
    }
    if (!let_go) return false;
    t.thread.detach();
    return true;
  });
}

void wake(const RepaintRequest& repaint) {
  if (!repaint) return;
  try {
    repaint();
  } catch (...) {
    // Nothing to wake: the next frame polls all the same.
  }
}

std::string unexpected_text(const char* what) {
  return fmt(tr("Unerwarteter Fehler: {}", "Unexpected error: {}"), what);
}

// Runs the job's body and sends its one message; a body that throws answers with the
// failure `on_error` makes of the exception's text.
template <class Msg, class Body, class OnError>
void answer(Sender<Msg>& tx, const RepaintRequest& repaint, Body body, OnError on_error) {
  std::optional<Msg> msg;
  try {
    msg.emplace(body());
  } catch (const std::exception& e) {
    msg.emplace(on_error(unexpected_text(e.what())));
  } catch (...) {
    msg.emplace(on_error(unexpected_text("?")));
  }
  // Sent before the wake, so that the repaint it asks for can find the message waiting.
  tx.send(std::move(*msg));
  wake(repaint);
}

std::mutex g_limits_mutex;
CoverJobLimits g_limits;

// An agent for one job that starts now.
HttpAgent job_agent(CancelFlag cancel = {}) {
  const CoverJobLimits limits = cover_job_limits();
  HttpAgentOptions options;
  options.deadline = std::chrono::steady_clock::now() + limits.deadline;
  options.low_speed_bytes = limits.low_speed_bytes;
  options.low_speed_time = limits.low_speed_time;
  options.cancel = std::move(cancel);
  return make_http_agent(options);
}

// "3 min", "1.5 s": a limit as the status line names it.
std::string limit_text(std::chrono::milliseconds limit) {
  if (limit.count() % 60'000 == 0) return fmt("{} min", limit.count() / 60'000);
  return fmt("{} s", static_cast<double>(limit.count()) / 1000.0);
}

std::vector<std::string> sorted_unique(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

Result<std::vector<std::string>> list_cover_names(System system) {
  HttpAgent agent = job_agent();
  std::vector<std::string> all;
  std::optional<std::string> last_error;
  for (std::string_view repo : thumbnail_repositories(system)) {
    auto top = fetch_git_tree(agent, git_tree_url(repo, "master"));
    if (!top) {
      last_error = std::move(top.error());
      continue;
    }
    const GitTreeEntry* folder = nullptr;
    for (const GitTreeEntry& e : top->tree)
      if (e.path == "Named_Boxarts" && e.type == "tree") {
        folder = &e;
        break;
      }
    // The id goes into the next URL: anything but an object id (".." names the level above)
    // is refused like a failed sub-listing.
    if (!folder || !is_object_id(folder->sha)) continue;
    auto sub = fetch_git_tree(agent, git_tree_url(repo, folder->sha));
    if (!sub) continue;  // a failed sub-listing leaves no trace
    std::span<const GitTreeEntry> rest = sub->tree;
    while (auto name = next_png_name(rest)) all.emplace_back(*name);
  }
  all = sorted_unique(std::move(all));
  if (!all.empty()) return all;
  if (last_error) return fail(std::move(*last_error));
  return fail(tr("Die Datenbank lieferte keine Einträge.", "The database returned no entries."));
}

AutoCoverMessage search_cover(const std::string& name, const std::string& region, uint64_t rom_id,
                              System system, CancelFlag cancel) {
  if (is_blank(name))
    return {fail(tr("Kein Name zum Suchen vorhanden.", "No name to search for.")), {}, rom_id};
  HttpAgent agent = job_agent(std::move(cancel));
  std::optional<std::string> last_error;
  for (const std::string& candidate : cover_candidates(name, region)) {
    auto image = download_cover(agent, system, CoverKind::Boxart, candidate);
    if (image) return {std::move(*image), candidate, rom_id};
    if (const auto end = image.error().job_end; end != HttpFailure::JobEnd::No) {
      // Out of time, or cancelled (by quitting, or by a newer search whose reply replaces this
      // one's): the remaining candidates are not asked.
      return {fail(end == HttpFailure::JobEnd::Deadline ? fmt(tr("Cover-Suche beendet: Zeitlimit von {} erreicht.",
                                      "Cover search ended: the time limit of {} was reached."),
                                   limit_text(cover_job_limits().deadline))
                             : tr("Cover-Suche abgebrochen.", "Cover search cancelled.")),
              {},
              rom_id};
    }
    if (image.error().kind == CoverFetchError::Kind::Failed) last_error = image.error().text;
  }
  if (last_error)
    return {fail(fmt(tr("Netzwerkfehler beim Cover-Download: {}",
                        "Network error while downloading the cover: {}"),
                     *last_error)),
            {},
            rom_id};
  return {fail(fmt(tr("Automatisch kein passendes Cover gefunden. Tipp: „Aus Datenbank wählen“ "
                      "öffnen und nach „{}“ suchen.",
                      "No matching cover found automatically. Tip: open “Choose from database” "
                      "and search for “{}”."),
                   name)),
          {},
          rom_id};
}

Result<std::vector<uint8_t>> preview_cover(const std::string& name, CoverKind kind, System system) {
  // A view into name, used for the request and the texts; the message built by
  // download_cover_worker still carries the name untrimmed.
  const std::string_view trimmed = trim_white_space(name);
  if (trimmed.empty()) return fail(tr("Kein Name angegeben.", "No name given."));
  HttpAgent agent = make_http_agent();
  auto image = download_cover(agent, system, kind, trimmed);
  if (image) return std::move(*image);
  if (image.error().kind == CoverFetchError::Kind::NotFound)
    return fail(fmt(tr("Für „{}“ gibt es in dieser Kategorie ({}) kein Bild.",
                       "There is no image for “{}” in this category ({})."),
                    trimmed, cover_kind_label(kind)));
  return fail(fmt(tr("Netzwerkfehler: {}", "Network error: {}"), image.error().text));
}

}  // namespace

CoverJobLimits cover_job_limits() {
  std::lock_guard lock(g_limits_mutex);
  return g_limits;
}

void set_cover_job_limits(CoverJobLimits limits) {
  std::lock_guard lock(g_limits_mutex);
  g_limits = limits;
}

void auto_cover_search_worker(Sender<AutoCoverMessage> tx, std::string name, std::string region,
                              uint64_t rom_id, System system, RepaintRequest repaint,
                              CancelFlag cancel) {
  answer(
      tx, repaint, [&] { return search_cover(name, region, rom_id, system, std::move(cancel)); },
      [&](std::string text) {
        return AutoCoverMessage{fail(std::move(text)), {}, rom_id};
      });
}

void load_cover_names_worker(Sender<CoverNamesMessage> tx, System system, RepaintRequest repaint) {
  answer(
      tx, repaint,
      [&] {
        return CoverNamesMessage{system, list_cover_names(system)};
      },
      [&](std::string text) {
        return CoverNamesMessage{system, fail(std::move(text))};
      });
}

void download_cover_worker(Sender<CoverPreviewMessage> tx, std::string name, CoverKind kind,
                           System system, RepaintRequest repaint, PictureDecoder decode) {
  answer(
      tx, repaint,
      [&] {
        CoverPreviewMessage m{preview_cover(name, kind, system), name};
        if (decode && m.result) m.picture = decode(*m.result);
        return m;
      },
      [&](std::string text) {
        return CoverPreviewMessage{fail(std::move(text)), name};
      });
}

void start_cover_job(std::move_only_function<void()> body) {
  auto returned = std::make_shared<bool>(false);
  // Held until the new thread is counted and listed. Even a very short job has to wait for this
  // mutex before its decrement, so the unsigned g_running_jobs cannot drop below zero and wrap
  // around.
  std::lock_guard lock(g_jobs_mutex);
  // Finished threads are joined at each start, so the list does not grow with every job ever run.
  collect_job_threads(false);
  std::thread thread([body = std::move(body), returned]() mutable {
    // The body must not throw: an exception leaving the thread function ends the program through
    // std::terminate.
    body();
    body = nullptr;  // what the body owns goes before the job counts as ended
    std::lock_guard lock(g_jobs_mutex);
    *returned = true;
    --g_running_jobs;
    g_job_returned.notify_all();
  });
  ++g_running_jobs;
  job_threads().push_back({std::move(thread), std::move(returned)});
}

size_t running_cover_jobs() {
  std::lock_guard lock(g_jobs_mutex);
  return g_running_jobs;
}

bool stop_cover_jobs(std::chrono::milliseconds wait) {
  // Comes before the wait so that jobs blocked on the network return early. The cancelled state
  // stays set, so a job's later requests fail at once too.
  cancel_http_requests();
  std::unique_lock lock(g_jobs_mutex);
  // wait_for releases the mutex while it sleeps, which the jobs need to report their end. It
  // checks the count first, so with no job running it returns true without waiting.
  const bool ended = g_job_returned.wait_for(lock, wait, [] { return g_running_jobs == 0; });
  // With the count at zero this joins every listed thread; after a timeout the busy ones are
  // detached.
  collect_job_threads(true);
  return ended;
}

}  // namespace orvel
