#include "app/handlers/progress.h"

#include <utility>

namespace orvel {

namespace {

ProgressFrameHooks g_hooks;

}  // namespace

void set_progress_frame_hooks(ProgressFrameHooks hooks) { g_hooks = std::move(hooks); }

BusyWork::BusyWork() : last_frame_(std::chrono::steady_clock::now()) {
  if (g_hooks.draw) progress_ = [this](const ProgressStep& step) { report(step); };
}

BusyWork::~BusyWork() {
  if (drew_ && g_hooks.done) g_hooks.done();
}

void BusyWork::report(const ProgressStep& step) {
  // The first frame comes once the work has taken a moment, so quick ones show none.
  const auto now = std::chrono::steady_clock::now();
  if (now - last_frame_ < g_hooks.interval || !g_hooks.draw) return;
  last_frame_ = now;
  drew_ = true;
  g_hooks.draw(step);
}

Progress BusyWork::item(uint64_t index, uint64_t count) const {
  return progress_part(progress_, index, count, true);
}

}  // namespace orvel
