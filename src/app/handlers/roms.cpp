// Handlers of ROM entries: linking files and folders, relinking, copying a linked file in,
// deleting, the category and the tags.
#include "library/roms.h"

#include "app/handlers/handlers.h"
#include "app/handlers/progress.h"
#include "core/text.h"
#include "core/unicode.h"
#include "library/tags.h"

namespace orvel {

// A failed deletion returns early and leaves the selection alone. After a success the selection is
// dropped only if it was this ROM, so no id of a deleted ROM stays selected.
void handle(App& app, const Action::DeleteRom& a, DispatchContext&) {
  if (auto r = delete_rom(app.db, app.paths, a.rom_id); !r) return report_error(app, r.error());
  if (app.selected == a.rom_id) app.selected.reset();
  report(app, tr("ROM gelöscht.", "ROM deleted."));
}

void handle(App& app, const Action::SetCategory& a, DispatchContext&) {
  // An unknown id changes nothing, but the save below still runs. An empty group stands for the
  // automatic category, so a name of blanks only resets the ROM to it.
  if (Rom* rom = find_rom(app.db, a.rom_id)) {
    const std::string_view name = trim_white_space(a.name);
    // The ROM's own cleaned title is its automatic category; storing it would only freeze it.
    if (name.empty() || equals_ignore_ascii_case(name, clean_title(rom->name)))
      rom->group.clear();
    else
      rom->group = std::string(name);
  }
  save_direct_edit(app);
}

void handle(App& app, const Action::AddTag& a, DispatchContext&) {
  (void)add_tag(app.db, app.paths.db_json, a.rom_id, a.tag);
  app.new_tag.clear();
}

void handle(App& app, const Action::RemoveTag& a, DispatchContext&) {
  (void)remove_tag(app.db, app.paths.db_json, a.rom_id, a.tag);
  // A filter on a tag that no ROM of the system carries any more would hide everything.
  if (!contains_ignore_case(tags_of_system(app.db.roms, app.system), a.tag))
    remove_name_ignore_case(app.tag_filters, a.tag);
}

void handle(App& app, const Action::LinkRoms& a, DispatchContext& ctx) {
  std::vector<std::filesystem::path> chosen = choose_paths(ctx, dialog_of(a));
  if (chosen.empty()) return;
  std::optional<uint64_t> last;
  BusyWork busy;
  // Counts every path, failed ones too, so the progress stays in step with the list: the third of
  // five files is item 3 of 5 even if the second could not be linked.
  uint64_t number = 0;
  run_file_batch(
      app, chosen,
      [&](const std::filesystem::path& p) -> Result<void> {
        auto id = link_rom_file(app.db, app.paths.db_json, app.system, p,
                                busy.item(++number, chosen.size()));
        if (!id) return fail(id.error());
        // Set only on success, so after the batch it holds the last file that was linked, not the
        // last one chosen.
        last = *id;
        return {};
      },
      [](size_t n) { return fmt(tr("{} ROM(s) verknüpft.", "{} ROM(s) linked."), n); });
  // When no file could be linked, the system and the selection stay as they were.
  if (!last) return;
  // The view follows the ROM's own system, which may differ from the one that was chosen when
  // linking began; otherwise the selected ROM could belong to a system that is not shown.
  if (const Rom* rom = find_rom(app.db, *last)) app.system = rom->system;
  app.selected = last;
}

void handle(App& app, const Action::LinkFolder& a, DispatchContext& ctx) {
  std::optional<std::filesystem::path> folder = choose_path(ctx, dialog_of(a));
  if (!folder) return;
  BusyWork busy;
  // Files that could not be linked are only counted, not named, and unlike LinkRoms this leaves
  // the selection and the system unchanged.
  LinkCounts counts =
      link_rom_folder(app.db, app.paths.db_json, app.system, *folder, busy.progress());
  report(app, fmt(tr("{} ROM(s) verknüpft, {} übersprungen.", "{} ROM(s) linked, {} skipped."),
                  counts.linked, counts.failed));
}

void handle(App& app, const Action::CopyLinkedRomIntoDatabase& a, DispatchContext&) {
  BusyWork busy;
  // The BusyWork must outlive this call, because its progress callback points back into it.
  report_result(app, copy_linked_rom_into_database(app.db, app.paths, a.rom_id, busy.progress()),
                tr("ROM in die Datenbank kopiert.", "ROM copied into the database."));
}

void handle(App& app, const Action::RelinkRom& a, DispatchContext& ctx) {
  std::optional<std::filesystem::path> file = choose_path(ctx, dialog_of(a));
  if (!file) return;
  report_result(app, set_rom_link(app.db, app.paths.db_json, a.rom_id, *file),
                tr("Verknüpfung neu zugewiesen.", "Link reassigned."));
}

}  // namespace orvel
