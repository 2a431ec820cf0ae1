#include "ui/repaint.h"

#include <atomic>

namespace orvel {
namespace {
std::atomic<bool> g_requested{false};
std::atomic<void (*)()> g_waker{nullptr};
}  // namespace

void request_frame() { g_requested.store(true, std::memory_order_relaxed); }

void request_frame_from_any_thread() {
  g_requested.store(true, std::memory_order_release);
  if (auto w = g_waker.load(std::memory_order_acquire)) w();
}

bool take_frame_request() { return g_requested.exchange(false, std::memory_order_acq_rel); }

void set_frame_waker(void (*waker)()) { g_waker.store(waker, std::memory_order_release); }

}  // namespace orvel
