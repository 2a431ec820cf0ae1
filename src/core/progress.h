// How a long operation tells its caller how far it is. The operation calls the callback now and
// then from the thread it runs on; an empty callback is never called and costs nothing, so core
// and library stay free of the window that shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace orvel {

struct ProgressStep {
  std::string_view task;    // what is being done, a finished text
  std::string_view item;    // the file being worked on; empty when none
  uint64_t done = 0;        // work done so far, in the units of `total` (bytes for most)
  uint64_t total = 0;       // 0 when not known yet
  uint64_t item_index = 0;  // the item's number from 1 ("n of m"); 0 when not counted
  uint64_t item_count = 0;
};

// Called with the view only for the duration of the call: the texts are not kept.
using Progress = std::function<void(const ProgressStep&)>;

// Reports `step` when someone listens.
inline void report_progress(const Progress& progress, const ProgressStep& step) {
  if (progress) progress(step);
}

}  // namespace orvel
