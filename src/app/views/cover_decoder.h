// Reads and decodes cover files on threads of their own, so that a row gliding through many
// covers never waits for a picture: the GUI thread asks for the covers it lacks each frame and
// picks up the finished pictures on later frames (uploading them is left to it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/image.h"

namespace orvel {

class CoverDecoder {
 public:
  struct Request {
    uint64_t key = 0;  // whose cover (a ROM id)
    std::string file;  // the cover's file name as the record names it
    std::filesystem::path path;
    uint64_t ticket = 0;  // the caller's, handed back with the result
    bool operator==(const Request&) const = default;
  };
  struct Done {
    Request request;
    std::optional<Image> image;  // RGBA fitted into the square; none: unreadable or no image
  };

  // Pictures are scaled to fit a square of `side` pixels (without `enlarge`, only larger ones),
  // on up to `threads` threads (made when first needed).
  CoverDecoder(uint32_t side, unsigned threads, bool enlarge = true);
  // Does not wait for decodes under way: a thread keeps what it works on and ends after it,
  // without waking the shell once this has returned.
  ~CoverDecoder();
  CoverDecoder(const CoverDecoder&) = delete;
  CoverDecoder& operator=(const CoverDecoder&) = delete;

  // Replaces the waiting requests with `requests`, the most wanted first. A request that is
  // being decoded, or finished and not taken yet, is not queued again.
  void want(std::vector<Request> requests);
  // Up to `max` finished requests, in the order they finished.
  std::vector<Done> take(size_t max);
  // Requests waiting, being decoded, or finished and not taken.
  bool busy() const;
  // Finished requests not taken yet. Those still waiting or being decoded wake the shell
  // themselves when they finish.
  bool has_results() const;
  // Tests and benchmarks: waits until no request is waiting or being decoded.
  void wait_idle() const;

 private:
  struct State;
  static void run(const std::shared_ptr<State>& state);  // one thread
  std::shared_ptr<State> state_;
};

}  // namespace orvel
