/*
 * Worker threads and the owner share one State, and each request moves through it from waiting to
 * running to done. want() rebuilds the waiting queue and starts the threads on first need, run()
 * takes one request at a time from its front, and take() empties done. One mutex guards the three
 * containers and both flags, and a worker lets go of it only while it reads and decodes.
 */
#include "app/views/cover_decoder.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "core/fileio.h"
#include "ui/images.h"
#include "ui/repaint.h"

namespace orvel {

struct CoverDecoder::State {
  // The constructor sets side, threads and enlarge before a thread exists and nothing changes them
  // later, so workers read them without the lock.
  uint32_t side = 0;
  unsigned threads = 1;
  bool enlarge = true;
  mutable std::mutex mutex;
  mutable std::condition_variable wake, idle;
  std::deque<Request> waiting;
  std::vector<Request> running;
  std::deque<Done> done;
  bool started = false;
  bool stop = false;

  // Call with the mutex held. The whole request is compared, so the same key with a new ticket
  // counts as unknown and is decoded again.
  bool known(const Request& r) const {
    if (std::find(running.begin(), running.end(), r) != running.end()) return true;
    return std::any_of(done.begin(), done.end(), [&](const Done& d) { return d.request == r; });
  }
};

void CoverDecoder::run(const std::shared_ptr<State>& s) {
  std::unique_lock lock(s->mutex);
  for (;;) {
    s->wake.wait(lock, [&] { return s->stop || !s->waiting.empty(); });
    if (s->stop) return;
    Done d{std::move(s->waiting.front()), std::nullopt};
    s->waiting.pop_front();
    s->running.push_back(d.request);
    lock.unlock();
    // A failed read leaves the image empty, yet the request still reaches done, so the caller
    // learns of the failure.
    if (Result<std::vector<uint8_t>> bytes = read_file(d.request.path))
      d.image = decode_fitted_image(*bytes, s->side, s->enlarge);
    lock.lock();
    // Searched for afresh, because other workers may have changed the vector while the lock was
    // released.
    s->running.erase(std::find(s->running.begin(), s->running.end(), d.request));
    if (s->stop) return;
    s->done.push_back(std::move(d));
    if (s->waiting.empty() && s->running.empty()) s->idle.notify_all();
    // Still under the lock: once the destructor has set `stop` no thread wakes the shell any
    // more, which may be shutting its window system down by then.
    request_frame_from_any_thread();
  }
}

CoverDecoder::CoverDecoder(uint32_t side, unsigned threads, bool enlarge)
    : state_(std::make_shared<State>()) {
  state_->side = side;
  state_->enlarge = enlarge;
  state_->threads = std::max(1u, threads);
}

CoverDecoder::~CoverDecoder() {
  std::lock_guard lock(state_->mutex);
  state_->stop = true;
  state_->waiting.clear();
  state_->wake.notify_all();
  state_->idle.notify_all();
}

void CoverDecoder::want(std::vector<Request> requests) {
  std::lock_guard lock(state_->mutex);
  state_->waiting.clear();
  for (Request& r : requests)
    if (!state_->known(r) &&
        std::find(state_->waiting.begin(), state_->waiting.end(), r) == state_->waiting.end())
      state_->waiting.push_back(std::move(r));
  if (state_->waiting.empty()) {
    // With nothing queued or running, no worker will signal idle later, so wait_idle() has to be
    // released here.
    if (state_->running.empty()) state_->idle.notify_all();
    return;
  }
  if (!state_->started) {
    // The threads hold the state themselves, so that dropping the decoder never waits for them.
    state_->started = true;
    for (unsigned i = 0; i < state_->threads; ++i) std::thread([s = state_] { run(s); }).detach();
  }
  state_->wake.notify_all();
}

// Pictures beyond `max` stay queued: with five finished and a max of 2, three remain and busy()
// stays true.
std::vector<CoverDecoder::Done> CoverDecoder::take(size_t max) {
  std::lock_guard lock(state_->mutex);
  std::vector<Done> out;
  while (out.size() < max && !state_->done.empty()) {
    out.push_back(std::move(state_->done.front()));
    state_->done.pop_front();
  }
  return out;
}

bool CoverDecoder::busy() const {
  std::lock_guard lock(state_->mutex);
  return !state_->waiting.empty() || !state_->running.empty() || !state_->done.empty();
}

bool CoverDecoder::has_results() const {
  std::lock_guard lock(state_->mutex);
  return !state_->done.empty();
}

void CoverDecoder::wait_idle() const {
  std::unique_lock lock(state_->mutex);
  state_->idle.wait(
      lock, [&] { return state_->stop || (state_->waiting.empty() && state_->running.empty()); });
}

}  // namespace orvel
