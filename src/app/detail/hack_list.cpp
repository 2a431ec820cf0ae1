// The lower half of the hack section: the order box's lines, the hidden notice, the hack rows
// with their buttons and edit form, the patched export and the result CRC.
#include <imgui.h>

#include "app/detail/hacks.h"
#include "app/detail/model.h"
#include "core/dat.h"
#include "core/text.h"
#include "ui/glyphs.h"
#include "ui/layout.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

// Measures the text at size 15 and hands that size to the row before drawing, because the row has
// to position the button first. The colour is left at its default as only the extent is used.
Response row_button(RowLayout& row, std::string_view text) {
  row.place(button_size_of(text_job(text_of(text, 15, Color32{}))));
  return plain_button(text);
}

// The glyph is measured at the size it is drawn with, 15; change both together or the row reserves
// the wrong space. The tooltip string serves twice, as the button's label and as its hover text.
Response row_glyph_button(RowLayout& row, ImWchar cp, std::string_view tooltip, bool enabled) {
  const Color32 muted = palette().text_muted;
  row.place(button_size_of(text_job(icon_glyph(cp, 15, muted))));
  return glyph_button(tooltip, cp, 15, muted, tooltip, enabled);
}

Response row_icon_button(RowLayout& row, ImWchar cp, std::string_view text) {
  row.place(button_size_of(icon_text(cp, text, Color32{})));
  return icon_button(cp, text);
}

// The size chip() takes for `text`.
ImVec2 chip_size(std::string_view text) {
  // The added 12 and 4 are the padding of both sides together, so they have to follow any change
  // to the padding in chip().
  const ImVec2 t = text_size(text_of(text, 11.5f, Color32{}));
  return ImVec2(t.x + px(12), t.y + px(4));
}

// The format of a ticked hack: bold accent text in a small framed box.
void ticked_format(RowLayout& row, const std::string& format) {
  const Palette& p = palette();
  const RichText text = text_of(format, 11.5f, p.accent, FontFamily::SemiBold);
  const ImVec2 t = text_size(text);
  const ImVec2 size(t.x + px(12), t.y + px(2));
  // The size is reserved first, and the cursor position read afterwards is therefore the box's own
  // top left corner.
  row.place(size);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImVec2 end(pos.x + size.x, pos.y + size.y);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Fill, outline and text go out in this order because ImGui paints a draw list in the order it
  // was filled; a later fill would cover the text.
  dl->AddRectFilled(pos, end, to_imgui(p.selection_fill), px(2));
  outline_rect(dl, pos, end, 2, 1, p.accent.scaled(0.5f), true);
  // Half of the 12 and 2 added to the box size, which centres the text: 6 points left and right, 1
  // above and below.
  ImGui::SetCursorScreenPos(ImVec2(pos.x + px(6), pos.y + px(1)));
  label(text);
}

}  // namespace

// Counts the list as given. hack_section passes the applied list of hack_views, so a hidden hack
// is left out even if its enabled flag is set.
void apply_order_label(const std::vector<const Hack*>& order) {
  const Palette& p = palette();
  RowLayout row(6);
  row_label(row, text_job(icon_glyph(glyph::HACKS, 15, p.accent)));
  row_label(row,
            text_of(fmt(tr("Wird angewendet (Reihenfolge) · {}", "Will be applied (in order) · {}"),
                        order.size()),
                    15, p.text, FontFamily::SemiBold));
  row.end();
}

// Prints `position` as it is; the caller has already turned its zero-based index into a number
// starting at 1.
void order_row(size_t position, const Hack& hack) {
  const Palette& p = palette();
  RowLayout row(6);
  row_label(row, text_of(fmt("{}.", position), 13.5f, p.text_muted, FontFamily::Monospace));
  row_label(row, text_of(hack.name, 15, p.text));
  row.place(chip_size(hack.format));
  chip(hack.format);
  row.end();
}

// `hidden` is only displayed. The queued action names the ROM and the set but no single hack, and
// the caller leaves the row out when the count is zero.
void show_all_row(size_t hidden, ActionList& actions, const Rom& rom, uint64_t set_id) {
  const Palette& p = palette();
  RowLayout row(6);
  row_label(row, text_job(icon_glyph(glyph::EYE_OFF, 14, p.text_muted)));
  row_label(row, text_of(fmt(tr("{} ausgeblendet", "{} hidden"), hidden), 12.5f, p.text_muted));
  const std::string show = tr("Alle einblenden", "Show all");
  const TextJob content = text_job(text_of(show, 12.5f, p.accent));
  // The same TextJob is measured here and drawn below, so the reserved size cannot drift from the
  // link's text.
  row.place(frameless_size_of(content));
  if (frameless_button(show, content).clicked)
    actions.push_back(Action::ShowAllHacks{.rom_id = rom.id, .set_id = set_id});
  row.end();
}

// Binds references to four App fields, so copies of the returned struct all write to the same App.
// The struct must not outlive `app`.
HackEditState hack_edit_state(App& app) {
  return HackEditState{app.editing_hack, app.hack_name_buf, app.hack_version_buf,
                       app.confirm_delete};
}

// Draws from the record and never writes to it: a click only queues the wanted state. Until that
// action has run, the name, the format and the frame in hack_row keep the old look.
void hack_enable_checkbox(const Hack& hack, ActionList& actions, const Rom& rom, uint64_t set_id) {
  const Palette& p = palette();
  RowLayout row;
  row.place(checkbox_size());
  // ImGui needs a bool it can flip, and the hack is const. The copy is flipped by the click, so it
  // already holds the new state when it is put into the action.
  bool ticked = hack.enabled;
  // The record changes only when the queued action runs.
  if (ImGui::Checkbox("##enabled", &ticked))
    actions.push_back(Action::SetHackEnabled{
        .rom_id = rom.id, .set_id = set_id, .hack_id = hack.id, .enabled = ticked});
  record_last_item("##enabled");
  if (hack.enabled) {
    row_label(row, text_of(hack.name, 15, p.text, FontFamily::SemiBold));
    ticked_format(row, hack.format);
  } else {
    row_label(row, text_of(hack.name, 15, p.text_muted));
    row.place(chip_size(hack.format));
    chip(hack.format);
  }
  // The version is optional. An empty one gets no label, so it leaves no blank item in the row.
  if (!hack.version.empty()) row_label(row, text_of(hack.version, 13, p.text_muted));
  row.end();
}

// `state` is taken by value, but its members are references, so the assignments below reach App
// directly. Library changes go through `actions`, while starting an edit or a delete confirmation
// takes effect at once.
void hack_row_menu(size_t position, size_t count, const Hack& hack, ActionList& actions,
                   const Rom& rom, uint64_t set_id, HackEditState state) {
  const Palette& p = palette();
  // Decides from the place among the visible hacks. With three of them, position 0 can only move
  // down and position 2 only up; a single visible hack can do neither.
  const HackRowButtons can = hack_row_buttons(hack, position, count);
  const uint64_t rom_id = rom.id, hack_id = hack.id;
  RowLayout row(8, true, 4);
  if (row_glyph_button(row, glyph::CHEVRON_UP, tr("nach oben schieben", "move up"), can.up).clicked)
    actions.push_back(
        Action::MoveHack{.rom_id = rom_id, .set_id = set_id, .hack_id = hack_id, .up = true});
  if (row_glyph_button(row, glyph::CHEVRON_DOWN, tr("nach unten schieben", "move down"), can.down)
          .clicked)
    actions.push_back(
        Action::MoveHack{.rom_id = rom_id, .set_id = set_id, .hack_id = hack_id, .up = false});
  // Outdenting is a step of -1 and is disabled at level 0, so the unsigned level is not asked to
  // go below zero from here.
  if (row_glyph_button(row, glyph::OUTDENT,
                       tr("ausrücken (höhere Ebene)", "outdent (higher level)"), can.outdent)
          .clicked)
    actions.push_back(Action::ChangeHackLevel{
        .rom_id = rom_id, .set_id = set_id, .hack_id = hack_id, .step = -1});
  if (row_glyph_button(row, glyph::INDENT, tr("einrücken (tiefere Ebene)", "indent (lower level)"),
                       can.indent)
          .clicked)
    actions.push_back(
        Action::ChangeHackLevel{.rom_id = rom_id, .set_id = set_id, .hack_id = hack_id, .step = 1});
  row_separator(row);
  if (row_glyph_button(row, glyph::EDIT, tr("Name/Version bearbeiten", "Edit name/version"), true)
          .clicked) {
    // The buffers are shared by the rows, so starting an edit here overwrites text still unsaved
    // in another row's form. They are filled before the id is set so that the form opens with this
    // hack's values. hack_row has already chosen its branch, so the form appears in the next
    // frame.
    state.name_buf = hack.name;
    state.version_buf = hack.version;
    state.editing_hack = hack_id;
  }
  if (row_icon_button(row, glyph::REFRESH, tr("Version ersetzen", "Replace version")).clicked)
    actions.push_back(
        Action::ReplaceHackVersion{.rom_id = rom_id, .set_id = set_id, .hack_id = hack_id});
  // The response is kept in a variable because it is needed twice, for the hover text and for the
  // click.
  Response export_file = row_icon_button(row, glyph::FILE_EXPORT, tr("Hack-Datei", "Hack file"));
  hover_tooltip(export_file, tr("Die reine Patch-Datei exportieren", "Export the bare patch file"));
  if (export_file.clicked)
    actions.push_back(
        Action::ExportHackFile{.rom_id = rom_id, .set_id = set_id, .hack_id = hack_id});
  if (row_glyph_button(row, glyph::EYE_OFF,
                       tr("Ausblenden\nAus der Hierarchie ausblenden (wird deaktiviert)",
                          "Hide\nHide from the hierarchy (gets disabled)"),
                       true)
          .clicked)
    actions.push_back(Action::SetHackHidden{
        .rom_id = rom_id, .set_id = set_id, .hack_id = hack_id, .hidden = true});

  // An empty optional equals no id, so without a pending request the row shows the plain delete
  // button. The first click stores the id, and only the confirm button drawn from then on queues
  // DeleteHack.
  if (state.confirm_delete == hack_id) {
    const std::string really = tr("Wirklich löschen", "Really delete");
    const TextJob job = text_job(text_of(really, 15, p.danger, FontFamily::SemiBold));
    row.place(button_size_of(job));
    if (button(really, job).clicked) {
      actions.push_back(Action::DeleteHack{.rom_id = rom_id, .set_id = set_id, .hack_id = hack_id});
      // Cleared together with queueing, so the confirmation does not stay open for a hack that is
      // about to go.
      state.confirm_delete.reset();
    }
    if (row_button(row, tr("Abbrechen", "Cancel")).clicked) state.confirm_delete.reset();
  } else {
    const std::string del = tr("Löschen", "Delete");
    row.place(button_size_of(icon_text(glyph::TRASH, del, Color32{})));
    // Replaces any other pending confirmation of the panel.
    if (danger_icon_button(del).clicked) state.confirm_delete = hack_id;
  }
  row.end();
}

// Edits the buffer in place and queues nothing; the text reaches the library only through the save
// button of hack_edit_buttons. The 260 is given to both the reserved size and the field and has to
// stay equal.
void hack_edit_name(std::string& name_buf) {
  RowLayout row;
  row_label(row, text_of("Name", 15, palette().text_muted));
  row.place(field_size(260));
  text_field("##hack_name", name_buf, 260);
  row.end();
}

// Works like hack_edit_name with a narrower field. The "##" ids differ, which keeps the two fields
// apart within the same row's ID scope.
void hack_edit_version(std::string& version_buf) {
  RowLayout row;
  row_label(row, text_of("Version", 15, palette().text_muted));
  row.place(field_size(160));
  text_field("##hack_version", version_buf, 160);
  row.end();
}

// Both buttons close the form by clearing `editing_hack`. Cancel leaves the buffers as they are,
// which does no harm because the edit button refills them before the form opens again.
void hack_edit_buttons(std::optional<uint64_t>& editing_hack, const std::string& name_buf,
                       const std::string& version_buf, const Hack& hack, ActionList& actions,
                       const Rom& rom, uint64_t set_id) {
  RowLayout row;
  const std::string save = tr("Speichern", "Save");
  row.place(button_size_of(text_job(text_of(save, 15, Color32{}))));
  if (accent_button(save).clicked) {
    // A buffer of blanks such as "   " trims to "", and the hack's current name is sent instead.
    // The version has no such fallback: a blank one is sent as empty, and the row then shows none.
    std::string name = committed_text(name_buf);
    if (name.empty()) name = hack.name;
    actions.push_back(Action::UpdateHack{.rom_id = rom.id,
                                         .set_id = set_id,
                                         .hack_id = hack.id,
                                         .name = std::move(name),
                                         .version = committed_text(version_buf)});
    editing_hack.reset();
  }
  if (row_button(row, tr("Abbrechen", "Cancel")).clicked) editing_hack.reset();
  row.end();
}

// Must be called inside an ID scope of its own, since "##enabled", "##hack_name" and the button
// labels repeat in every row; hack_section pushes the hack's id for this.
void hack_row(const Hack& hack, HackEditState state, ActionList& actions, const Rom& rom,
              uint64_t set_id, size_t position, size_t count) {
  const Palette& p = palette();
  // Moves the cursor before the box begins, so the whole frame is shifted and not just its
  // content. Level 2 gives 2 * 22 = 44 points, scaled by px().
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + px(hack_indent(hack.level)));
  BoxStyle style{.fill = hack.enabled ? p.selection_fill : p.panel,
                 .outline = hack.enabled ? p.accent.scaled(0.5f) : p.border,
                 .stroke = 1,
                 .margin_x = 12,
                 .margin_y = 12,
                 .radius = 4};
  begin_box(style);
  // Decided once per frame. A click on save, cancel or edit inside the branch changes the id only
  // for later checks, so the box is finished in the form it was begun.
  if (state.editing_hack == hack.id) {
    hack_edit_name(state.name_buf);
    hack_edit_version(state.version_buf);
    add_space(4);
    hack_edit_buttons(state.editing_hack, state.name_buf, state.version_buf, hack, actions, rom,
                      set_id);
  } else {
    hack_enable_checkbox(hack, actions, rom, set_id);
    add_space(8);
    hack_row_menu(position, count, hack, actions, rom, set_id, state);
  }
  end_box();
}

// `enabled` greys the text and is passed on to the button. The action carries only ids, so which
// hacks get applied is not fixed here.
void export_patched_button(bool enabled, ActionList& actions, const Rom& rom, uint64_t set_id) {
  const Palette& p = palette();
  const std::string text =
      tr("Ausgewählte Hacks anwenden → ROM exportieren", "Apply selected hacks → export ROM");
  const TextJob content = icon_text(glyph::DOWNLOAD, text, enabled ? p.on_accent : p.text_muted);
  if (maybe_button(text, content, ButtonLook{p.accent, 3}, enabled).clicked)
    actions.push_back(Action::ExportPatchedRom{.rom_id = rom.id, .set_id = set_id});
}

// Works in two stages: the button queues the computation, and a later frame shows the value once
// `result_crc` holds one for this ROM. The expected value is typed into a buffer and compared
// while drawing, without an action.
void result_crc_row(ActionList& actions, const Rom& rom, uint64_t set_id, std::string& expected_buf,
                    const std::optional<std::pair<uint64_t, std::string>>& result_crc) {
  const Palette& p = palette();
  RowLayout row(6, true, 4);
  Response compute =
      row_icon_button(row, glyph::CHECK, tr("Ergebnis-CRC berechnen", "Calculate result CRC"));
  hover_tooltip(compute, tr("CRC32 der gepatchten ROM berechnen (ohne zu speichern)",
                            "Calculate the CRC32 of the patched ROM (without saving)"));
  if (compute.clicked)
    actions.push_back(Action::ComputeResultCrc{.rom_id = rom.id, .set_id = set_id});

  // The last computed value stays until it is computed again.
  if (result_crc && result_crc->first == rom.id) {
    // The pair's first half was checked against this ROM's id, so a value computed for another ROM
    // is not shown here.
    const std::string& crc = result_crc->second;
    row_label(row, text_of(tr("Ergebnis-CRC:", "Result CRC:"), 12.5f, p.text_muted));
    row_label(row, text_of(crc, 13.5f, p.text, FontFamily::Monospace));
    row_label(row, text_of(tr("erwartet:", "expected:"), 12.5f, p.text_muted));
    row.place(field_size(110));
    text_field("##expected_result_crc", expected_buf, 110, "CRC");
    // The result has three states: an empty optional draws no verdict at all, while true and false
    // choose the glyph, the word and the colour.
    if (const std::optional<bool> match = crc_text_matches(expected_buf, crc)) {
      const Color32 col = *match ? p.success : p.danger;
      row_label(row, text_job(icon_glyph(*match ? glyph::CHECK : glyph::WARNING, 14, col)));
      row_label(row, text_of(*match ? tr("passt", "matches") : tr("passt nicht", "does not match"),
                             15, col));
    }
  }
  row.end();
}

}  // namespace orvel
