/*
 * Gives the carousel its cover textures while files are read and decoded on other threads. A frame
 * runs in three steps: begin_frame turns finished pictures into textures, texture looks up a cover
 * and notes a missing one, and end_frame hands those notes to the decoder and trims memory. The
 * frame counter ties the steps together, since a cover marked with the current frame is spared by
 * the trimming. Forgetting raises a ticket, by which pictures asked for earlier are recognised and
 * thrown away.
 */
#include "app/views/carousel_covers.h"

#include <algorithm>
#include <limits>

#include "app/views/list_order.h"
#include "core/text.h"
#include "library/paths.h"
#include "ui/repaint.h"

namespace orvel {

// A request carries the ticket count of the moment it was made. If a cover asked for at ticket 4
// is then forgotten, its mark becomes 5 and the picture is refused, while a request made
// afterwards carries 5 and passes.
bool CarouselCovers::current(const CoverDecoder::Request& r) const {
  if (r.ticket < all_forgotten_) return false;
  auto it = forgotten_.find(r.key);
  return it == forgotten_.end() || r.ticket >= it->second;
}

void CarouselCovers::begin_frame(App& app, FrameClock::time_point now) {
  ++frame_;
  for (CoverDecoder::Done& d : decoder_.take(CAROUSEL_UPLOADS_PER_FRAME)) {
    const CoverDecoder::Request& r = d.request;
    if (!current(r)) continue;
    const Rom* rom = view_rom(app, r.key);
    if (!rom || rom->cover != r.file) continue;  // the ROM has another cover by now
    Texture tex;
    if (d.image)
      tex = make_texture(fmt("caro-{}", r.key), d.image->pixels, d.image->width, d.image->height);
    // An empty texture means that either the decoding or the upload failed; both go to the gate,
    // which decides when texture() may ask again.
    if (!tex) {
      gate_.failed(r.key, r.file, now);
      continue;
    }
    gate_.succeeded(r.key);
    app.carousel_textures[r.key] = CachedTexture{r.file, std::move(tex)};
  }
}

const Texture* CarouselCovers::texture(App& app, uint64_t id, FrameClock::time_point now) {
  const Rom* rom = view_rom(app, id);
  auto it = app.carousel_textures.find(id);
  if (!rom || rom->cover.empty()) {
    if (it != app.carousel_textures.end()) app.carousel_textures.erase(it);
    return nullptr;
  }
  shown_[id] = frame_;
  const Texture* held =
      it != app.carousel_textures.end() && it->second.texture ? &it->second.texture : nullptr;
  if (held && it->second.file == rom->cover) return held;
  if (gate_.may_try(id, rom->cover, now)) {
    if (std::optional<std::filesystem::path> path = join_path(app.paths.covers_dir, rom->cover))
      wanted_.push_back(CoverDecoder::Request{id, rom->cover, std::move(*path), ticket_});
    else
      gate_.failed(id, rom->cover, now);  // a stored name that leaves the covers folder
  }
  return held;
}

void CarouselCovers::end_frame(App& app) {
  std::reverse(wanted_.begin(), wanted_.end());
  decoder_.want(std::move(wanted_));
  wanted_.clear();
  // Uploads happen only in begin_frame, so frames must keep coming until the decoder has nothing
  // left to hand over.
  if (decoder_.busy()) request_frame();

  uint64_t held = carousel_texture_bytes(app);
  while (held > CAROUSEL_TEXTURE_BUDGET) {
    auto oldest = app.carousel_textures.end();
    uint64_t oldest_frame = std::numeric_limits<uint64_t>::max();
    for (auto it = app.carousel_textures.begin(); it != app.carousel_textures.end(); ++it) {
      auto s = shown_.find(it->first);
      const uint64_t when = s == shown_.end() ? 0 : s->second;
      // Covers of this frame are skipped because their texture pointers have been handed out and
      // may still be in use. One without a mark counts as frame 0 and so goes early.
      if (when != frame_ && when < oldest_frame) {
        oldest = it;
        oldest_frame = when;
      }
    }
    if (oldest == app.carousel_textures.end()) break;  // all of them are in view
    if (const Texture& t = oldest->second.texture)
      held -= static_cast<uint64_t>(t->width()) * t->height() * 4;
    shown_.erase(oldest->first);
    app.carousel_textures.erase(oldest);
  }
  // Marks of ROMs whose textures went elsewhere (forgotten, reloaded) are dropped now and then.
  if (shown_.size() > 4 * app.carousel_textures.size() + 64)
    std::erase_if(shown_, [&](const auto& e) { return !app.carousel_textures.contains(e.first); });
}

void CarouselCovers::forget(std::optional<uint64_t> rom_id) {
  ++ticket_;
  if (rom_id) {
    forgotten_[*rom_id] = ticket_;
    gate_.succeeded(*rom_id);
    return;
  }
  // This mark outranks the single ROMs' marks, which hold lower tickets, so those can be cleared.
  all_forgotten_ = ticket_;
  forgotten_.clear();
  gate_ = RetryGate{};
  shown_.clear();
}

CarouselCovers& carousel_covers(App& app) {
  FrameCaches& caches = frame_caches(app);
  if (!caches.carousel) caches.carousel = std::make_shared<CarouselCovers>();
  return *caches.carousel;
}

uint64_t carousel_texture_bytes(const App& app) {
  uint64_t bytes = 0;
  for (const auto& [id, cached] : app.carousel_textures)
    if (cached.texture)
      bytes += static_cast<uint64_t>(cached.texture->width()) * cached.texture->height() * 4;
  return bytes;
}

void forget_view_covers(App& app, std::optional<uint64_t> rom_id) {
  if (!app.caches) return;
  if (app.caches->carousel) app.caches->carousel->forget(rom_id);
  if (rom_id)
    app.caches->scene_cover.succeeded(*rom_id);
  else
    app.caches->scene_cover = RetryGate{};
}

}  // namespace orvel
