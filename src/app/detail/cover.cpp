/*
 * Draws the cover block in two ImGui groups, left_column and right_column, which cover_block puts
 * side by side or one below the other. Pointer input on the picture runs from cover_square through
 * framing_gesture into cover_framing, which writes to the record in app.db, while the drawing
 * reads the frame's copy of the ROM. app.db_dirty carries an unsaved framing from one frame to the
 * next until cover_framing saves it. The buttons for covers, links and export only queue actions
 * with the ROM's id.
 */
#include "app/detail/cover.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/detail/info.h"
#include "core/dat.h"
#include "core/text.h"
#include "library/roms.h"
#include "library/store.h"
#include "ui/framing.h"
#include "ui/glyphs.h"
#include "ui/layout.h"
#include "ui/repaint.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

// The cover frame has to fit in this width: the 288-point square with a margin of 4 on both sides
// takes 296.
constexpr float LEFT_COLUMN = 300;
constexpr float COLUMN_GAP = 18;
// Beside the cover the info grid and the rows under it need this much room; in a narrower
// panel they stand below the cover, so that nothing is cut at the panel's right edge.
constexpr float RIGHT_COLUMN_MIN = 360;
// The zoom factor grows by this much per point of wheel movement: 100 points multiply the zoom by
// 1.15.
constexpr float ZOOM_PER_POINT = 0.0015f;

// A value from the record that is no number (a broken db.json) falls back to the default.
float clamped(float v, float lo, float hi, float fallback) {
  // The test has to come first: every comparison with NaN is false, so std::clamp would hand NaN
  // back unchanged. Infinities need no such care, they end at a limit.
  return std::isnan(v) ? fallback : std::clamp(v, lo, hi);
}

// The toolkit has no busy indicator of its own: a three-quarter ring turning once a second,
// one widget high, centred on `centre`.
void spinner(ImDrawList* dl, ImVec2 centre) {
  const float radius = frame_height() * 0.5f - px(2);
  // GetTime counts seconds, so the start angle grows by a full 2 pi per second; after 0.25 s the
  // ring has made a quarter turn.
  const float start = static_cast<float>(ImGui::GetTime()) * 2.0f * IM_PI;
  dl->PathArcTo(centre, radius, start, start + 1.5f * IM_PI, 24);
  dl->PathStroke(to_imgui(palette().text), 0, px(2));
  request_frame();  // it turns while it is shown
}

// The square inside the cover frame: the framed crop of the cover with its gestures, or the
// placeholder (the spinner while a search runs).
void cover_square(App& app, const Rom& rom, bool busy) {
  const Palette& p = palette();
  const float side = px(COVER_SQUARE);
  // Taken before the button is submitted, because that moves the cursor on. The button reserves
  // the square with or without a picture, so the layout below does not depend on which of the two
  // is drawn.
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + side, min.y + side);
  ImGui::InvisibleButton("##cover", ImVec2(side, side));
  record_last_item("##cover");
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);

  // Both the cover entry and the texture inside it can be empty. From here on a null pointer
  // stands for either case, and the double dereference below relies on that.
  const Texture* texture =
      app.detail_cover && app.detail_cover->texture ? &app.detail_cover->texture : nullptr;
  if (!texture) {
    if (busy) {
      spinner(dl, centre);
    } else {
      const RichText g = icon_glyph(glyph::IMAGES, 30, p.text_muted);
      const ImVec2 s = text_size(g);
      draw_text(dl, ImVec2(centre.x - s.x * 0.5f, centre.y - s.y * 0.5f), g);
    }
    // Without a picture there is nothing to frame, so no gesture is read and cover_framing does
    // not run.
    return;
  }

  const TextureData& tex = **texture;
  // The crop comes from the frame's copy and is drawn before the gesture is read, so a movement
  // made now becomes visible with the next frame's copy.
  const TexRect uv =
      square_crop_rect(tex.width(), tex.height(), rom.cover_zoom, rom.cover_off_x, rom.cover_off_y);
  dl->AddImage(tex.id(), min, max, uv.min, uv.max);

  const CoverGesture g = framing_gesture(min, max);
  // The panel's scroll area reads the wheel when the next frame begins; this keeps it still
  // while the pointer is over the cover.
  if (g.hovered) ImGui::SetItemUsingMouseWheel();
  // Called on every frame that shows a picture, also without a gesture, because the first quiet
  // frame after a drag is the one that saves.
  if (cover_framing(app, rom, g)) consume_wheel();
}

void cover_buttons(const Rom& rom, ActionList& actions, bool busy) {
  const Palette& p = palette();
  const std::string auto_label = tr("Automatisch laden", "Load automatically");
  // While a search runs the button is disabled and its text muted, so a second search cannot be
  // queued from here. The other two ways of getting a cover stay available.
  if (maybe_button(auto_label,
                   icon_text(glyph::DOWNLOAD, auto_label, busy ? p.text_muted : p.on_accent),
                   ButtonLook{p.accent, 3}, !busy)
          .clicked)
    actions.push_back(Action::AutoFindCover{rom.id});
  add_space(4);
  const Response pick =
      icon_button(glyph::IMAGES, tr("Aus Datenbank wählen …", "Choose from database …"));
  hover_tooltip(pick, tr("Cover selbst aus der Datenbank aussuchen",
                         "Pick the cover yourself from the database"));
  if (pick.clicked) actions.push_back(Action::OpenCoverBrowser{rom.id});
  add_space(4);
  if (icon_button(glyph::IMAGE, tr("Cover aus Datei …", "Cover from file …")).clicked)
    actions.push_back(Action::SetCoverFromFile{rom.id});
}

void left_column(App& app, const Rom& rom, ActionList& actions) {
  // True while a search runs for whichever ROM; the id is not compared with this one.
  const bool busy = app.cover_search_rom.has_value();
  // The group turns the column into a single item, which lets SameLine in cover_block place the
  // right column beside all of it and not beside its last button.
  ImGui::BeginGroup();
  reserve_width(LEFT_COLUMN);
  BoxStyle frame = panel_box_style();
  frame.margin_x = frame.margin_y = 4;
  frame.radius = 4;
  frame.stroke = 1;
  frame.full_width = false;
  begin_box(frame);
  cover_square(app, rom, busy);
  end_box();
  if (app.detail_cover && app.detail_cover->texture) {
    add_space(4);
    cover_preview(app, rom);
    add_space(8);
  } else {
    add_space(8);
  }
  cover_buttons(rom, actions, busy);
  ImGui::EndGroup();
}

void source_rows(App& app, const Rom& rom, ActionList& actions) {
  if (!rom.link) {
    in_database_row();
    add_space(14);
    return;
  }
  // Looked up once per drawing and passed to both the status row and the menu, so the two cannot
  // disagree within a frame.
  const bool present = rom_file_present(app.paths.roms_dir, rom);
  link_row(present);
  wrapped_label(text_of(*rom.link, 11.5f, palette().text_muted));
  add_space(6);
  linked_file_menu(actions, rom, present);
  add_space(14);
}

void right_column(App& app, const Rom& rom, ActionList& actions,
                  std::optional<std::string_view> dat_name, bool dat_loaded) {
  const Palette& p = palette();
  ImGui::BeginGroup();
  // 16 points between the columns and 8 between the rows.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(px(8), px(4)));
  // EndTable may only follow a BeginTable that returned true. The padding is pushed before the
  // table starts and popped in either case, which keeps the style stack balanced.
  if (ImGui::BeginTable("##cover_info_grid", 2,
                        ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoPadOuterX)) {
    // The values take what the labels leave; a value longer than that ends in "…".
    ImGui::TableSetupColumn("##label", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("##value", ImGuiTableColumnFlags_WidthStretch);
    info_grid(rom, dat_name, dat_loaded, actions);
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  add_space(12);
  expected_crc_row(app.expected_crc_buf, rom);
  add_space(16);
  label(text_of(tr("Quelle", "Source"), 13, p.text_muted));
  add_space(4);
  source_rows(app, rom, actions);
  label(text_of(tr("Original-ROM", "Original ROM"), 13, p.text_muted));
  add_space(4);
  if (accent_icon_button(glyph::DOWNLOAD, tr("Original-ROM exportieren", "Export original ROM"))
          .clicked)
    actions.push_back(Action::ExportOriginalRom{rom.id});
  ImGui::EndGroup();
}

}  // namespace

bool cover_info_beside(float available_points) {
  // The limit is 300 + 18 + 360 = 678 points: at 678 the grid stands beside the cover, at 677
  // below it.
  return available_points >= LEFT_COLUMN + COLUMN_GAP + RIGHT_COLUMN_MIN;
}

bool cover_framing(App& app, const Rom& copy, const CoverGesture& g) {
  float zoom = copy.cover_zoom, x = copy.cover_off_x, y = copy.cover_off_y;
  bool write = false, consumed = false;
  if (g.dragged) {
    // A movement across the whole square covers the whole offset range.
    x -= 2.0f * g.drag_points.x / COVER_SQUARE;
    // The offsets run from -1 to 1, hence the factor 2: dragging by 144 of the 288 points changes
    // an offset by 1. The sign is negative because the crop has to move against the pointer for
    // the picture to follow it.
    y -= 2.0f * g.drag_points.y / COVER_SQUARE;
    write = true;
  }
  if (g.hovered && g.wheel_points != 0.0f) {
    // Zooming multiplies, so a step feels alike at every zoom: 100 points take 2.0 to 2.3. A
    // strong backward turn can make the factor negative, as -1000 points give -0.5; the clamp
    // below then ends at the minimum.
    zoom *= 1.0f + ZOOM_PER_POINT * g.wheel_points;
    consumed = true;
    write = true;
  }
  if (write) {
    // The record is looked up by id because `copy` is not the stored one; a ROM no longer in the
    // library is skipped. All three values are written together, so one gesture also replaces a
    // NaN in a value it did not change.
    if (Rom* r = find_rom(app.db, copy.id)) {
      r->cover_zoom = clamped(zoom, COVER_ZOOM_MIN, COVER_ZOOM_MAX, 1.0f);
      r->cover_off_x = clamped(x, -1.0f, 1.0f, 0.0f);
      r->cover_off_y = clamped(y, -1.0f, 1.0f, 0.0f);
    }
    app.db_dirty = true;
  }
  const float wheel_left = consumed ? 0.0f : g.wheel_points;
  // Tests the flag and not `write`, since a drag is saved in a later frame that writes nothing. A
  // wheel step over the square counts as used up and is saved in the same frame, unless a drag is
  // under way. Wheel movement elsewhere puts the save off.
  if (app.db_dirty && wheel_left == 0.0f && !g.dragged) {
    (void)save_database(app.paths.db_json, app.db);  // a failed save waits for the next one
    app.db_dirty = false;
  }
  return consumed;
}

void cover_preview(App& app, const Rom& rom) {
  const Palette& p = palette();
  RowLayout row(8);
  row_label(row, text_of(tr("Ziehen zum Verschieben · Scrollen zum Zoomen",
                            "Drag to move · scroll to zoom"),
                         11, p.text_muted));
  // Exact comparison works here because the reset below stores exactly these values, and so does
  // the clamp when a zoom ends at its minimum.
  if (rom.cover_zoom != 1.0f || rom.cover_off_x != 0.0f || rom.cover_off_y != 0.0f) {
    const std::string reset = tr("Zurücksetzen", "Reset");
    const TextJob face = text_job(text_of(reset, 11, p.accent));
    row.place(frameless_size_of(face));
    // A click is complete in one frame, so the reset saves directly instead of going through
    // app.db_dirty.
    if (frameless_button(reset, face).clicked) {
      if (Rom* r = find_rom(app.db, rom.id)) {
        r->cover_zoom = 1.0f;
        r->cover_off_x = 0.0f;
        r->cover_off_y = 0.0f;
      }
      (void)save_database(app.paths.db_json, app.db);
    }
  }
  row.end();
}

void expected_crc_row(std::string& expected_crc_buf, const Rom& rom) {
  const Palette& p = palette();
  RowLayout row(6, true);  // the verdict moves below the field when the column is narrow
  row_label(row, text_of(tr("Erwartete CRC", "Expected CRC"), 13, p.text_muted));
  row.place(field_size(120));
  text_field("##expected_crc", expected_crc_buf, 120, tr("z. B. 20E4E71E", "e.g. 20E4E71E"));
  // Evaluated after the field has run, so the verdict is about the text as edited in this frame.
  // Without a verdict the row ends with the field.
  if (const std::optional<bool> verdict = crc_text_matches(expected_crc_buf, rom.crc32)) {
    const Color32 c = *verdict ? p.success : p.danger;
    row_label(row, icon_glyph(*verdict ? glyph::CHECK : glyph::WARNING, 14, c));
    row_label(row, text_of(*verdict ? tr("passt", "matches") : tr("passt nicht", "does not match"),
                           15, c));
  }
  row.end();
}

void link_row(bool file_present) {
  const Palette& p = palette();
  RowLayout row(6);
  if (file_present) {
    row_label(row, icon_glyph(glyph::LINK, 14, p.accent));
    row_label(row, text_of(tr("Verknüpft", "Linked"), 15, p.text));
  } else {
    row_label(row, icon_glyph(glyph::UNLINK, 14, p.danger));
    row_label(row, text_of(tr("Verknüpfung fehlt", "Link missing"), 15, p.danger));
  }
  row.end();
}

void in_database_row() {
  const Palette& p = palette();
  RowLayout row(6);
  row_label(row, icon_glyph(glyph::CHECK, 14, p.success));
  row_label(row, text_of(tr("In Datenbank", "In database"), 15, p.text));
  row.end();
}

void linked_file_menu(ActionList& actions, const Rom& rom, bool file_present) {
  const Palette& p = palette();
  RowLayout row(8, true);
  const std::string copy = tr("In Datenbank kopieren", "Copy into database");
  row.place(button_size_of(icon_text(glyph::COPY, copy, p.text)));
  const Response c = icon_button(glyph::COPY, copy);
  hover_tooltip(c, tr("Die verknüpfte Datei in die Datenbank kopieren (wird importiert)",
                      "Copy the linked file into the database (it becomes imported)"));
  if (c.clicked) actions.push_back(Action::CopyLinkedRomIntoDatabase{rom.id});
  // Measured and placed only when it is drawn, so a present file leaves no gap in the row.
  if (!file_present) {
    const std::string relink = tr("Verknüpfung neu zuweisen", "Reassign link");
    row.place(button_size_of(icon_text(glyph::LINK, relink, p.text)));
    if (icon_button(glyph::LINK, relink).clicked) actions.push_back(Action::RelinkRom{rom.id});
  }
  row.end();
}

void cover_block(App& app, const Rom& rom, ActionList& actions,
                 std::optional<std::string_view> dat_name, bool dat_loaded) {
  // The available width comes in scaled units, while cover_info_beside compares points, so the
  // switch happens at the same layout width at every scale.
  const bool beside = cover_info_beside(ImGui::GetContentRegionAvail().x / ui_scale());
  left_column(app, rom, actions);
  if (beside)
    ImGui::SameLine(0, px(COLUMN_GAP));
  else
    add_space(COLUMN_GAP);
  right_column(app, rom, actions, dat_name, dat_loaded);
}

}  // namespace orvel
