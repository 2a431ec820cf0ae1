// The top of the hack section: heading, help text, set tabs, rename row and delete
// confirmation.
#include <imgui.h>

#include "app/detail/hacks.h"
#include "app/detail/model.h"
#include "core/text.h"
#include "ui/glyphs.h"
#include "ui/layout.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

// The default colour is enough here, since the text is only being measured; plain_button does the
// drawing.
Response row_button(RowLayout& row, std::string_view text) {
  row.place(button_size_of(text_job(text_of(text, 15, Color32{}))));
  return plain_button(text);
}

Response row_accent_button(RowLayout& row, std::string_view text) {
  row.place(button_size_of(text_job(text_of(text, 15, Color32{}))));
  return accent_button(text);
}

}  // namespace

// Kept apart from add_hack_row so that the drawing and the action stay together, while the row
// only has to know the button's size.
void add_hack_button(ActionList& actions, const Rom& rom, uint64_t set_id) {
  if (icon_button(glyph::PLUS, tr("Hack hinzufügen", "Add hack")).clicked)
    actions.push_back(Action::AddHacks{.rom_id = rom.id, .set_id = set_id});
}

// The heading is built once and used for measuring and drawing. The count is the set's total, so
// hidden hacks are included.
void add_hack_row(size_t hack_count, ActionList& actions, const Rom& rom, uint64_t set_id) {
  RowLayout row;
  const std::string heading = fmt("Hacks ({})", hack_count);
  row.place(section_heading_size(glyph::HACKS, heading));
  section_heading(glyph::HACKS, heading);
  // Has to measure the same glyph and text that add_hack_button draws, or the button no longer
  // ends at the right edge.
  row.place_right(
      button_size_of(icon_text(glyph::PLUS, tr("Hack hinzufügen", "Add hack"), Color32{})));
  add_hack_button(actions, rom, set_id);
  row.end();
}

// Selecting, adding and deleting do not change `rom` here. Tabs only queue actions, while the
// rename and delete buttons set the optionals that hack_section reads right after this call, so
// their dialog opens in the same frame.
void hack_set_tabs(const Rom& rom, uint64_t shown_set, ActionList& actions,
                   std::optional<uint64_t>& renaming_set, std::string& set_name_buf,
                   std::optional<std::pair<uint64_t, uint64_t>>& confirm_delete_set) {
  const Palette& p = palette();
  RowLayout row(4, true, 4);
  for (size_t i = 0; i < rom.hack_sets.size(); ++i) {
    const HackSet& set = rom.hack_sets[i];
    // The number is used only for a set without a name: the second unnamed set with three hacks
    // reads "Hacks 2  (3)".
    const std::string text = hack_set_tab_label(set, i + 1);
    const bool selected = set.id == shown_set;
    const TextJob content = text_job(text_of(text, 15, selected ? p.accent : p.text));
    row.place(button_size_of(content));
    // Under the set's id the label only tells the tabs of one ROM apart.
    push_record_id(set.id);
    const Response tab =
        button(text, content, ButtonLook{selected ? p.selection_fill : Color32{}, 3});
    ImGui::PopID();
    // A click on the tab already shown is ignored, so no needless action is queued. The highlight
    // moves once the queued action has changed the active set.
    if (tab.clicked && !selected)
      actions.push_back(Action::SelectHackSet{.rom_id = rom.id, .set_id = set.id});
  }

  row.place(button_size_of(text_job(icon_glyph(glyph::PLUS, 15, p.accent))));
  const std::string add_tip = tr("Neue Hack-Struktur anlegen", "Create a new hack set");
  if (glyph_button(add_tip, glyph::PLUS, 15, p.accent, add_tip).clicked)
    actions.push_back(Action::AddHackSet{.rom_id = rom.id});

  row_separator(row);

  row.place(button_size_of(text_job(icon_glyph(glyph::EDIT, 15, p.text_muted))));
  const std::string rename_tip = tr("Struktur umbenennen", "Rename hack set");
  if (glyph_button(rename_tip, glyph::EDIT, 15, p.text_muted, rename_tip).clicked) {
    // `shown_set` is 0 when the ROM has no sets. The lookup can then fail, and the buffer is
    // emptied so that it does not keep the name from an earlier rename.
    const HackSet* set = find_hack_set(rom, shown_set);
    set_name_buf = set ? set->name : std::string();
    renaming_set = shown_set;
    // Opening one dialog closes the other, so at most one of them appears below the tabs.
    confirm_delete_set.reset();
  }

  // A ROM keeps at least one set: its last one has no delete button.
  if (rom.hack_sets.size() >= 2) {
    row.place(button_size_of(text_job(icon_glyph(glyph::TRASH, 15, p.danger))));
    const std::string delete_tip = tr("Diese Struktur löschen", "Delete this hack set");
    if (glyph_button(delete_tip, glyph::TRASH, 15, p.danger, delete_tip).clicked) {
      // Stores the ROM together with the set, and the confirmation is drawn only while both still
      // match what is on screen. Switching to another tab therefore hides the question instead of
      // pointing it at a different set.
      confirm_delete_set = std::pair{rom.id, shown_set};
      renaming_set.reset();
    }
  }
  row.end();
}

// Draws the form for `shown_set`; the caller has checked that `renaming_set` names the same set.
// Until "OK" is clicked the text lives only in the buffer, so cancelling has nothing to undo.
void set_name_dialog(std::optional<uint64_t>& renaming_set, std::string& set_name_buf,
                     ActionList& actions, const Rom& rom, uint64_t shown_set) {
  RowLayout row;
  row_label(row, text_of(tr("Name der Struktur", "Name of the set"), 13, palette().text_muted));
  row.place(field_size(220));
  // Enter only leaves the field; "OK" renames.
  text_field("##set_name", set_name_buf, 220,
             tr("z. B. Abenteuer (leer = Standardname)", "e.g. Adventure (empty = default name)"));
  if (row_accent_button(row, "OK").clicked) {
    // An empty name is sent on purpose, unlike in hack_edit_buttons: hack_set_tab_label replaces
    // it with "Hacks" and the tab's number.
    actions.push_back(Action::RenameHackSet{
        .rom_id = rom.id, .set_id = shown_set, .name = committed_text(set_name_buf)});
    renaming_set.reset();
  }
  if (row_button(row, tr("Abbrechen", "Cancel")).clicked) renaming_set.reset();
  row.end();
}

// Takes the set to delete from `shown_set`, so it may be called only after the pending pair was
// compared with the ROM and set on screen. Both answers clear the pair, which closes the row.
void delete_set_confirm(ActionList& actions, const Rom& rom, uint64_t shown_set,
                        std::optional<std::pair<uint64_t, uint64_t>>& confirm_delete_set) {
  const Palette& p = palette();
  RowLayout row(8, true);
  row_label(row, text_of(tr("Diese Hack-Struktur samt ihren Hacks wirklich löschen?",
                            "Really delete this hack set with all its hacks?"),
                         15, p.danger));
  const std::string yes = tr("Ja, löschen", "Yes, delete");
  const TextJob yes_job = text_job(text_of(yes, 15, p.danger, FontFamily::SemiBold));
  row.place(button_size_of(yes_job));
  if (button(yes, yes_job).clicked) {
    actions.push_back(Action::DeleteHackSet{.rom_id = rom.id, .set_id = shown_set});
    confirm_delete_set.reset();
  }
  if (row_button(row, tr("Abbrechen", "Cancel")).clicked) confirm_delete_set.reset();
  row.end();
}

// Draws from top to bottom and works out the set and its views once at the start. The views hold
// pointers into the set's hacks; they stay valid through the frame because changes to the library
// are queued and not made while drawing.
void hack_section(App& app, const Rom& rom, ActionList& actions) {
  const Palette& p = palette();
  const HackSet* set = shown_hack_set(rom);
  // Without a set the id is 0 and the views are empty, so the code below needs no further null
  // check.
  const uint64_t set_id = set ? set->id : 0;
  const HackViews views = hack_views(set);

  add_hack_row(views.total, actions, rom, set_id);
  add_space(4);
  wrapped_label(text_of(tr("Mehrere unabhängige Hack-Strukturen je ROM – wähle oben einen "
                           "Reiter. Reihenfolge von oben nach unten = Installationsreihenfolge; "
                           "Einrücken zeigt Aufbau-Ebenen.",
                           "Several independent hack sets per ROM – pick a tab above. Top to "
                           "bottom = installation order; indenting shows add-on levels."),
                        12.5f, p.text_muted));
  add_space(8);
  hack_set_tabs(rom, set_id, actions, app.renaming_set, app.set_name_buf, app.confirm_delete_set);
  // Checked after the tabs were drawn, so a click on their rename button already counts. An empty
  // optional equals no id.
  if (app.renaming_set == set_id) {
    add_space(6);
    // The rename and delete dialogs both have a button labelled "Cancel"; the pushed ID gives each
    // its own scope.
    ImGui::PushID("set_name");
    set_name_dialog(app.renaming_set, app.set_name_buf, actions, rom, set_id);
    ImGui::PopID();
  }
  if (app.confirm_delete_set == std::pair{rom.id, set_id}) {
    add_space(6);
    ImGui::PushID("delete_set");
    delete_set_confirm(actions, rom, set_id, app.confirm_delete_set);
    ImGui::PopID();
  }
  add_space(10);

  begin_box(panel_box_style());
  apply_order_label(views.applied);
  add_space(4);
  if (views.applied.empty()) {
    wrapped_label(text_of(tr("Kein Hack ausgewählt – hake unten mindestens einen an.",
                             "No hack selected – tick at least one below."),
                          15, p.text_muted));
  } else {
    // The hack ids pushed here are pushed again for the rows further down. This outer scope keeps
    // the two lists from sharing ImGui IDs.
    ImGui::PushID("order");
    for (size_t i = 0; i < views.applied.size(); ++i) {
      push_record_id(views.applied[i]->id);
      order_row(i + 1, *views.applied[i]);
      ImGui::PopID();
    }
    ImGui::PopID();
  }
  end_box();
  add_space(8);

  if (views.hidden > 0) {
    show_all_row(views.hidden, actions, rom, set_id);
    add_space(8);
  }
  if (rom.has_copier_header) {
    const std::string text = tr("512-Byte-Kopierheader vor dem Patchen entfernen (empfohlen)",
                                "Remove the 512-byte copier header before patching (recommended)");
    // Writes straight to App without an action: this is an option for the patching, not part of
    // the ROM's record.
    ImGui::Checkbox(text.c_str(), &app.strip_copier_header);
    record_last_item(text);
    add_space(6);
  }
  // Tests the total, not the visible count. If all hacks are hidden, this text is skipped and the
  // "show all" row above offers the way back; an empty set ends here without an export button.
  if (views.total == 0) {
    wrapped_label(text_of(tr("Noch keine Hacks in diesem Reiter. Ziehe .ips/.bps/.ups/.ppf/"
                             ".xdelta-Dateien hierher oder nutze den Knopf oben rechts.",
                             "No hacks in this tab yet. Drop .ips/.bps/.ups/.ppf/.xdelta files "
                             "here or use the button at the top right."),
                          15, p.text_muted));
    return;
  }
  // One state serves the whole list, since its references lead to the same App fields for each
  // row.
  const HackEditState state = hack_edit_state(app);
  for (size_t i = 0; i < views.visible.size(); ++i) {
    push_record_id(views.visible[i]->id);
    // Position and count leave hidden hacks out. With A, hidden B and C, the row of C gets
    // position 1 of 2, so it can move up but not down.
    hack_row(*views.visible[i], state, actions, rom, set_id, i, views.visible.size());
    ImGui::PopID();
    add_space(6);
  }
  add_space(8);
  // The export button stays visible but disabled when nothing would be applied, whereas the CRC
  // row is left out entirely.
  export_patched_button(!views.applied.empty(), actions, rom, set_id);
  if (!views.applied.empty()) {
    add_space(6);
    result_crc_row(actions, rom, set_id, app.expected_result_crc_buf, app.result_crc);
  }
}

}  // namespace orvel
