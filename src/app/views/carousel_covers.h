// The carousel's cover textures (App.carousel_textures, "caro-{id}", at most 640 pixels a
// side): decoded off the GUI thread and uploaded a few per frame, retried about once a second
// when a file cannot be read or decoded, and kept within a fixed budget of texture memory by
// releasing the covers shown least recently, never one in view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/app.h"
#include "app/shell/frame_caches.h"
#include "app/views/cover_decoder.h"

namespace orvel {

// Bytes of RGBA pixels the carousel's textures may hold together: 48 MiB, some 29 covers of
// the largest size (640 x 640) and more of the usual upright ones, against the 9 in view.
inline constexpr uint64_t CAROUSEL_TEXTURE_BUDGET = 48ull << 20;
inline constexpr uint32_t CAROUSEL_COVER_SIDE = 640;
// Finished pictures uploaded per frame, so that uploads never pile up in one frame.
inline constexpr size_t CAROUSEL_UPLOADS_PER_FRAME = 2;
// Threads decoding covers: a large scan takes some 30 ms, and at full speed 30 covers a second
// enter the row.
inline constexpr unsigned CAROUSEL_DECODE_THREADS = 3;

class CarouselCovers {
 public:
  CarouselCovers() : decoder_(CAROUSEL_COVER_SIDE, CAROUSEL_DECODE_THREADS) {}

  // Start of a carousel frame: uploads finished pictures of covers that are still current.
  void begin_frame(App& app, FrameClock::time_point now);
  // The texture of ROM `id`'s cover for this frame, and marks it as shown. A ROM without a
  // cover loses its entry. A missing or outdated texture is asked of the decoder; until it
  // arrives an outdated one stands in, else nullptr (the placeholder).
  const Texture* texture(App& app, uint64_t id, FrameClock::time_point now);
  // End of a carousel frame: hands the decoder this frame's missing covers, nearest to the
  // centre first (they were asked for farthest first), and releases textures beyond the budget.
  void end_frame(App& app);

  // A ROM's cover file changed under the same name, or (none) the library was replaced:
  // pictures decoded before are dropped and a failed attempt does not hold back the next.
  void forget(std::optional<uint64_t> rom_id);

  // Decodes waiting, under way or not yet uploaded.
  bool busy() const { return decoder_.busy(); }
  const CoverDecoder& decoder() const { return decoder_; }

 private:
  bool current(const CoverDecoder::Request& r) const;

  CoverDecoder decoder_;
  RetryGate gate_;
  std::vector<CoverDecoder::Request> wanted_;         // this frame's, farthest first
  std::unordered_map<uint64_t, uint64_t> shown_;      // ROM id -> frame it was last drawn in
  std::unordered_map<uint64_t, uint64_t> forgotten_;  // ROM id -> first ticket still valid
  uint64_t all_forgotten_ = 0;
  uint64_t ticket_ = 0;
  uint64_t frame_ = 0;
};

// The App's carousel covers (made on first use).
CarouselCovers& carousel_covers(App& app);

// Bytes of pixels held by App.carousel_textures.
uint64_t carousel_texture_bytes(const App& app);

// For the cover handlers: the ROM's cover changed (none: every ROM's did), so the carousel and
// the 3D view load it afresh without waiting for an earlier failure's rest.
void forget_view_covers(App& app, std::optional<uint64_t> rom_id);

}  // namespace orvel
