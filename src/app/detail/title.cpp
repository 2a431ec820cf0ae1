/*
 * Draws the title, category and tag rows of the panel as immediate-mode widgets, each rebuilt
 * every time it is drawn. An item's size is measured first and handed to RowLayout::place, then
 * the item is drawn at the cursor, so measurement and drawing must use the same text, font size
 * and padding. Flags and edit buffers belong to the caller and carry an edit from one frame to the
 * next. The record itself stays untouched: a click pushes an Action with the ROM's id, and rows
 * that show user text shorten it to leave room for their buttons.
 */
#include "app/detail/title.h"

#include <imgui.h>

#include "app/detail/model.h"
#include "core/text.h"
#include "ui/glyphs.h"
#include "ui/layout.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

// In points, and shared by the drop-down and the name field so that both have the same width; px()
// turns it into pixels where the toolkit wants them.
constexpr float CATEGORY_FIELD_WIDTH = 280;

std::string cancel_text() { return tr("Abbrechen", "Cancel"); }
std::string save_text() { return tr("Speichern", "Save"); }

// Runs in place of the normal title row while `renaming` is set. The clicks are only collected
// while the row is drawn and acted on after row.end(), so the row is complete whichever way the
// editor closes.
void title_editor(bool& renaming, std::string& title_buf, ActionList& actions, const Rom& rom) {
  RowLayout row;
  // Pushed before field_size so that the field is measured and drawn under the same font, and
  // popped before the buttons, which are measured at size 15.
  ImGui::PushFont(text_style(TextStyle::Heading));
  row.place(field_size(360));
  const FieldEvent field = text_field("##title", title_buf, 360);
  ImGui::PopFont();

  const std::string save = save_text();
  // The colour is a placeholder, because this text job only serves to measure the button.
  row.place(button_size_of(text_job(text_of(save, 15, Color32{}))));
  const bool save_clicked = accent_button(save).clicked;
  const std::string cancel = cancel_text();
  row.place(button_size_of(text_job(text_of(cancel, 15, Color32{}))));
  const bool cancel_clicked = plain_button(cancel).clicked;
  row.end();

  // Saving is tested first, so it wins if Enter and a click on cancel arrive in the same frame. A
  // buffer of only white space queues nothing but still closes the editor, which leaves the old
  // name in place.
  if (save_clicked || field.enter) {
    std::string name = committed_text(title_buf);
    if (!name.empty())
      actions.push_back(Action::RenameRom{.rom_id = rom.id, .name = std::move(name)});
    renaming = false;
  } else if (cancel_clicked) {
    renaming = false;
  }
}

}  // namespace

void title_row(bool& renaming, std::string& title_buf, ActionList& actions, const Rom& rom) {
  if (renaming) {
    title_editor(renaming, title_buf, actions, rom);
    return;
  }
  const Palette& p = palette();
  RowLayout row;
  const TextJob star = text_job(icon_glyph(glyph::STAR, 20, rom.favorite ? p.gold : p.border));
  row.place(frameless_size_of(star));
  const std::string star_tip =
      rom.favorite ? tr("Favorit – Klick zum Entfernen", "Favourite – click to remove")
                   : tr("Als Favorit markieren", "Mark as favourite");
  // The action carries no target state, only the request to flip it; the star keeps the colour of
  // this frame's copy until a later copy shows the change.
  if (frameless_button("##favorite", star, star_tip).clicked)
    actions.push_back(Action::ToggleFavorite{.rom_id = rom.id});

  // The rename button belongs to the title: a long name gives way to it.
  const TextJob edit = text_job(icon_glyph(glyph::EDIT, 15, p.text_muted));
  const ImVec2 edit_size = button_size_of(edit);
  const RichText name = text_of(rom.name, 22, p.text, FontFamily::SemiBold);
  // What is left after the star, less the edit button and one gap: with 300 px remaining, a 30 px
  // button and scale 1, the name gets 300 - 30 - 8 = 262 px.
  const float name_room = row.remaining() - edit_size.x - px(8);
  const RichText shown = text_of(elided_text(name, name_room), 22, p.text, FontFamily::SemiBold);
  // The cell takes the width of the shortened text, not of the whole name, so the edit button
  // follows directly after a short name and still fits after a long one.
  row.place(text_size(shown));
  elided_label(name, name_room);

  row.place(edit_size);
  const std::string rename = tr("Umbenennen", "Rename");
  if (glyph_button(rename, glyph::EDIT, 15, p.text_muted, rename).clicked) {
    // The buffer is filled before the editor first appears, so it opens with the current name and
    // not with text left from an earlier edit.
    title_buf = rom.name;
    renaming = true;
  }
  row.end();
}

void category_row(const std::string& group_key, bool automatic, bool& editing,
                  std::string& category_buf) {
  const Palette& p = palette();
  RowLayout row(6);
  row_label(row, text_of(tr("Kategorie", "Category"), 13, p.text_muted));
  // A long key gives way to the mark and the edit button behind it.
  const TextJob edit = text_job(icon_glyph(glyph::EDIT, 15, p.text_muted));
  const ImVec2 edit_size = button_size_of(edit);
  const RichText mark = text_of(tr("(automatisch)", "(automatic)"), 12, p.text_muted);
  // With 300 px remaining, a 30 px button and an 80 px mark at scale 1, the key gets 300 - 30 - 6
  // = 264 px, or 264 - 86 = 178 px when the mark is shown.
  float key_room = row.remaining() - edit_size.x - px(6);
  if (automatic) key_room -= text_size(mark).x + px(6);
  const RichText key = text_of(group_key, 13.5f, p.text);
  row.place(text_size(text_of(elided_text(key, key_room), 13.5f, p.text)));
  elided_label(key, key_room);
  if (automatic) row_label(row, mark);
  row.place(edit_size);
  const std::string tip =
      tr("Kategorie ändern / einem Spiel zuordnen", "Change category / assign to a game");
  if (glyph_button(tip, glyph::EDIT, 15, p.text_muted, tip).clicked) {
    category_buf = group_key;
    editing = true;
  }
  row.end();
}

void category_list(const std::vector<std::string>& categories, std::string& category_buf) {
  const Palette& p = palette();
  for (size_t i = 0; i < categories.size(); ++i) {
    const std::string& entry = categories[i];
    // All entries use the same widget label, so the index on the id stack is what tells them
    // apart.
    ImGui::PushID(static_cast<int>(i));
    const bool selected = entry == category_buf;
    // The label has no visible part because the entry is user text and a "##" in it would be cut
    // off; the text is drawn over the item's rectangle below. The height of 0-width items must be
    // given for the same reason of drawing the row by hand.
    if (ImGui::Selectable("##category_entry", selected, 0, ImVec2(0, ImGui::GetTextLineHeight())))
      category_buf = entry;
    record_last_item(entry);
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    // The hover text is added only when the entry had to be shortened.
    if (draw_elided_text(ImGui::GetWindowDrawList(), min, text_of(entry, 15, p.text),
                         max.x - min.x))
      hover_text_over(min, max, entry);
    ImGui::PopID();
  }
}

void category_combo(std::string& category_buf, const std::vector<std::string>& categories) {
  const Palette& p = palette();
  RowLayout row(6);
  row_label(row, text_of(tr("Vorhandene Kategorie", "Existing category"), 13, p.text_muted));
  row.place(field_size(CATEGORY_FIELD_WIDTH));
  ImGui::SetNextItemWidth(px(CATEGORY_FIELD_WIDTH));
  // The category is the user's text: the toolkit gets no preview (it would hide what follows a
  // "##"), and the face shows the buffer drawn as plain text.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Taken before BeginCombo, which moves the cursor on; the face text is positioned from this
  // point after the combo has been drawn.
  const ImVec2 face = ImGui::GetCursorScreenPos();
  const bool open = ImGui::BeginCombo("##category_combo", "");
  // EndCombo may be called only when BeginCombo returned true. A pick changes the buffer here, so
  // the face drawn below already shows the new category in the same frame.
  if (open) {
    category_list(categories, category_buf);
    ImGui::EndCombo();
  } else {
    record_last_item("##category_combo");
  }
  const ImGuiStyle& style = ImGui::GetStyle();
  // The arrow button is a square of the frame height, and the text keeps the padding on both
  // sides: at scale 1 with a frame height of 24 and a padding of 4, 280 - 24 - 8 = 248 px remain.
  const float inner = px(CATEGORY_FIELD_WIDTH) - ImGui::GetFrameHeight() - style.FramePadding.x * 2;
  const RichText text = text_of(category_buf, 15, p.text);
  const ImVec2 text_pos(face.x + style.FramePadding.x,
                        face.y + (ImGui::GetFrameHeight() - text_size(text).y) * 0.5f);
  if (!open) record_last_item(elided_text(text, inner));  // the face as shown
  if (draw_elided_text(dl, text_pos, text, inner) && !open)
    hover_text_over(face,
                    ImVec2(face.x + px(CATEGORY_FIELD_WIDTH), face.y + ImGui::GetFrameHeight()),
                    category_buf);
  row.end();
}

// Edits the same buffer as the drop-down, so a picked category appears here for further editing
// and typed text appears on the drop-down's face.
void category_name_field(std::string& category_buf) {
  RowLayout row(6);
  row_label(row, text_of(tr("oder neuer Name", "or new name"), 13, palette().text_muted));
  row.place(field_size(CATEGORY_FIELD_WIDTH));
  text_field("##category_name", category_buf, CATEGORY_FIELD_WIDTH);
  row.end();
}

void category_editor(ActionList& actions, const Rom& rom, bool& editing,
                     const std::string& category_buf, const std::string& automatic_key) {
  RowLayout row;
  const std::string save = save_text();
  row.place(button_size_of(text_job(text_of(save, 15, Color32{}))));
  if (accent_button(save).clicked) {
    // Unlike the title editor, this queues the trimmed text even when it is empty.
    actions.push_back(Action::SetCategory{.rom_id = rom.id, .name = committed_text(category_buf)});
    editing = false;
  }
  const std::string automatic = tr("Automatisch", "Automatic");
  row.place(button_size_of(text_job(text_of(automatic, 15, Color32{}))));
  Response clear = plain_button(automatic);
  hover_tooltip(
      clear, fmt(tr("Zurück zur automatischen Kategorie: {}", "Back to the automatic category: {}"),
                 automatic_key));
  if (clear.clicked) {
    actions.push_back(Action::ClearCategory{.rom_id = rom.id});
    editing = false;
  }
  const std::string cancel = cancel_text();
  row.place(button_size_of(text_job(text_of(cancel, 15, Color32{}))));
  if (plain_button(cancel).clicked) editing = false;
  row.end();
}

void tag_editor(const Rom& rom, ActionList& actions, std::string& new_tag) {
  const Palette& p = palette();
  // The full line width, read before the row places its first item; the limit for a chip is
  // derived from it.
  const float line_width = ImGui::GetContentRegionAvail().x;
  RowLayout row(6, true, 4);
  row_label(row, text_job(icon_glyph(glyph::TAG, 13, p.text_muted)));

  const std::string remove_tip = tr("Schlagwort entfernen", "Remove tag");
  const TextJob cross = text_job(icon_glyph(glyph::CLOSE, 11, p.text_muted));
  const ImVec2 cross_size = frameless_size_of(cross);
  // A chip is never wider than a line, so that its cross stays in reach.
  const float tag_room = line_width - px(7 + 4 + 7) - cross_size.x;
  for (size_t i = 0; i < rom.tags.size(); ++i) {
    const RichText whole = text_of(rom.tags[i], 12.5f, p.accent);
    const RichText text = text_of(elided_text(whole, tag_room), 12.5f, p.accent);
    const ImVec2 ts = text_size(text);
    const ImVec2 size(px(7) + ts.x + px(4) + cross_size.x + px(7),
                      std::max(ts.y, cross_size.y) + px(2) * 2);
    row.place(size);
    // The cross has the same label in every chip, so the index keeps their ids apart.
    ImGui::PushID(static_cast<int>(i));
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 end(pos.x + size.x, pos.y + size.y);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(pos, end, to_imgui(p.selection_fill), px(2));
    outline_rect(dl, pos, end, 2, 1, p.accent.scaled(0.45f), true);
    ImGui::SetCursorScreenPos(ImVec2(pos.x + px(7), pos.y + (size.y - ts.y) * 0.5f));
    elided_label(whole, tag_room);
    ImGui::SetCursorScreenPos(
        ImVec2(pos.x + px(7) + ts.x + px(4), pos.y + (size.y - cross_size.y) * 0.5f));
    // The action gets the whole tag from the record, not the shortened text on the chip. Removal
    // is only queued, so the loop can go on over rom.tags.
    if (frameless_button(remove_tip, cross, remove_tip).clicked)
      actions.push_back(Action::RemoveTag{.rom_id = rom.id, .tag = rom.tags[i]});
    ImGui::PopID();
  }

  row.place(field_size(130));
  const FieldEvent field =
      text_field("##new_tag", new_tag, 130, tr("Schlagwort hinzufügen …", "Add tag …"));
  // Enter ends the toolkit's editing; the field takes the keys again for the next tag.
  if (field.enter) ImGui::SetKeyboardFocusHere(-1);
  const TextJob plus = text_job(text_of("+", 15, p.text));
  // Pushed before measuring the button, so that the placed size and the drawn button use the same
  // padding.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, px(6, 1));
  row.place(button_size_of(plus));
  const bool add = button("+", plus).clicked;
  ImGui::PopStyleVar();
  row.end();

  // `new_tag` is read but not cleared here, and a blank entry queues nothing.
  if (add || field.enter) {
    std::string tag = committed_text(new_tag);
    if (!tag.empty()) actions.push_back(Action::AddTag{.rom_id = rom.id, .tag = std::move(tag)});
  }
}

}  // namespace orvel
