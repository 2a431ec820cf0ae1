#include "app/handlers/dats.h"

#include "app/handlers/handlers.h"
#include "app/shell/frame_caches.h"
#include "app/views/view_covers.h"
#include "core/dat.h"
#include "core/text.h"
#include "library/store.h"

namespace orvel {

void reload_dat_data(App& app) {
  DatFolder folder = load_dat_folder(app.paths.dats_dir);
  app.dat_collections = std::move(folder.collections);
  app.dat_index = std::move(folder.index);
}

void load_dat_files(App& app, const std::vector<std::filesystem::path>& paths) {
  size_t loaded = 0;
  std::optional<std::string> last_error;
  for (const std::filesystem::path& p : paths) {
    if (auto r = import_dat_file(app.paths.dats_dir, p))
      ++loaded;
    else
      last_error = r.error();
  }
  reload_dat_data(app);
  if (loaded > 0)
    set_status(app,
               fmt(tr("{} DAT-Sammlung(en) geladen – {} Prüfsummen insgesamt.",
                      "{} DAT collection(s) loaded – {} checksums in total."),
                   loaded, app.dat_index.size()),
               false);
  else if (last_error)
    set_status(app, *last_error, true);
}

void reload_library(App& app) {
  app.db = load_database(app.paths).db;

  app.selected.reset();
  app.prev_selected.reset();
  app.notes_buf.clear();
  app.notes_rom.reset();
  app.notes_dirty = false;

  app.detail_cover.reset();
  app.thumb_textures.clear();
  app.gallery_textures.clear();
  app.carousel_textures.clear();
  app.emulator_icons.clear();
  app.scene_cover.reset();
  app.cover_names.reset();
  if (app.caches) {  // ids and cover files now name other records
    app.caches->emulator_icons = RetryGate{};
    app.caches->detail_textures.clear();
  }
  forget_view_covers(app, std::nullopt);

  // Ids now name other records: a reply of a job started for the old library, a picker or an
  // edit form opened on it, or a pending confirmation would act on the wrong record.
  app.cover_search_rx.reset();
  app.cover_search_rom.reset();
  app.cover_names_rx.reset();
  app.cover_names_loading = false;
  app.cover_preview_rx.reset();
  app.cover_browser.reset();
  app.emulator_edit.reset();
  app.confirm_delete.reset();
  app.confirm_delete_rom.reset();
  app.confirm_delete_set.reset();

  reload_dat_data(app);
  if (!app.db.roms.empty()) app.system = app.db.roms.front().system;
}

void forget_cover_textures(App& app, uint64_t rom_id) {
  if (app.detail_cover && app.detail_cover->rom_id == rom_id) app.detail_cover.reset();
  app.thumb_textures.erase(rom_id);
  app.gallery_textures.erase(rom_id);
  app.carousel_textures.erase(rom_id);
  if (app.scene_cover && app.scene_cover->rom_id == rom_id) app.scene_cover.reset();
  // The new file often has the name of a broken one (covers are named by the ROM id): it is
  // loaded now, not after that one's rest, for which an idle window would draw no frame.
  if (app.caches) app.caches->detail_textures.erase(rom_id);
  forget_view_covers(app, rom_id);
}

void handle(App& app, const Action::LoadDatFiles& a, DispatchContext& ctx) {
  std::vector<std::filesystem::path> chosen = choose_paths(ctx, dialog_of(a));
  if (chosen.empty()) return;
  load_dat_files(app, chosen);
}

void handle(App& app, const Action::RemoveDatCollection& a, DispatchContext&) {
  if (auto r = remove_dat_file(app.paths.dats_dir, a.file); !r) {
    set_status(app, r.error(), true);
    return;
  }
  reload_dat_data(app);
  set_status(app, tr("DAT-Sammlung entfernt.", "DAT collection removed."), false);
}

}  // namespace orvel
