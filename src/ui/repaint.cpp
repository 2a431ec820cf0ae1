/*
 * Keeps a frame request, the earliest deadline and a wake-up function in atomics. Requests set the
 * first two, and the take functions read and reset them in one step, so a request arriving
 * meanwhile is kept for the next call.
 */
#include "ui/repaint.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>

namespace orvel {
namespace {
using Clock = std::chrono::steady_clock;
constexpr int64_t NO_DEADLINE = std::numeric_limits<int64_t>::max();

std::atomic<bool> g_requested{false};
std::atomic<void (*)()> g_waker{nullptr};
std::atomic<int64_t> g_deadline{NO_DEADLINE};  // Clock ticks since its epoch
}  // namespace

void request_frame() { g_requested.store(true, std::memory_order_relaxed); }

void request_frame_after(Clock::duration delay) {
  // A negative delay counts as none.
  const int64_t at =
      (Clock::now() + std::max(delay, Clock::duration::zero())).time_since_epoch().count();
  int64_t old = g_deadline.load(std::memory_order_relaxed);
  // Only ever lowers the deadline: with 500 pending, 300 replaces it and 800 does not. A failed
  // exchange reloads `old` and compares again.
  while (at < old && !g_deadline.compare_exchange_weak(old, at, std::memory_order_relaxed)) {
  }
}

void request_frame_from_any_thread() {
  // Set before waking, so the woken shell finds the request.
  g_requested.store(true, std::memory_order_release);
  if (auto w = g_waker.load(std::memory_order_acquire)) w();
}

bool take_frame_request() { return g_requested.exchange(false, std::memory_order_acq_rel); }

std::optional<Clock::time_point> take_frame_deadline() {
  const int64_t at = g_deadline.exchange(NO_DEADLINE, std::memory_order_relaxed);
  if (at == NO_DEADLINE) return std::nullopt;
  return Clock::time_point(Clock::duration(at));
}

void set_frame_waker(void (*waker)()) { g_waker.store(waker, std::memory_order_release); }

}  // namespace orvel
