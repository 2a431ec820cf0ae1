// Cover requests of the detail panel and the cover picker.
#include "app/handlers/cover_jobs.h"
#include "app/handlers/dats.h"
#include "app/handlers/dispatch.h"
#include "app/handlers/library_handlers.h"
#include "core/text.h"
#include "covers/repositories.h"
#include "library/roms.h"

namespace orvel {

void handle(App& app, const Action::AutoFindCover& a, DispatchContext&) {
  // The repaint request wakes an idle window, which otherwise might draw no frame to poll the
  // reply.
  spawn_cover_search_worker(app, a.rom_id, window_repaint_request());
}

void handle(App& app, const Action::OpenCoverWebsite& a, DispatchContext& ctx) {
  const Rom* rom = find_rom(app.db, a.rom_id);
  // An unknown id is no error: the SNES site opens and the name stays empty.
  std::string name = rom ? rom->name : std::string();
  System system = rom ? rom->system : System::Snes;
  // An empty name leaves the user's clipboard content alone. The copy comes before the browser, so
  // the name is available even when opening fails.
  if (!name.empty()) ctx.platform.set_clipboard(name);
  if (auto r = ctx.platform.open_with_default(cover_site_url(system)); !r) {
    set_status(app,
               fmt(tr("Browser konnte nicht geöffnet werden: {}", "Could not open the browser: {}"),
                   r.error()),
               true);
    return;
  }
  set_status(app,
             fmt(tr("Cover-Datenbank geöffnet. Der Name „{}“ liegt in der Zwischenablage – dort "
                    "einfügen, den genauen Dateinamen kopieren und in Orvel bei „Aus Datenbank "
                    "wählen“ suchen.",
                    "Cover database opened. The name “{}” is on the clipboard – paste it there, "
                    "copy the exact file name and search for it in Orvel under “Choose from "
                    "database”."),
                 name),
             false);
}

void handle(App& app, const Action::SetCoverFromFile& a, DispatchContext& ctx) {
  auto file = choose_path(ctx, dialog_of(a));
  // No file was chosen, so cover and status stay as they were.
  if (!file) return;
  if (auto r = set_cover_from_file(app.db, app.paths, a.rom_id, *file); !r) {
    set_status(app, r.error(), true);
    return;
  }
  // Textures are cached by ROM id, so without this the old cover would stay on screen.
  forget_cover_textures(app, a.rom_id);
  set_status(app, tr("Cover gesetzt.", "Cover set."), false);
}

void handle(App& app, const Action::OpenCoverBrowser& a, DispatchContext&) {
  // Reads only the cached list; downloading one needs LoadCoverNames.
  load_index_cache(app, a.rom_id);
}

void handle(App& app, const Action::CloseCoverBrowser&, DispatchContext&) {
  // Preview and downloaded bytes go with the picker. A download still running is not stopped;
  // receive_preview discards its reply.
  app.cover_browser.reset();
}

void handle(App& app, const Action::LoadCoverNames&, DispatchContext&) {
  spawn_cover_names_worker(app, window_repaint_request());
}

void handle(App& app, const Action::PreviewCover& a, DispatchContext&) {
  spawn_preview_worker(app, a.name, window_repaint_request());
}

void handle(App& app, const Action::ApplyCoverPreview&, DispatchContext&) {
  // The picker closes only on success; after an error it stays open for another choice.
  apply_chosen_cover(app);
}

}  // namespace orvel
