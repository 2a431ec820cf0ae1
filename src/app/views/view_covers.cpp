/*
 * Turns cover files into textures in a per-frame cycle: begin_frame uploads what the decoder
 * finished, texture looks up each drawn cover and queues the lacking ones in wanted_, and
 * end_frame hands that queue over and trims. The order matters, because begin_frame sets the tick
 * that texture stamps into shown_ and that trimming compares. The ViewCovers objects live in
 * FrameCaches, while the textures sit in maps reached through the function pointer in CoverView.
 * Tickets separate pictures requested before a forget from those requested after it.
 */
#include "app/views/view_covers.h"

#include <algorithm>
#include <memory>

#include "app/views/list_order.h"
#include "core/text.h"
#include "library/paths.h"
#include "ui/repaint.h"

namespace orvel {
namespace {

// A view whose latest frame is fewer ticks back than there are views is still being drawn.
constexpr uint64_t VIEW_COUNT = 4;

std::map<uint64_t, CachedTexture>& list_map(App& app) { return app.thumb_textures; }
std::map<uint64_t, CachedTexture>& gallery_map(App& app) { return app.gallery_textures; }
std::map<uint64_t, CachedTexture>& carousel_map(App& app) { return app.carousel_textures; }
std::map<uint64_t, CachedTexture>& detail_map(App& app) {
  return frame_caches(app).detail_textures;
}

constexpr CoverView LIST_VIEW{"thumb", LIST_COVER_SIDE, true, 1, 4, list_map};
constexpr CoverView GALLERY_VIEW{"gal", GALLERY_COVER_SIDE, true, 2, 3, gallery_map};
constexpr CoverView CAROUSEL_VIEW{"caro", CAROUSEL_COVER_SIDE, true, CAROUSEL_DECODE_THREADS,
                                  CAROUSEL_UPLOADS_PER_FRAME, carousel_map};
constexpr CoverView DETAIL_VIEW{"cover", DETAIL_COVER_SIDE, false, 1, 1, detail_map};

// The pointer to member picks the FrameCaches slot, so one function serves all four views. `view`
// matters only on the first call; later calls return the object already in the slot.
ViewCovers& covers_of(App& app, std::shared_ptr<ViewCovers> FrameCaches::*slot,
                      const CoverView& view) {
  FrameCaches& caches = frame_caches(app);
  if (!(caches.*slot)) caches.*slot = std::make_shared<ViewCovers>(view);
  return *(caches.*slot);
}

// Four bytes per pixel, so 640 x 640 counts as 1,638,400. The cast comes first so that the product
// is computed in 64 bits.
uint64_t bytes_of(const Texture& t) {
  return t ? static_cast<uint64_t>(t->width()) * t->height() * 4 : 0;
}

uint64_t map_bytes(const std::map<uint64_t, CachedTexture>& textures) {
  uint64_t bytes = 0;
  for (const auto& [id, cached] : textures) bytes += bytes_of(cached.texture);
  return bytes;
}

// The views made so far.
std::vector<ViewCovers*> made_views(FrameCaches& caches) {
  std::vector<ViewCovers*> out;
  // A view not used yet has an empty slot and is skipped, so asking for totals creates no
  // ViewCovers.
  for (auto slot : {&FrameCaches::list_covers, &FrameCaches::gallery_covers,
                    &FrameCaches::carousel, &FrameCaches::detail_covers})
    if (caches.*slot) out.push_back((caches.*slot).get());
  return out;
}

}  // namespace

// Example: forget(7) raises ticket_ from 0 to 1 and stores 1 for ROM 7. A picture of 7 requested
// with ticket 0 is then refused, one requested afterwards with ticket 1 passes, and ROM 8 is
// unaffected.
bool ViewCovers::current(const CoverDecoder::Request& r) const {
  if (r.ticket < all_forgotten_) return false;
  auto it = forgotten_.find(r.key);
  return it == forgotten_.end() || r.ticket >= it->second;
}

void ViewCovers::begin_frame(App& app, FrameClock::time_point now) {
  // The counter is shared by all views, which makes their shown_ marks comparable when trimming.
  tick_ = ++frame_caches(app).cover_tick;
  std::map<uint64_t, CachedTexture>& textures = view_.textures(app);
  for (CoverDecoder::Done& d : decoder_.take(view_.uploads_per_frame)) {
    const CoverDecoder::Request& r = d.request;
    if (!current(r)) continue;
    const Rom* rom = view_rom(app, r.key);
    if (!rom || rom->cover != r.file) continue;  // the ROM has another cover by now
    Texture tex;
    if (d.image)
      tex = make_texture(fmt("{}-{}", view_.prefix, r.key), d.image->pixels, d.image->width,
                         d.image->height);
    // Reached both when decoding gave no image and when no texture could be made. An older texture
    // stays in the map and goes on standing in.
    if (!tex) {
      gate_.failed(r.key, r.file, now);
      continue;
    }
    gate_.succeeded(r.key);
    textures[r.key] = CachedTexture{r.file, std::move(tex)};
  }
}

const Texture* ViewCovers::texture(App& app, const Rom& rom, FrameClock::time_point now) {
  std::map<uint64_t, CachedTexture>& textures = view_.textures(app);
  auto it = textures.find(rom.id);
  if (rom.cover.empty()) {
    if (it != textures.end()) textures.erase(it);
    return nullptr;
  }
  shown_[rom.id] = tick_;
  const Texture* held = it != textures.end() && it->second.texture ? &it->second.texture : nullptr;
  // Only the stored name is compared. After a file is rewritten under its old name, the entry has
  // to leave the map before a new decode is requested.
  if (held && it->second.file == rom.cover) return held;
  if (gate_.may_try(rom.id, rom.cover, now)) {
    if (std::optional<std::filesystem::path> path = join_path(app.paths.covers_dir, rom.cover))
      wanted_.push_back(CoverDecoder::Request{rom.id, rom.cover, std::move(*path), ticket_});
    else
      gate_.failed(rom.id, rom.cover, now);  // a stored name that leaves the covers folder
  }
  return held;
}

const Texture* ViewCovers::texture(App& app, uint64_t id, FrameClock::time_point now) {
  if (const Rom* rom = view_rom(app, id)) return texture(app, *rom, now);
  view_.textures(app).erase(id);
  return nullptr;
}

void ViewCovers::end_frame(App& app) {
  // Asked for in drawing order; the ones drawn last (nearest the carousel's centre, which is
  // drawn over the others) come first.
  std::reverse(wanted_.begin(), wanted_.end());
  decoder_.want(std::move(wanted_));
  // A moved-from vector has an unspecified content; clearing it makes the next frame start from an
  // empty list.
  wanted_.clear();
  // Only finished pictures call for another frame: a frame asked for while one is still being
  // decoded would try again every cover whose rest is over, and covers that keep failing would
  // keep the window drawing.
  if (decoder_.has_results()) request_frame();
  trim_cover_textures(app);
  // Marks of ROMs whose textures went elsewhere (forgotten, reloaded) are dropped now and then.
  const std::map<uint64_t, CachedTexture>& textures = view_.textures(app);
  // With 100 textures the sweep starts above 656 marks. A mark lost for a cover still being
  // decoded is written again the next time it is drawn.
  if (shown_.size() > 4 * textures.size() + 256)
    std::erase_if(shown_, [&](const auto& e) { return !textures.contains(e.first); });
}

void ViewCovers::forget(std::optional<uint64_t> rom_id) {
  // Raised before it is stored, so requests made from here on carry a ticket that current()
  // accepts.
  ++ticket_;
  if (rom_id) {
    forgotten_[*rom_id] = ticket_;
    gate_.succeeded(*rom_id);
    return;
  }
  all_forgotten_ = ticket_;
  // The single marks are all older than all_forgotten_, which now covers them.
  forgotten_.clear();
  gate_ = RetryGate{};
  shown_.clear();
}

ViewCovers& list_covers(App& app) { return covers_of(app, &FrameCaches::list_covers, LIST_VIEW); }
ViewCovers& gallery_covers(App& app) {
  return covers_of(app, &FrameCaches::gallery_covers, GALLERY_VIEW);
}
ViewCovers& carousel_covers(App& app) {
  return covers_of(app, &FrameCaches::carousel, CAROUSEL_VIEW);
}
ViewCovers& detail_covers(App& app) {
  return covers_of(app, &FrameCaches::detail_covers, DETAIL_VIEW);
}

uint64_t carousel_texture_bytes(const App& app) { return map_bytes(app.carousel_textures); }

uint64_t cover_texture_bytes(App& app) {
  uint64_t bytes = 0;
  for (ViewCovers* v : made_views(frame_caches(app))) bytes += map_bytes(v->textures(app));
  return bytes;
}

void trim_cover_textures(App& app) {
  FrameCaches& caches = frame_caches(app);
  const std::vector<ViewCovers*> views = made_views(caches);
  uint64_t held = 0;
  for (ViewCovers* v : views) held += map_bytes(v->textures(app));
  if (held <= COVER_TEXTURE_BUDGET) return;
  struct Candidate {
    uint64_t shown;
    ViewCovers* view;
    uint64_t id;
  };
  std::vector<Candidate> candidates;
  for (ViewCovers* v : views) {
    // With cover_tick at 10, a view last drawn at tick 8 is 2 back and still drawn; one at tick 6
    // is 4 back, so even its last shown covers may go.
    const bool drawn = caches.cover_tick - v->tick_ < VIEW_COUNT;
    for (const auto& [id, cached] : v->textures(app)) {
      auto s = v->shown_.find(id);
      // A texture without a mark counts as oldest and is released first.
      const uint64_t when = s == v->shown_.end() ? 0 : s->second;
      if (drawn && when == v->tick_) continue;  // in view
      candidates.push_back({when, v, id});
    }
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.shown < b.shown; });
  for (const Candidate& c : candidates) {
    // If everything left is in view, the loop runs out of candidates and the total may stay over
    // the budget.
    if (held <= COVER_TEXTURE_BUDGET) break;
    std::map<uint64_t, CachedTexture>& textures = c.view->textures(app);
    auto it = textures.find(c.id);
    // The size is read from the texture, so it is subtracted before the entry is erased.
    held -= bytes_of(it->second.texture);
    textures.erase(it);
    c.view->shown_.erase(c.id);
  }
}

void forget_view_covers(App& app, std::optional<uint64_t> rom_id) {
  // Without caches no view has been made, so there is nothing to forget and none are created for
  // it.
  if (!app.caches) return;
  for (ViewCovers* v : made_views(*app.caches)) v->forget(rom_id);
  ++app.caches->scene_ticket;
  if (rom_id)
    app.caches->scene_cover.succeeded(*rom_id);
  else
    app.caches->scene_cover = RetryGate{};
}

}  // namespace orvel
