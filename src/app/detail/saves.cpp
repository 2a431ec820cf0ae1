/*
 * Draws a ROM's saves as cards and turns clicks into queued actions. save_cards sorts pointers to
 * the saves and draws for each either the form or the list row, depending on `editing_save`; the
 * row's edit button fills the buffers and sets that id, and the form's buttons clear it.
 * SaveEditState carries references, so these writes land in the App even though the struct is
 * passed by value. Buttons at the right edge are measured first and drawn second, which means that
 * the list of sizes and the sequence of drawn buttons have to stay in step.
 */
#include "app/detail/saves.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "app/detail/model.h"
#include "core/text.h"
#include "core/unicode.h"
#include "ui/glyphs.h"
#include "ui/layout.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

// Only the size is used, so the colour is left empty. The 15 has to match the size the buttons are
// drawn with, or the groups built from these sizes would overlap or leave holes.
ImVec2 glyph_size(ImWchar cp) { return button_size_of(text_job(icon_glyph(cp, 15, Color32{}))); }
ImVec2 plain_size(std::string_view text) {
  return button_size_of(text_job(text_of(text, 15, Color32{})));
}

// Items laid out from the right edge of `row` towards the left: the cursor is put at the left
// end of the group of `widths` (spacing `gap` points), and next() moves to each item in turn
// from left to right.
class RightGroup {
 public:
  // Measures the whole group before anything is drawn, since its left end depends on the sum of
  // the widths. The height is that of the tallest item.
  RightGroup(RowLayout& row, std::vector<ImVec2> sizes, float gap)
      : sizes_(std::move(sizes)), gap_(px(gap)) {
    float w = 0;
    for (ImVec2 s : sizes_) {
      w += s.x;
      h_ = std::max(h_, s.y);
    }
    // Gaps lie between items only: widths 30, 30 and 50 with a gap of 6 give 110 + 2 * 6 = 122.
    // The test for an empty list keeps size() - 1 from wrapping around.
    if (!sizes_.empty()) w += gap_ * static_cast<float>(sizes_.size() - 1);
    row.place_right(ImVec2(w, h_));
    // Read after place_right has moved the cursor; next() counts its offsets from here.
    origin_ = ImGui::GetCursorScreenPos();
  }
  // Call it once before each item, in the order of `sizes`, and no more often than there are
  // sizes: the index is not checked. The position is absolute, so whatever the previous item did
  // to the cursor does not matter. With widths 30, 30 and 50 and a gap of 6 the items start at 0,
  // 36 and 72.
  void next() {
    const ImVec2 s = sizes_[i_++];
    // Lower items are centred on the tallest: 20 in a group of 24 starts 2 lower.
    ImGui::SetCursorScreenPos(ImVec2(origin_.x + x_, origin_.y + (h_ - s.y) * 0.5f));
    x_ += s.x + gap_;
  }

 private:
  std::vector<ImVec2> sizes_;
  float gap_ = 0, h_ = 0, x_ = 0;
  size_t i_ = 0;
  ImVec2 origin_;
};

// The frame of a kind chip: no fill, the kind's colour around its label.
void kind_chip(RowLayout& row, SaveKind kind) {
  const Color32 col = save_kind_color(kind);
  const RichText text = text_of(save_kind_label(kind), 11, col, FontFamily::SemiBold);
  const ImVec2 t = text_size(text);
  // The added 12 and 2 are twice the label's offsets of 6 and 1 below, which centres the label in
  // the frame. Change them together.
  const ImVec2 size(t.x + px(12), t.y + px(2));
  row.place(size);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  outline_rect(ImGui::GetWindowDrawList(), pos, ImVec2(pos.x + size.x, pos.y + size.y), 2, 1, col,
               true);
  ImGui::SetCursorScreenPos(ImVec2(pos.x + px(6), pos.y + px(1)));
  label(text);
}

// Edits the App's buffers directly; the save itself keeps its stored values, and the text leaves
// the form through save_edit_buttons.
void save_edit_form(const SaveGame& save, SaveEditState state, ActionList& actions,
                    const Rom& rom) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const Palette& p = palette();
  // A tiny negative width makes the next item reach to the right edge.
  ImGui::SetNextItemWidth(-FLT_MIN);
  const std::string name_hint = tr("Name des Spielstands", "Name of the save");
  edit_text("##save_name", state.name_buf, [&] {
    return ImGui::InputTextWithHint("##save_name", name_hint.c_str(), &state.name_buf);
  });
  record_last_item("##save_name");
  add_space(4);
  const ImVec2 size(ImGui::GetContentRegionAvail().x,
                    ImGui::GetTextLineHeight() * 2 + style.FramePadding.y * 2);
  // Remembered before the field moves the cursor, for the placeholder that is drawn by hand on top
  // of the empty field.
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  edit_text("##save_notes", state.notes_buf,
            [&] { return ImGui::InputTextMultiline("##save_notes", &state.notes_buf, size); });
  record_last_item("##save_notes");
  if (state.notes_buf.empty())
    draw_text(ImGui::GetWindowDrawList(),
              ImVec2(pos.x + style.FramePadding.x, pos.y + style.FramePadding.y),
              text_of(tr("Notiz (z. B. vor dem Endboss, oder: mit Redux-Hack) …",
                         "Note (e.g. before the final boss, or: with Redux hack) …"),
                      15, p.text_muted));
  add_space(6);
  save_edit_buttons(actions, rom, save, state.editing_save, state.name_buf, state.notes_buf);
}

}  // namespace

std::string save_kind_label(SaveKind kind) {
  switch (kind) {
    case SaveKind::Sram:
      return "SRAM";
    case SaveKind::State:
      return "Savestate";
    case SaveKind::MemoryCard:
      return "Memory Card";
    case SaveKind::Other:
      // Leaves the switch for the shared return below, which also serves a value without a case of
      // its own.
      break;
  }
  return tr("Sonstiges", "Other");
}

Color32 save_kind_color(SaveKind kind) {
  const Palette& p = palette();
  switch (kind) {
    case SaveKind::Sram:
      return p.accent;
    case SaveKind::State:
      return p.success;
    case SaveKind::MemoryCard:
      // This colour is not taken from the palette, so the look has to be chosen here.
      return dark_theme ? rgba(0xE3B04FFF) : rgba(0x9C6A12FF);
    case SaveKind::Other:
      break;
  }
  return p.text_muted;
}

// Lower-cases each name once up front instead of in every comparison. Kinds follow the order of
// their enum values. Names are compared by their lower-cased bytes, so "b", "C" and "a" of one
// kind become "a", "b", "C"; saves equal in both keep the order they came in.
void sort_by_kind_name(std::vector<const SaveGame*>& saves) {
  std::vector<std::pair<std::string, const SaveGame*>> keyed;
  keyed.reserve(saves.size());
  for (const SaveGame* s : saves) keyed.emplace_back(to_lower_full(s->name), s);
  std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) {
    if (a.second->kind != b.second->kind) return a.second->kind < b.second->kind;
    return a.first < b.first;
  });
  // `keyed` holds its own copies of the pointers, so overwriting `saves` from the front loses
  // none.
  for (size_t i = 0; i < keyed.size(); ++i) saves[i] = keyed[i].second;
}

void save_buttons(const Rom& rom, ActionList& actions) {
  const std::string import = tr("Aus Ordner importieren …", "Import from folder …");
  const Response r = icon_button(glyph::FOLDER, import);
  hover_tooltip(r, tr("Ordner wählen (z. B. den Save-Ordner deines Emulators) – Orvel übernimmt "
                      "automatisch die Spielstand-Dateien, deren Name zu dieser ROM passt.",
                      "Choose a folder (e.g. your emulator's save folder) – Orvel picks up the "
                      "save files whose name matches this ROM."));
  if (r.clicked) actions.push_back(Action::ImportSavesFromFolder{.rom_id = rom.id});
}

// Both buttons are measured before the heading is drawn, because their width decides whether they
// fit beside it.
void saves_header(const Rom& rom, ActionList& actions) {
  const std::string heading = fmt(tr("Spielstände ({})", "Saves ({})"), rom.saves.size());
  const std::string add = tr("Spielstand hinzufügen", "Add save");
  // The same text as in save_buttons, which draws this button; if the two differ, the reserved
  // width no longer fits.
  const std::string import = tr("Aus Ordner importieren …", "Import from folder …");
  const std::vector<ImVec2> sizes = {button_size_of(icon_text(glyph::FOLDER, import, Color32{})),
                                     button_size_of(icon_text(glyph::PLUS, add, Color32{}))};
  const ImVec2 heading_size = section_heading_size(glyph::SAVES, heading);
  // In a narrow panel the buttons move to a line of their own below the heading.
  const float needed = heading_size.x + px(8) + sizes[0].x + px(4) + sizes[1].x;
  const bool one_line = needed <= ImGui::GetContentRegionAvail().x;
  RowLayout row;
  row.place(heading_size);
  section_heading(glyph::SAVES, heading);
  if (!one_line) {
    row.end();
    add_space(4);
  }
  RowLayout button_row;
  RowLayout& buttons = one_line ? row : button_row;
  RightGroup group(buttons, sizes, 4);
  group.next();
  save_buttons(rom, actions);
  group.next();
  if (icon_button(glyph::PLUS, add).clicked) actions.push_back(Action::AddSaves{.rom_id = rom.id});
  buttons.end();
}

SaveEditState save_edit_state(App& app) {
  return SaveEditState{app.editing_save, app.save_name_buf, app.save_notes_buf, app.confirm_delete};
}

// Must run between BeginPopup and EndPopup, as in save_row, because CloseCurrentPopup acts on the
// popup being drawn.
void save_kind_menu(const SaveGame& save, ActionList& actions, const Rom& rom) {
  for (SaveKind kind : ALL_SAVE_KINDS) {
    const std::string text = save_kind_label(kind);
    // Keeps the entries apart by kind, whatever their translated labels are.
    ImGui::PushID(static_cast<int>(kind));
    if (ImGui::Selectable(text.c_str(), kind == save.kind)) {
      actions.push_back(Action::SetSaveKind{.rom_id = rom.id, .save_id = save.id, .kind = kind});
      ImGui::CloseCurrentPopup();
    }
    record_last_item(text);
    ImGui::PopID();
  }
}

void save_list_row(const SaveGame& save, SaveEditState state, ActionList& actions, const Rom& rom) {
  const Palette& p = palette();
  const Color32 kind_col = save_kind_color(save.kind);
  RowLayout row(6);
  row_label(row, text_job(icon_glyph(glyph::SAVES, 16, kind_col)));
  // The name is drawn as text only.
  row_label(row, text_of(save.name, 15, p.text, FontFamily::SemiBold));
  kind_chip(row, save.kind);
  save_row(row, save, state, actions, rom);
  row.end();
}

// Expects the card's id on the id stack, since button and popup names repeat from card to card.
void save_row(RowLayout& row, const SaveGame& save, SaveEditState state, ActionList& actions,
              const Rom& rom) {
  const Palette& p = palette();
  const std::string edit = tr("Bearbeiten", "Edit");
  const std::string export_tip = tr("Exportieren", "Export");
  const std::string replace = tr("Ersetzen", "Replace");
  const std::string kind_tip = tr("Art ändern", "Change type");
  const std::string del = tr("Löschen", "Delete");
  const std::string really = tr("Wirklich löschen", "Really delete");
  const std::string cancel = tr("Abbrechen", "Cancel");
  // Fixed for the whole row. The clicks below change `confirm_delete` while drawing, but the group
  // was measured for this value: six items while confirming, otherwise five.
  const bool confirming = state.confirm_delete == save.id;
  const TextJob really_job = text_job(text_of(really, 15, p.danger, FontFamily::SemiBold));
  std::vector<ImVec2> sizes = {glyph_size(glyph::EDIT), glyph_size(glyph::FILE_EXPORT),
                               glyph_size(glyph::REFRESH), glyph_size(glyph::TAG)};
  if (confirming) {
    sizes.push_back(button_size_of(really_job));
    sizes.push_back(plain_size(cancel));
  } else {
    sizes.push_back(glyph_size(glyph::TRASH));
  }
  RightGroup group(row, sizes, 6);
  group.next();
  if (glyph_button(edit, glyph::EDIT, 15, p.text_muted, edit).clicked) {
    // There is one pair of buffers for the panel, so opening this form replaces text typed into
    // another save's form.
    state.name_buf = save.name;
    state.notes_buf = save.notes;
    state.editing_save = save.id;
  }
  group.next();
  if (glyph_button(export_tip, glyph::FILE_EXPORT, 15, p.text_muted, export_tip).clicked)
    actions.push_back(Action::ExportSave{.rom_id = rom.id, .save_id = save.id});
  group.next();
  if (glyph_button(replace, glyph::REFRESH, 15, p.text_muted, replace).clicked)
    actions.push_back(Action::ReplaceSave{.rom_id = rom.id, .save_id = save.id});
  group.next();
  const char* popup = "##save_kind_menu";
  ButtonLook look{std::nullopt, WIDGET_ROUNDING};
  // Asked before the button is drawn so that it looks pressed while its menu is open. The name is
  // resolved against the id stack, so another card's menu does not count.
  if (ImGui::IsPopupOpen(popup)) look.fill = widget_visuals(WidgetState::Open).bg_fill;
  const Response kind_button =
      button(kind_tip, text_job(icon_glyph(glyph::TAG, 15, p.text_muted)), look);
  hover_tooltip(kind_button, kind_tip);
  if (kind_button.clicked) ImGui::OpenPopup(popup);
  // Belongs directly before BeginPopup, as it applies to the next window. The menu opens 4 points
  // below the button, and the position is set only when it appears.
  ImGui::SetNextWindowPos(ImVec2(kind_button.min.x, kind_button.max.y + px(4)),
                          ImGuiCond_Appearing);
  if (ImGui::BeginPopup(popup)) {
    save_kind_menu(save, actions, rom);
    ImGui::EndPopup();
  }
  group.next();
  if (confirming) {
    if (button(really, really_job).clicked) {
      actions.push_back(Action::DeleteSave{.rom_id = rom.id, .save_id = save.id});
      state.confirm_delete.reset();
    }
    // The cancel button is the sixth item and exists only in this branch; its size was added above
    // under the same condition.
    group.next();
    if (plain_button(cancel).clicked) state.confirm_delete.reset();
  } else if (glyph_button(del, glyph::TRASH, 15, p.danger, del).clicked) {
    // Replaces any other pending confirmation of the panel.
    state.confirm_delete = save.id;
  }
}

void save_edit_buttons(ActionList& actions, const Rom& rom, const SaveGame& save,
                       std::optional<uint64_t>& editing_save, const std::string& name_buf,
                       const std::string& notes_buf) {
  RowLayout row;
  row.place(plain_size("OK"));
  if (accent_button("OK").clicked) {
    actions.push_back(Action::UpdateSave{.rom_id = rom.id,
                                         .save_id = save.id,
                                         .name = committed_text(name_buf),
                                         .notes = notes_buf});
    // The form is gone from the next frame on. Cancelling leaves the buffers as typed, which does
    // no harm because the edit button refills them.
    editing_save.reset();
  }
  const std::string cancel = tr("Abbrechen", "Cancel");
  row.place(plain_size(cancel));
  if (plain_button(cancel).clicked) editing_save.reset();
  row.end();
}

void save_cards(const Rom& rom, SaveEditState state, ActionList& actions) {
  const Palette& p = palette();
  if (rom.saves.empty()) {
    wrapped_label(text_of(
        tr("Noch keine Spielstände. Sichere hier deine SRAM-/Savestate-Dateien (mehrere pro ROM "
           "möglich – Original, Hack, verschiedene Stellen) oder importiere sie mit einem Klick "
           "aus deinem Emulator-Ordner.",
           "No saves yet. Keep your SRAM/savestate files here (several per ROM – original, hack, "
           "different spots) or import them with one click from your emulator folder."),
        15, p.text_muted));
    return;
  }
  // Display order is made on pointers, so the record's own order stays as stored. They point into
  // `rom.saves` and live for this call.
  std::vector<const SaveGame*> order;
  order.reserve(rom.saves.size());
  for (const SaveGame& s : rom.saves) order.push_back(&s);
  sort_by_kind_name(order);
  for (const SaveGame* save : order) {
    // Sets the cards' equal widget names apart and ties a field's focus to the save instead of its
    // place, which can change when a name or kind does.
    push_record_id(save->id);
    begin_box(BoxStyle{.fill = p.surface, .outline = p.border, .radius = 4});
    if (state.editing_save == save->id) {
      save_edit_form(*save, state, actions, rom);
    } else {
      save_list_row(*save, state, actions, rom);
      // Blank notes take no room; others are drawn untrimmed.
      if (!trim_white_space(save->notes).empty()) {
        add_space(2);
        wrapped_label(text_of(save->notes, 13, p.text_muted));
      }
    }
    end_box();
    ImGui::PopID();
    add_space(6);
  }
}

}  // namespace orvel
