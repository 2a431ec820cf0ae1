// How a long operation tells its caller how far it is. The operation calls the callback now and
// then from the thread it runs on; an empty callback is never called and costs nothing, so core
// and library stay free of the window that shows it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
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

// A callback for part `index` (from 1) of `count` equal parts of a larger piece of work: the
// part's own steps fill its share of the whole. With `name_items` the steps say "n of m" too.
// Empty when `whole` is; refers to `whole`, which must outlive it.
inline Progress progress_part(const Progress& whole, uint64_t index, uint64_t count,
                              bool name_items) {
  if (!whole) return {};
  return [&whole, index, count, name_items](const ProgressStep& step) {
    constexpr uint64_t SHARE = 1'000'000;
    ProgressStep out = step;
    const uint64_t inside =
        step.total > 0 ? (step.done < step.total ? step.done : step.total) * SHARE / step.total : 0;
    out.done = (index > 0 ? index - 1 : 0) * SHARE + inside;
    out.total = count * SHARE;
    if (name_items) {
      out.item_index = index;
      out.item_count = count;
    }
    whole(out);
  };
}

// How far a run of items of sizes counted beforehand is (the entries of an archive, the files
// of a folder): the bytes of the items finished plus what the current one has done, never past
// `total` (a file may have grown since it was counted). Refers to `progress`, which must
// outlive it and must not be empty when `report` is called.
struct ProgressTally {
  const Progress& progress;
  std::string task;
  uint64_t total = 0, count = 0;  // bytes and items in all
  uint64_t done = 0, index = 0;   // bytes of the items finished; the current item's number
  std::string item{};

  void report(uint64_t within_item = 0) const {
    progress({task, item, std::min(done + within_item, total), total, index, count});
  }
};

// Reports `step` when someone listens.
inline void report_progress(const Progress& progress, const ProgressStep& step) {
  if (progress) progress(step);
}

}  // namespace orvel
