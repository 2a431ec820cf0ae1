// Every view's cover textures: the list's thumbnails (App.thumb_textures, "thumb-{id}"), the
// gallery's tiles (App.gallery_textures, "gal-{id}"), the carousel's covers
// (App.carousel_textures, "caro-{id}") and the detail panel's cover ("cover-{id}"). Each view
// has its own decoder threads, so that no frame waits for a picture: the GUI thread asks for
// the covers it lacks each frame and uploads a few finished ones at the start of later frames.
// A file that cannot be read or decoded rests about a second before it is tried again. All
// of them share one budget of texture memory, kept by releasing the covers shown least
// recently, never one in view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/app.h"
#include "app/shell/frame_caches.h"
#include "app/views/cover_decoder.h"

namespace orvel {

// Bytes of RGBA pixels the views' cover textures may hold together: 48 MiB, some 29 carousel
// covers of the largest size (640 x 640) and far more thumbnails, against the 9 covers or
// few dozen tiles and rows in view.
inline constexpr uint64_t COVER_TEXTURE_BUDGET = 48ull << 20;
inline constexpr uint64_t CAROUSEL_TEXTURE_BUDGET = COVER_TEXTURE_BUDGET;

// The largest side a view shows a cover at: list rows 96, gallery tiles 256, the carousel
// 640 and the detail panel 1024 (its framing zooms into the picture). No cover becomes a
// texture larger than 1024 pixels a side.
inline constexpr uint32_t LIST_COVER_SIDE = 96;
inline constexpr uint32_t GALLERY_COVER_SIDE = 256;
inline constexpr uint32_t CAROUSEL_COVER_SIDE = 640;
inline constexpr uint32_t DETAIL_COVER_SIDE = 1024;

// Threads decoding the carousel's covers: a large scan takes some 30 ms, and at full speed 30
// covers a second enter the row.
inline constexpr unsigned CAROUSEL_DECODE_THREADS = 3;
// Finished carousel pictures uploaded per frame, so that uploads never pile up in one frame.
inline constexpr size_t CAROUSEL_UPLOADS_PER_FRAME = 2;

// What one view shows its covers at and where it keeps them.
struct CoverView {
  const char* prefix;  // of the texture names: "{prefix}-{id}"
  uint32_t side;
  bool enlarge;  // smaller pictures too are scaled up to the side
  unsigned threads;
  size_t uploads_per_frame;
  std::map<uint64_t, CachedTexture>& (*textures)(App& app);
};

class ViewCovers {
 public:
  explicit ViewCovers(const CoverView& view)
      : view_(view), decoder_(view.side, view.threads, view.enlarge) {}

  // Start of a frame of the view: uploads finished pictures of covers that are still current.
  void begin_frame(App& app, FrameClock::time_point now);
  // The texture of the ROM's cover for this frame, and marks it as shown. A ROM without a
  // cover loses its entry. A missing or outdated texture is asked of the decoder; until it
  // arrives an outdated one stands in, else nullptr (the placeholder).
  const Texture* texture(App& app, const Rom& rom, FrameClock::time_point now);
  // As above by ROM id; nullptr and the entry dropped for an id that names no ROM.
  const Texture* texture(App& app, uint64_t id, FrameClock::time_point now);
  // End of a frame of the view: hands the decoder this frame's missing covers (the ones asked
  // for last first) and keeps every view's textures within COVER_TEXTURE_BUDGET.
  void end_frame(App& app);

  // A ROM's cover file changed under the same name, or (none) the library was replaced:
  // pictures decoded before are dropped and a failed attempt does not hold back the next.
  void forget(std::optional<uint64_t> rom_id);

  // Decodes waiting, under way or not yet uploaded.
  bool busy() const { return decoder_.busy(); }
  const CoverDecoder& decoder() const { return decoder_; }
  std::map<uint64_t, CachedTexture>& textures(App& app) const { return view_.textures(app); }

 private:
  friend void trim_cover_textures(App& app);
  bool current(const CoverDecoder::Request& r) const;

  CoverView view_;
  CoverDecoder decoder_;
  RetryGate gate_;
  std::vector<CoverDecoder::Request> wanted_;
  std::unordered_map<uint64_t, uint64_t> shown_;      // ROM id -> tick of the frame last drawn in
  std::unordered_map<uint64_t, uint64_t> forgotten_;  // ROM id -> first ticket still valid
  uint64_t all_forgotten_ = 0;
  uint64_t ticket_ = 0;
  uint64_t tick_ = 0;  // of this view's latest frame
};

// The views' covers (made on first use).
ViewCovers& list_covers(App& app);
ViewCovers& gallery_covers(App& app);
ViewCovers& carousel_covers(App& app);
ViewCovers& detail_covers(App& app);

// Bytes of pixels held by App.carousel_textures; by every view's cover textures.
uint64_t carousel_texture_bytes(const App& app);
uint64_t cover_texture_bytes(App& app);

// Releases the textures shown least recently while every view's together are over
// COVER_TEXTURE_BUDGET; a texture drawn in its view's latest frame, while that view is still
// drawn, stays.
void trim_cover_textures(App& app);

// For the cover handlers: the ROM's cover changed (none: every ROM's did), so every view and
// the 3D view load it afresh without waiting for an earlier failure's rest.
void forget_view_covers(App& app, std::optional<uint64_t> rom_id);

}  // namespace orvel
