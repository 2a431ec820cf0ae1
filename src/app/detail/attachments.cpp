/*
 * Measures and draws one ROM's attachments. For each file attachment_rows chooses between
 * attachment_chip and rename_chip by comparing the file's id with the caller's rename id, which
 * persists between frames together with the name buffer. A chip is measured first, placed in the
 * outer wrapping row and then filled through an inner row of its own, so the measured and the
 * drawn parts have to match. Clicks change the rename state directly or add an action to the list.
 */
#include "app/detail/attachments.h"

#include <imgui.h>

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

constexpr float RENAME_FIELD_WIDTH = 190;
// chip_size and chip_style both use these margins, so the space reserved for a chip and the box
// drawn in it change together.
constexpr float CHIP_MARGIN_X = 8, CHIP_MARGIN_Y = 5, CHIP_GAP = 4;

TextJob open_job(const Attachment& a) {
  const Color32 col = palette().text;
  TextJob job;
  job.runs.push_back({icon_glyph(attachment_icon(a.name), 15, col), 0});
  job.runs.push_back({text_of(a.name, 15, col), 6});
  return job;
}

// The colour has no effect on the size, so an empty one serves for measuring. The 15 has to stay
// equal to the size the chips pass to glyph_button.
ImVec2 glyph_size(ImWchar cp) { return button_size_of(text_job(icon_glyph(cp, 15, Color32{}))); }

// The outer size of a chip whose items are `sizes` apart by `gap` points.
ImVec2 chip_size(std::initializer_list<ImVec2> sizes, float gap) {
  // Widths add up while the tallest item sets the height. At scale 1, items 80, 20 and 20 wide and
  // 20 high with gap 4 give 120 + 2 * 4 + 16 = 144 by 20 + 10 = 30. The list needs at least one
  // item, as the number of gaps is its size minus one.
  float w = 0, h = 0;
  for (ImVec2 s : sizes) {
    w += s.x;
    h = std::max(h, s.y);
  }
  w += px(gap) * static_cast<float>(sizes.size() - 1);
  return ImVec2(w + px(CHIP_MARGIN_X * 2), h + px(CHIP_MARGIN_Y * 2));
}

BoxStyle chip_style(bool renaming) {
  const Palette& p = palette();
  return BoxStyle{.fill = renaming ? p.panel : p.surface,
                  .outline = renaming ? p.accent : p.border,
                  .stroke = 1,
                  .margin_x = CHIP_MARGIN_X,
                  .margin_y = CHIP_MARGIN_Y,
                  .radius = 3,
                  .full_width = false};
}

void attachment_chip(const Attachment& a, std::optional<uint64_t>& renaming, std::string& name_buf,
                     ActionList& actions, const Rom& rom, RowLayout& chips) {
  const Palette& p = palette();
  const TextJob open = open_job(a);
  const std::string rename_tip = tr("Umbenennen", "Rename");
  const std::string delete_tip = tr("Löschen", "Delete");
  // Lists the parts in the order they are drawn below. A part added to the chip has to be added
  // here too, or the wrapping row reserves too little room for it.
  chips.place(chip_size(
      {frameless_size_of(open), glyph_size(glyph::EDIT), glyph_size(glyph::TRASH)}, CHIP_GAP));
  begin_box(chip_style(false));
  RowLayout row(CHIP_GAP);
  row.place(frameless_size_of(open));
  // The name is shown, never used as the button's id.
  const Response opened = frameless_button("##open", open, tr("Öffnen", "Open"));
  record_last_item(a.name);
  if (opened.clicked)
    actions.push_back(Action::OpenAttachment{.rom_id = rom.id, .attachment_id = a.id});
  row.place(glyph_size(glyph::EDIT));
  if (glyph_button(rename_tip, glyph::EDIT, 15, p.text_muted, rename_tip).clicked) {
    // One buffer serves all chips, so starting a rename here drops text typed for another
    // attachment. This chip turns into the field when the rows are next drawn.
    name_buf = a.name;
    renaming = a.id;
  }
  row.place(glyph_size(glyph::TRASH));
  // Attachments go at once; they are copies and the source file stays where it was.
  if (glyph_button(delete_tip, glyph::TRASH, 15, p.danger, delete_tip).clicked)
    actions.push_back(Action::DeleteAttachment{.rom_id = rom.id, .attachment_id = a.id});
  row.end();
  end_box();
}

void rename_chip(const Attachment& a, std::optional<uint64_t>& renaming, std::string& name_buf,
                 ActionList& actions, const Rom& rom, RowLayout& chips) {
  const Palette& p = palette();
  // The style's spacing is already scaled, while chip_size and RowLayout take points and scale
  // them again: 16 at scale 2 becomes 8 here.
  const float gap = ImGui::GetStyle().ItemSpacing.x / ui_scale();
  const std::string ok = "OK";
  const ImVec2 ok_size = button_size_of(text_job(text_of(ok, 15, Color32{})));
  const std::string cancel_tip = tr("Abbrechen", "Cancel");
  chips.place(chip_size({field_size(RENAME_FIELD_WIDTH), ok_size, glyph_size(glyph::CLOSE)}, gap));
  begin_box(chip_style(true));
  RowLayout row(gap);
  row.place(field_size(RENAME_FIELD_WIDTH));
  // Only "OK" commits: Enter and leaving the field keep the rename open.
  text_field("##attachment_name", name_buf, RENAME_FIELD_WIDTH);
  row.place(ok_size);
  if (accent_button(ok).clicked) {
    actions.push_back(Action::RenameAttachment{
        .rom_id = rom.id, .attachment_id = a.id, .name = committed_text(name_buf)});
    renaming.reset();
  }
  row.place(glyph_size(glyph::CLOSE));
  if (glyph_button(cancel_tip, glyph::CLOSE, 15, p.text_muted, cancel_tip).clicked)
    renaming.reset();
  row.end();
  end_box();
}

}  // namespace

ImWchar attachment_icon(std::string_view name) {
  const size_t dot = name.rfind('.');
  // "Guide.v2.PDF" is looked up as "pdf" and gets the document icon, "archive.tar.gz" as "gz" and
  // gets the plain one. A file named just "pdf" counts as a document as well.
  const std::string ext = ascii_lower(dot == std::string_view::npos ? name : name.substr(dot + 1));
  static constexpr std::string_view DOCUMENTS[] = {"txt", "nfo", "rtf", "doc",
                                                   "pdf", "log", "md",  "docx"};
  static constexpr std::string_view PICTURES[] = {"png", "jpg", "bmp", "gif", "jpeg", "webp"};
  if (std::ranges::find(DOCUMENTS, ext) != std::end(DOCUMENTS)) return glyph::NOTES;
  if (std::ranges::find(PICTURES, ext) != std::end(PICTURES)) return glyph::IMAGE;
  return glyph::ATTACHMENTS;
}

void attach_button(const Rom& rom, ActionList& actions) {
  if (icon_button(glyph::PLUS, tr("Datei anhängen", "Attach file")).clicked)
    actions.push_back(Action::AttachFiles{.rom_id = rom.id});
}

void attachments_header(const Rom& rom, ActionList& actions) {
  RowLayout row;
  const std::string heading =
      fmt(tr("Dateien / Anleitungen ({})", "Files / manuals ({})"), rom.attachments.size());
  row.place(section_heading_size(glyph::ATTACHMENTS, heading));
  section_heading(glyph::ATTACHMENTS, heading);
  // This has to be the same glyph and text that attach_button draws, because the right-aligned
  // position is worked out from the measured width.
  row.place_right(
      button_size_of(icon_text(glyph::PLUS, tr("Datei anhängen", "Attach file"), Color32{})));
  attach_button(rom, actions);
  row.end();
}

void attachment_rows(const Rom& rom, std::optional<uint64_t>& renaming_attachment,
                     std::string& attachment_name_buf, ActionList& actions) {
  RowLayout chips(8, true, 6);
  for (const Attachment& a : rom.attachments) {
    // The chips share widget labels such as "##open", so the record's id keeps their ImGui ids
    // apart, even when two files have the same name.
    push_record_id(a.id);
    if (renaming_attachment == a.id)
      rename_chip(a, renaming_attachment, attachment_name_buf, actions, rom, chips);
    else
      attachment_chip(a, renaming_attachment, attachment_name_buf, actions, rom, chips);
    ImGui::PopID();
  }
  chips.end();
}

}  // namespace orvel
