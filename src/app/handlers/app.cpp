// Handlers that change only the App or edit one ROM record in place.
#include <imgui.h>

#include "app/handlers/handlers.h"
#include "core/text.h"
#include "library/store.h"
#include "ui/style.h"

namespace orvel {

void handle(App& app, const Action::SelectRom& a, DispatchContext&) {
  // An unsaved in-place edit is stored before the selection moves on.
  if (app.db_dirty) {
    save_direct_edit(app);
    app.db_dirty = false;
  }
  // Not looked up: every reader copes with an id that names nothing.
  app.selected = a.rom_id;
  // A half-typed tag must not end up on the next ROM.
  app.new_tag.clear();
}

void handle(App& app, const Action::OpenDataFolder&, DispatchContext& ctx) {
  if (auto r = ctx.platform.open_with_default(opener_target(app.paths.data_dir)); !r)
    report_error(app,
                 fmt(tr("Ordner konnte nicht geöffnet werden: {}", "Could not open the folder: {}"),
                     r.error()));
}

void handle(App& app, const Action::ToggleGroup& a, DispatchContext&) {
  // erase returns the number of removed names, so 0 means the group was not in the set and is
  // inserted instead.
  if (!app.toggled_groups.erase(a.name)) app.toggled_groups.insert(a.name);
}

void handle(App& app, const Action::ClearCategory& a, DispatchContext&) {
  // An empty group stands for the automatic category. An unknown id changes no record, yet the
  // save still runs.
  if (Rom* rom = find_rom(app.db, a.rom_id)) rom->group.clear();
  save_direct_edit(app);
}

void handle(App& app, const Action::SaveNotes& a, DispatchContext&) {
  if (Rom* rom = find_rom(app.db, a.rom_id)) rom->notes = a.notes;
  // Cleared even when the ROM is gone, since its notes could not be stored later either.
  app.notes_dirty = false;
  save_direct_edit(app);
}

void handle(App& app, const Action::RenameRom& a, DispatchContext&) {
  if (Rom* rom = find_rom(app.db, a.rom_id)) rom->name = a.name;
  save_direct_edit(app);
}

void handle(App& app, const Action::ToggleFavorite& a, DispatchContext&) {
  if (Rom* rom = find_rom(app.db, a.rom_id)) rom->favorite = !rom->favorite;
  save_direct_edit(app);
}

void handle(App& app, const Action::ToggleFavoritesOnly&, DispatchContext&) {
  app.favorites_only = !app.favorites_only;
}

void handle(App& app, const Action::ToggleTagFilter& a, DispatchContext&) {
  // Matching ignores case: with "RPG" active, toggling "rpg" removes it instead of adding a second
  // filter.
  if (auto i = position_ignore_case(app.tag_filters, a.tag))
    remove_at(app.tag_filters, *i);
  else
    app.tag_filters.push_back(a.tag);
}

void handle(App& app, const Action::SelectSystem& a, DispatchContext&) {
  // Choosing the current system again must not cost the user the selection and the tag filters.
  if (a.system == app.system) return;
  app.system = a.system;
  app.selected.reset();
  app.tag_filters.clear();
}

void handle(App& app, const Action::ToggleTheme&, DispatchContext&) {
  dark_theme = !dark_theme;
  set_theme(app.db.settings, dark_theme);
  // Otherwise follow_system_theme would put the desktop's preference back on the next frame that
  // reports one.
  app.follow_system_theme = false;
  // Without a toolkit context (tests of the dispatcher) there is no style to apply.
  if (ImGui::GetCurrentContext()) apply_theme();
  save_direct_edit(app);
}

void handle(App& app, const Action::OpenDatWindow&, DispatchContext&) { app.show_dat = true; }

}  // namespace orvel
