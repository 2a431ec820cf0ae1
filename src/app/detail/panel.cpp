/*
 * Draws the panel of one ROM from top to bottom in immediate mode, reading the frame's `rom` and
 * writing either to buffers and flags of the App or to `actions`. A click that opens or closes an
 * editor changes a flag that was already tested for this frame, so the other face appears on the
 * next one. The ROM's id stays on the id stack around all sections, and a section's PushID has to
 * be matched by a PopID before the next section starts.
 */
#include "app/detail/panel.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "app/detail/attachments.h"
#include "app/detail/cover.h"
#include "app/detail/emulators.h"
#include "app/detail/hacks.h"
#include "app/detail/model.h"
#include "app/detail/saves.h"
#include "app/detail/title.h"
#include "core/dat.h"
#include "core/text.h"
#include "core/unicode.h"
#include "library/tags.h"
#include "ui/glyphs.h"
#include "ui/layout.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

// The category row, or the editor box while it is open; the category list is built from the
// whole library, and only while the editor is open.
void category_section(App& app, const Rom& rom, ActionList& actions) {
  // The flag goes to category_row by reference and its edit button sets it, so the box below is
  // reached one frame later, with `category_buf` already filled.
  if (!app.editing_category) {
    // A group of nothing but white space counts as automatic.
    category_row(group_key(rom), trim_white_space(rom.group).empty(), app.editing_category,
                 app.category_buf);
    return;
  }
  const std::vector<std::string> categories = collect_categories(app.db);
  BoxStyle style = panel_box_style();
  style.full_width = false;
  begin_box(style);
  // List and name field work on the one `category_buf`: a picked entry appears in the field below
  // for further editing, and typed text appears on the face of the list.
  category_combo(app.category_buf, categories);
  add_space(4);
  category_name_field(app.category_buf);
  add_space(8);
  category_editor(actions, rom, app.editing_category, app.category_buf, clean_title(rom.name));
  end_box();
}

}  // namespace

void notes_field(std::string& notes_buf, bool& notes_dirty, ActionList& actions, const Rom& rom) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float line = ImGui::GetTextLineHeight();
  // The field grows with the text and is at least 4 lines high. Five lines hold 4 newlines, giving
  // 4 + 1 = 5; an empty buffer gives 0 + 1 = 1, raised to 4.
  const size_t lines = std::max<size_t>(
      4, static_cast<size_t>(std::count(notes_buf.begin(), notes_buf.end(), '\n')) + 1);
  const ImVec2 size(ImGui::GetContentRegionAvail().x,
                    line * static_cast<float>(lines) + style.FramePadding.y * 2);
  // Taken before the field is drawn, because the field moves the cursor and the placeholder is
  // placed from here.
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  if (edit_text("##notes", notes_buf,
                [&] { return ImGui::InputTextMultiline("##notes", &notes_buf, size); }))
    notes_dirty = true;
  // Has to be asked right after the field, since ImGui answers for the last item submitted.
  const bool left = ImGui::IsItemDeactivated();
  record_last_item("##notes");
  if (left && notes_dirty)
    actions.push_back(Action::SaveNotes{.rom_id = rom.id, .notes = notes_buf});
  // ImGui's multi-line input takes no hint, so the placeholder is painted over the empty field,
  // inset by the frame padding like typed text.
  if (notes_buf.empty())
    draw_text(ImGui::GetWindowDrawList(),
              ImVec2(pos.x + style.FramePadding.x, pos.y + style.FramePadding.y),
              text_of(tr("Eigene Notizen zu dieser ROM … (wird automatisch gespeichert)",
                         "Your own notes on this ROM … (saved automatically)"),
                      15, palette().text_muted));
}

void delete_rom_confirm(ActionList& actions, const Rom& rom,
                        std::optional<uint64_t>& confirm_delete_rom) {
  const Palette& p = palette();
  RowLayout row(8, true);
  row_label(row,
            text_of(tr("Diese ROM samt Hacks, Cover, Spielständen und Dateien wirklich löschen?",
                       "Really delete this ROM with its hacks, cover, saves and files?"),
                    15, p.danger));
  const std::string yes = tr("Ja, löschen", "Yes, delete");
  // One TextJob serves for measuring and drawing, so the room reserved by place() fits the button.
  const TextJob yes_job = text_job(text_of(yes, 15, p.danger));
  row.place(button_size_of(yes_job));
  if (button(yes, yes_job).clicked) {
    actions.push_back(Action::DeleteRom{.rom_id = rom.id});
    confirm_delete_rom.reset();
  }
  const std::string cancel = tr("Abbrechen", "Cancel");
  row.place(button_size_of(text_job(text_of(cancel, 15, Color32{}))));
  if (plain_button(cancel).clicked) confirm_delete_rom.reset();
  row.end();
}

void detail_panel(App& app, const Rom& rom, ActionList& actions) {
  const Palette& p = palette();
  // Matched by the last PopID of the function.
  push_record_id(rom.id);

  // Each section under a name of its own: buttons of the same text ("Speichern", "Abbrechen")
  // in editors open at the same time stay apart.
  ImGui::PushID("title");
  title_row(app.renaming_title, app.title_buf, actions, rom);
  ImGui::PopID();
  add_space(4);
  ImGui::PushID("category");
  category_section(app, rom, actions);
  ImGui::PopID();
  add_space(6);
  ImGui::PushID("tags");
  tag_editor(rom, actions, app.new_tag);
  ImGui::PopID();
  add_space(14);

  ImGui::PushID("cover");
  cover_block(app, rom, actions, dat_game_name(app.dat_index, rom.crc32, rom.raw_crc32),
              !app.dat_index.empty());
  ImGui::PopID();
  add_space(18);

  ImGui::PushID("emulators");
  emulator_section(app, rom, actions, emulator_ids_of(app.db, rom.system));
  ImGui::PopID();
  add_space(18);

  ImGui::PushID("hacks");
  hack_section(app, rom, actions);
  ImGui::PopID();
  add_space(20);

  section_heading(glyph::NOTES, tr("Notizen", "Notes"));
  add_space(6);
  notes_field(app.notes_buf, app.notes_dirty, actions, rom);
  add_space(20);

  ImGui::PushID("saves");
  saves_header(rom, actions);
  add_space(6);
  // The bundle holds references into the App, so a click on a card is stored there although the
  // bundle is passed by value.
  save_cards(rom, save_edit_state(app), actions);
  ImGui::PopID();
  add_space(20);

  ImGui::PushID("attachments");
  attachments_header(rom, actions);
  add_space(6);
  if (rom.attachments.empty()) {
    wrapped_label(text_of(tr("Keine Dateien. Ziehe z. B. eine Readme oder PDF hierher oder nutze "
                             "den Knopf.",
                             "No files. Drop e.g. a readme or PDF here or use the button."),
                          15, p.text_muted));
  } else {
    attachment_rows(rom, app.renaming_attachment, app.attachment_name_buf, actions);
  }
  ImGui::PopID();
  add_space(24);
  ImGui::Separator();
  add_space(8);

  ImGui::PushID("delete");
  // An empty optional equals no id, and a question left open for another ROM does not match
  // either. With 7 stored, ROM 7 shows the question and ROM 8 the plain button.
  if (app.confirm_delete_rom == rom.id) {
    delete_rom_confirm(actions, rom, app.confirm_delete_rom);
  } else if (danger_icon_button(tr("ROM löschen", "Delete ROM")).clicked) {
    app.confirm_delete_rom = rom.id;
  }
  ImGui::PopID();
  ImGui::PopID();
}

}  // namespace orvel
