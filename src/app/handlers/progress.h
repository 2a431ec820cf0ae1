// Progress of the long operations an action runs (backup, restore, takeover, imports, links,
// copies, exports): the operation runs to its end on the GUI thread, as every action does, and
// its progress callback lends the window shell a frame now and then, so that the window keeps
// answering the window system and shows how far the work is.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/progress.h"

namespace orvel {

// What the window shell lends: `draw` answers the window system's events and draws one
// progress frame with the step; `done` runs once the operation has returned, when a frame was
// drawn. Empty in tests and before the window exists. GUI thread only.
struct ProgressFrameHooks {
  std::function<void(const ProgressStep&)> draw;
  std::function<void()> done;
  std::chrono::milliseconds interval{40};  // least time between two progress frames
};
void set_progress_frame_hooks(ProgressFrameHooks hooks);

// One long operation's progress, for the time it runs.
class BusyWork {
 public:
  BusyWork();
  ~BusyWork();
  BusyWork(const BusyWork&) = delete;
  BusyWork& operator=(const BusyWork&) = delete;

  // The callback to hand the operation: empty (and free) when no shell draws frames.
  const Progress& progress() const { return progress_; }
  // For item `index` (from 1) of `count` of a batch: the item's own steps become a share of
  // the whole, and the step names "n of m".
  Progress item(uint64_t index, uint64_t count) const;

 private:
  void report(const ProgressStep& step);

  Progress progress_;
  std::chrono::steady_clock::time_point last_frame_;
  bool drew_ = false;
};

}  // namespace orvel
