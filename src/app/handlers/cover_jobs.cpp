/*
 * Runs the cover picker's slow work on background threads and brings the results back into the
 * App. Each spawn function copies what its job needs, stores the receiving end of a new channel in
 * the App and gives the sending end to the job, which never touches the App itself.
 * receive_cover_messages polls those receivers without waiting and applies what has arrived. A set
 * receiver stands for a job whose reply is still wanted, so replacing or resetting it discards a
 * late reply. If a thread cannot be started, the spawn function takes back the state that marks
 * the job as running.
 */
#include "app/handlers/cover_jobs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <utility>

#include "app/handlers/dats.h"
#include "core/text.h"
#include "core/unicode.h"
#include "covers/index_cache.h"
#include "library/roms.h"
#include "ui/images.h"
#include "ui/repaint.h"
#include "ui/scale.h"

namespace orvel {

namespace {

// The preview column shows a cover within 260 points; its picture is never larger than this.
constexpr float PREVIEW_POINTS = 260;
// In pixels, unlike PREVIEW_POINTS; it takes effect once ui_scale() exceeds about 3.94, where 260
// points pass 1024 pixels.
constexpr uint32_t PREVIEW_COVER_SIDE = 1024;

// Starts a job's thread, counted until its body returns; the system's text when no thread can
// be made.
template <class F>
Result<void> start_job(F&& body) {
  // A thread that cannot be made is reported by an exception; turning it into a Result lets each
  // caller undo its own bookkeeping.
  try {
    start_cover_job(std::forward<F>(body));
  } catch (const std::system_error& e) {
    return fail(fmt(tr("Hintergrundaufgabe konnte nicht gestartet werden: {}",
                       "Could not start the background task: {}"),
                    e.what()));
  }
  return {};
}

// The system of the picker's ROM, else the current system tab.
System picker_system(const App& app) {
  // The ROM can be gone from the library while its picker is open, hence the lookup on each call
  // instead of a stored system.
  if (app.cover_browser)
    if (const Rom* rom = find_rom(app.db, app.cover_browser->rom_id)) return rom->system;
  return app.system;
}

}  // namespace

RepaintRequest window_repaint_request() {
  return [] { request_frame_from_any_thread(); };
}

void spawn_cover_search_worker(App& app, uint64_t rom_id, RepaintRequest repaint) {
  const Rom* rom = find_rom(app.db, rom_id);
  if (!rom) return;
  // The job gets copies, since `rom` points into the library, which may change while the search
  // runs. A blank name is replaced by the internal title.
  std::string name = is_blank(rom->name) ? rom->internal_title : rom->name;
  std::string region = rom->region;
  System system = rom->system;
  auto [tx, rx] = make_channel<AutoCoverMessage>();
  // The search this one replaces (its reply would be dropped) ends instead of running on.
  if (app.cover_search_cancel) app.cover_search_cancel->store(true);
  // Each search gets its own flag. Setting the old one back to false could revive the search that
  // was just cancelled, which still shares it.
  app.cover_search_cancel = std::make_shared<std::atomic<bool>>(false);
  app.cover_search_rx = std::move(rx);
  app.cover_search_rom = rom_id;
  set_status(app, tr("Cover wird gesucht …", "Searching for a cover …"), false);
  auto started = start_job([tx = std::move(tx), name = std::move(name), region = std::move(region),
                            rom_id, system, repaint = std::move(repaint),
                            cancel = CancelFlag(app.cover_search_cancel)]() mutable {
    auto_cover_search_worker(std::move(tx), std::move(name), std::move(region), rom_id, system,
                             std::move(repaint), std::move(cancel));
  });
  // cover_search_rom must be cleared too, or cover_jobs_busy would keep reporting a search that
  // does not exist.
  if (!started) {
    app.cover_search_rx.reset();
    app.cover_search_rom.reset();
    set_status(app, started.error(), true);
  }
}

// Opens a fresh picker for the ROM and fills the name list from the cache on disk, without
// starting a job. For an unknown id the picker still opens, with an empty search text and the SNES
// list.
void load_index_cache(App& app, uint64_t rom_id) {
  const Rom* rom = find_rom(app.db, rom_id);
  System system = rom ? rom->system : System::Snes;
  app.cover_browser.reset();
  app.cover_browser = CoverBrowser{
      .rom_id = rom_id, .kind = CoverKind::Boxart, .search = rom ? rom->name : std::string()};
  set_cover_names(app, read_index_cache_names(app.paths.data_dir, system));
}

void spawn_cover_names_worker(App& app, RepaintRequest repaint) {
  // One list is loaded at a time; a further request is ignored, even if the picker has since moved
  // to another system.
  if (app.cover_names_loading) return;
  app.cover_names_loading = true;
  set_status(app, tr("Datenbank-Liste wird geladen …", "Loading the database list …"), false);
  // Fixed when the job starts; the reply names its system, and receive_names compares it with the
  // picker's system at that time.
  System system = picker_system(app);
  auto [tx, rx] = make_channel<CoverNamesMessage>();
  app.cover_names_rx = std::move(rx);
  auto started = start_job([tx = std::move(tx), system, repaint = std::move(repaint)]() mutable {
    load_cover_names_worker(std::move(tx), system, std::move(repaint));
  });
  // A loading flag left set would make every later call return at the first line.
  if (!started) {
    app.cover_names_rx.reset();
    app.cover_names_loading = false;
    set_status(app, started.error(), true);
  }
}

// Does nothing without an open picker. A newer choice replaces the receiver, so only the latest
// download can deliver its result.
void spawn_preview_worker(App& app, std::string name, RepaintRequest repaint) {
  if (!app.cover_browser) return;
  System system = picker_system(app);
  CoverBrowser& picker = *app.cover_browser;
  // The previous result is cleared together with the new selection. Otherwise apply_chosen_cover
  // could set the earlier entry's picture while the new one is still loading.
  picker.selected = name;
  picker.preview.reset();
  picker.preview_error.reset();
  picker.downloaded.reset();
  picker.pending = name;
  CoverKind kind = picker.kind;
  auto [tx, rx] = make_channel<CoverPreviewMessage>();
  app.cover_preview_rx = std::move(rx);
  // Decoded on the job's thread at the size the preview column shows it.
  const auto side = static_cast<uint32_t>(
      std::min(static_cast<float>(PREVIEW_COVER_SIDE), std::ceil(PREVIEW_POINTS * ui_scale())));
  PictureDecoder decode = [side](std::span<const uint8_t> bytes) {
    return decode_fitted_image(bytes, side, false);
  };
  auto started = start_job([tx = std::move(tx), name = std::move(name), kind, system,
                            repaint = std::move(repaint), decode = std::move(decode)]() mutable {
    download_cover_worker(std::move(tx), std::move(name), kind, system, std::move(repaint),
                          std::move(decode));
  });
  // The entry stays selected with its error shown, but `pending` is cleared so that the picker no
  // longer counts as busy.
  if (!started) {
    app.cover_preview_rx.reset();
    app.cover_browser->pending.reset();
    app.cover_browser->preview_error = started.error();
    set_status(app, started.error(), true);
  }
}

void apply_chosen_cover(App& app) {
  if (!app.cover_browser) return;
  if (!app.cover_browser->downloaded) {
    set_status(app,
               tr("Bitte links zuerst einen Eintrag auswählen.",
                  "Please pick an entry on the left first."),
               true);
    return;
  }
  uint64_t rom_id = app.cover_browser->rom_id;
  const DownloadedCover& cover = *app.cover_browser->downloaded;
  // On failure the picker stays open with its download, so the user can try again.
  if (auto r = set_cover_from_bytes(app.db, app.paths, rom_id, cover.bytes, "png"); !r) {
    set_status(app, r.error(), true);
    return;
  }
  // Copied because `cover` refers into the picker, which is destroyed before the status text is
  // built.
  std::string name = cover.name;
  forget_cover_textures(app, rom_id);
  app.cover_browser.reset();
  set_status(app, fmt(tr("Cover gesetzt: {}", "Cover set: {}"), name), false);
}

void set_cover_names(App& app, std::optional<std::vector<std::string>> names) {
  app.cover_names = std::move(names);
  // Raised on every call, even for an equal or absent list, so a change of the number is enough to
  // tell that derived data is out of date.
  ++app.cover_names_version;
}

uint64_t unix_seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before 1970 gives a negative count, which would turn into a huge number when cast;
  // it becomes 0 instead.
  return s > 0 ? static_cast<uint64_t>(s) : 0;
}

bool cover_jobs_busy(const App& app) {
  return app.cover_search_rom || app.cover_names_loading ||
         (app.cover_browser && app.cover_browser->pending);
}

namespace {

void receive_search(App& app) {
  if (!app.cover_search_rx) return;
  std::optional<AutoCoverMessage> m = app.cover_search_rx->try_receive();
  if (!m) return;
  // Both are cleared before the result is looked at, so a failed search also ends the busy state.
  app.cover_search_rx.reset();
  app.cover_search_rom.reset();
  if (!m->result) {
    set_status(app, m->result.error(), true);
    return;
  }
  // The ROM id comes from the reply, so the cover goes to the ROM the search was started for,
  // whatever is selected now.
  if (auto r = set_cover_from_bytes(app.db, app.paths, m->rom_id, *m->result, "png"); !r) {
    set_status(app, r.error(), true);
    return;
  }
  forget_cover_textures(app, m->rom_id);
  set_status(app, fmt(tr("Cover geladen: {}", "Cover loaded: {}"), m->name), false);
}

void receive_names(App& app, uint64_t now_unix) {
  if (!app.cover_names_rx) return;
  std::optional<CoverNamesMessage> m = app.cover_names_rx->try_receive();
  if (!m) return;
  app.cover_names_rx.reset();
  app.cover_names_loading = false;
  if (!m->result) {
    set_status(app, m->result.error(), true);
    return;
  }
  std::vector<std::string>& names = *m->result;
  // Counted before the names are moved into the cache below, since the status text needs the
  // number afterwards.
  const size_t count = names.size();
  IndexCache cache{now_unix, std::move(names)};
  (void)write_index_cache(app.paths.data_dir, m->system, cache);  // the list is used all the same
  // The list is shown only if the picker is open on the same system; otherwise it is just written
  // to the cache, where load_index_cache reads it later. The names are moved out only after the
  // cache has been written.
  if (app.cover_browser && picker_system(app) == m->system)
    set_cover_names(app, std::move(cache.names));
  set_status(app, fmt(tr("Datenbank geladen: {} Einträge.", "Database loaded: {} entries."), count),
             false);
}

void receive_preview(App& app) {
  if (!app.cover_preview_rx) return;
  std::optional<CoverPreviewMessage> m = app.cover_preview_rx->try_receive();
  if (!m) return;
  app.cover_preview_rx.reset();
  if (!app.cover_browser || !app.cover_browser->selected || *app.cover_browser->selected != m->name)
    return;  // the user has moved on
  CoverBrowser& picker = *app.cover_browser;
  picker.pending.reset();
  if (!m->result) {
    picker.preview_error = m->result.error();
    set_status(app, m->result.error(), true);
    return;
  }
  Texture texture;
  if (const std::optional<Image>& image = m->picture)
    texture = make_texture("preview-" + m->name, image->pixels, image->width, image->height);
  // Reached with no picture in the reply as well as with a texture that could not be made.
  // `downloaded` stays empty, so this entry cannot be applied as a cover.
  if (!texture) {
    picker.preview_error =
        tr("Vorschaubild konnte nicht gelesen werden.", "Could not read the preview image.");
    set_status(app, *picker.preview_error, true);
    return;
  }
  // The name is copied into the preview first and moved into `downloaded` second; the reverse
  // order would leave the preview with a moved-from name.
  picker.preview = CoverPreview{m->name, std::move(texture)};
  picker.downloaded = DownloadedCover{std::move(m->name), std::move(*m->result)};
}

}  // namespace

// Takes at most one message per channel and returns at once when none is there. It writes the App
// and makes textures, so it belongs on the thread that draws.
void receive_cover_messages(App& app, uint64_t now_unix) {
  receive_search(app);
  receive_names(app, now_unix);
  receive_preview(app);
}

}  // namespace orvel
