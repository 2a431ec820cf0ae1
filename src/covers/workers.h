// The bodies of the three cover jobs. Each runs on a thread of its own, owns copies of its
// inputs, sends exactly one message into its channel (a failed send is ignored; a body that
// throws still answers) and then asks the interface for a repaint.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/system.h"
#include "covers/channel.h"
#include "covers/messages.h"
#include "covers/repositories.h"

namespace orvel {

// Wakes the interface so that it polls the job's receiver; callable from any thread.
using RepaintRequest = std::function<void()>;

// Looks for a cover of the ROM under its name (and region) in the system's repositories.
void auto_cover_search_worker(Sender<AutoCoverMessage> tx, std::string name, std::string region,
                              uint64_t rom_id, System system, RepaintRequest repaint);

// Lists the cover names of the system's repositories.
void load_cover_names_worker(Sender<CoverNamesMessage> tx, System system, RepaintRequest repaint);

// Downloads one image of the system, kind and name for the picker's preview.
void download_cover_worker(Sender<CoverPreviewMessage> tx, std::string name, CoverKind kind,
                           System system, RepaintRequest repaint);

// Counts a job thread from before it starts until its body has returned, so that quitting can
// wait for the jobs to end before the libraries they use are torn down.
class CoverJobToken {
 public:
  CoverJobToken();
  ~CoverJobToken();
  CoverJobToken(CoverJobToken&& o) noexcept : live_(o.live_) { o.live_ = false; }
  CoverJobToken(const CoverJobToken&) = delete;
  CoverJobToken& operator=(const CoverJobToken&) = delete;
  CoverJobToken& operator=(CoverJobToken&&) = delete;

 private:
  bool live_ = true;
};

// The number of job threads that have not ended yet.
size_t running_cover_jobs();

// Quitting: cancels every network request of the jobs (they answer at once) and waits up to
// `wait` for their threads to end. False when some still run then.
bool stop_cover_jobs(std::chrono::milliseconds wait);

}  // namespace orvel
