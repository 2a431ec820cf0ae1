// The bodies of the three cover jobs. Each runs on a thread of its own, owns copies of its
// inputs, sends exactly one message into its channel (a failed send is ignored; a body that
// throws still answers) and then asks the interface for a repaint.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/image.h"
#include "core/system.h"
#include "covers/channel.h"
#include "covers/messages.h"
#include "covers/repositories.h"

namespace orvel {

// Wakes the interface so that it polls the job's receiver; callable from any thread.
using RepaintRequest = std::function<void()>;

// What one search or name list may take: all its requests together end by `deadline` after
// it started, and each transfer slower than the low-speed limit ends.
struct CoverJobLimits {
  std::chrono::milliseconds deadline{std::chrono::minutes(3)};
  long low_speed_bytes = 1024;
  std::chrono::seconds low_speed_time{15};
};
CoverJobLimits cover_job_limits();
void set_cover_job_limits(CoverJobLimits limits);  // tests

// Set by the interface when a job's reply is no longer wanted (another took its place): the job
// ends its requests and answers at once.
using CancelFlag = std::shared_ptr<const std::atomic<bool>>;

// Looks for a cover of the ROM under its name (and region) in the system's repositories,
// within cover_job_limits(); the failure text says why a search ended without a cover.
void auto_cover_search_worker(Sender<AutoCoverMessage> tx, std::string name, std::string region,
                              uint64_t rom_id, System system, RepaintRequest repaint,
                              CancelFlag cancel = {});

// Lists the cover names of the system's repositories, within cover_job_limits().
void load_cover_names_worker(Sender<CoverNamesMessage> tx, System system, RepaintRequest repaint);

// Turns downloaded bytes into the picture the interface shows; runs on the job's thread.
using PictureDecoder = std::function<std::optional<Image>(std::span<const uint8_t>)>;

// Downloads one image of the system, kind and name for the picker's preview, and decodes it
// with `decode` when one is given.
void download_cover_worker(Sender<CoverPreviewMessage> tx, std::string name, CoverKind kind,
                           System system, RepaintRequest repaint, PictureDecoder decode = {});

// Starts a job's body on a thread of its own, counted from before it starts until the body has
// returned. Throws std::system_error when no thread can be made.
void start_cover_job(std::move_only_function<void()> body);

// The number of jobs whose bodies have not returned yet.
size_t running_cover_jobs();

// Quitting: cancels every network request of the jobs (they answer at once), waits up to `wait`
// for their bodies to return and joins their threads, so that none is still in its last steps
// (OpenSSL frees its per-thread state there) while the libraries are torn down. False, and the
// threads still running are let go, when some body has not returned by then.
bool stop_cover_jobs(std::chrono::milliseconds wait);

}  // namespace orvel
