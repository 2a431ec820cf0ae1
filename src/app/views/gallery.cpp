/*
 * Draws the library as a scrolling grid of cover tiles and submits only the rows near the visible
 * part. gallery_view draws the controls, works out columns and rows, and opens the scroll area.
 * Inside it gallery_rows turns the scroll offset into a row range and gallery_tile draws one row
 * of that range. Textures are requested tile by tile, between the cover cache's begin_frame and
 * end_frame. A click queues the selection as an action but switches to the list view directly.
 */
#include "app/views/gallery.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/shell/frame_caches.h"
#include "app/views/filter_strip.h"
#include "app/views/library_list.h"
#include "app/views/view_covers.h"
#include "core/fileio.h"
#include "core/text.h"
#include "library/paths.h"
#include "ui/framing.h"
#include "ui/glyphs.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/view_common.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

constexpr float TILE_MARGIN = 8;

void centred_glyph(ImDrawList* dl, ImVec2 centre, const RichText& g) {
  const ImVec2 s = text_size(g);
  draw_text(dl, ImVec2(centre.x - s.x * 0.5f, centre.y - s.y * 0.5f), g);
}

}  // namespace

// `width` is in unscaled points. One gap is added because the last column needs none after it; a
// width too small for a single column still gives 1, which keeps the caller's division by the
// column count valid.
size_t gallery_columns(float width) {
  const float n = std::floor((width + GALLERY_GAP) / GALLERY_COLUMN);
  return n < 1 ? 1 : static_cast<size_t>(n);
}

// Returns a half-open range with one spare row at the end. With a pitch of 250, a view from 500 to
// 1100 and 10 rows, first is 2 and last is ceil(4.4) + 1 = 6, so rows 2 to 5 are drawn.
std::pair<size_t, size_t> gallery_row_range(float top, float bottom, float pitch, size_t rows) {
  if (pitch <= 0 || rows == 0) return {0, 0};
  const size_t first = static_cast<size_t>(std::max(0.0f, std::floor(top / pitch)));
  size_t last = static_cast<size_t>(std::max(0.0f, std::ceil(bottom / pitch))) + 1;
  if (last <= first) return {first, first};
  // Past the end, the range slides back and keeps its length: the same view over 5 rows gives {1,
  // 5}. This also covers a scroll offset left beyond a list that has become shorter, where `first`
  // alone could exceed `rows`.
  if (last > rows) {
    const size_t len = last - first;
    return {len > rows ? 0 : rows - len, rows};
  }
  return {first, last};
}

const Texture* gallery_texture(App& app, uint64_t rom_id) {
  return gallery_covers(app).texture(app, rom_id, FrameClock::now());
}

void gallery_tile_caption(App& app, const Rom& rom) {
  const Palette& p = palette();
  // Only the horizontal spacing is tightened; the vertical one keeps its current value. The push
  // must be matched by the pop below.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(px(5), ImGui::GetStyle().ItemSpacing.y));
  ImGui::BeginGroup();
  region_badge(rom.region);
  if (rom.link) {
    ImGui::SameLine();
    const bool present = linked_file_present(app, rom);
    label(present ? icon_glyph(glyph::LINK, 12, p.accent)
                  : icon_glyph(glyph::UNLINK, 12, p.danger));
  }
  if (const size_t hacks = hack_count(rom); hacks > 0) {
    ImGui::SameLine();
    label(RichText{fmt("· {}", hacks), FontFamily::Proportional, 11, p.accent});
  }
  ImGui::EndGroup();
  ImGui::PopStyleVar();
}

void gallery_tile(App& app, std::span<const uint64_t> ids, size_t columns, size_t row,
                  ActionList& actions) {
  const Palette& p = palette();
  const ViewColors& vc = view_colors();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float row_x = ImGui::GetCursorScreenPos().x;
  const float row_y = ImGui::GetCursorScreenPos().y;
  float x = row_x;
  for (size_t c = 0; c < columns; ++c) {
    const size_t i = row * columns + c;
    // The last row may be only partly filled.
    if (i >= ids.size()) break;
    const uint64_t id = ids[i];
    const Texture* tex = gallery_texture(app, id);
    const Rom* rom = view_rom(app, id);
    if (!rom) continue;
    const ImVec2 min(x, row_y);
    // Advanced only after the record was found, so an id without a ROM leaves no hole: the next
    // tile takes its place.
    x += px(GALLERY_TILE_W + GALLERY_GAP);
    const ImVec2 max(min.x + px(GALLERY_TILE_W), min.y + px(GALLERY_TILE_H));
    const bool selected = app.selected && *app.selected == id;

    // All tiles share the label "##tile", so the index sets them apart, even when two ROMs have
    // the same name.
    ImGui::PushID(static_cast<int>(i));
    ImGui::SetCursorScreenPos(min);
    const bool clicked = ImGui::InvisibleButton("##tile", ImVec2(max.x - min.x, max.y - min.y));
    record_last_item(rom->name);
    // Read at once, since these calls describe the last submitted item and the caption further
    // down submits others.
    Response r{ImGui::GetItemID(),    min,    max, ImGui::IsItemHovered(),
               ImGui::IsItemActive(), clicked};

    // The draw list paints in call order, so the background comes first, then the cover, then the
    // star on top of it.
    dl->AddRectFilled(min, max, to_imgui(selected ? p.selection_fill : p.surface), px(4));
    outline_rect(dl, min, max, 4, selected ? 1.5f : 1.0f, selected ? p.accent : p.border, true);

    const ImVec2 sq_min(min.x + px(TILE_MARGIN), min.y + px(TILE_MARGIN));
    const ImVec2 sq_max(sq_min.x + px(GALLERY_COVER), sq_min.y + px(GALLERY_COVER));
    // Both a null pointer and an empty texture lead to the placeholder.
    if (tex && *tex) {
      const TexRect uv = square_crop_rect((*tex)->width(), (*tex)->height(), rom->cover_zoom,
                                          rom->cover_off_x, rom->cover_off_y);
      dl->AddImage((*tex)->id(), sq_min, sq_max, uv.min, uv.max);
    } else {
      dl->AddRectFilled(sq_min, sq_max, to_imgui(vc.well), px(3));
      centred_glyph(dl, ImVec2((sq_min.x + sq_max.x) * 0.5f, (sq_min.y + sq_max.y) * 0.5f),
                    icon_glyph(glyph::GAMEPAD, 32, p.border));
    }
    if (rom->favorite)
      centred_glyph(dl, ImVec2(sq_max.x - px(14), sq_min.y + px(14)),
                    icon_glyph(glyph::STAR, 18, p.gold));

    // Name on one line, cut with an ellipsis; the whole name is the tile's hover text then.
    const float name_y = sq_max.y + px(6);
    const RichText name{rom->name, FontFamily::Proportional, 12.5f, p.text};
    const float name_h = text_size(name).y;
    if (draw_elided_text(dl, ImVec2(sq_min.x, name_y), name, sq_max.x - sq_min.x) && r.hovered)
      hover_text_over(min, max, rom->name);
    ImGui::SetCursorScreenPos(ImVec2(sq_min.x, name_y + name_h + ImGui::GetStyle().ItemSpacing.y));
    gallery_tile_caption(app, *rom);
    ImGui::PopID();

    if (!selected)
      hover_glow(r, 4);
    else if (r.hovered)
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    // The loop carries on after a click, so the rest of the grid is still drawn in this frame.
    if (clicked) {
      actions.push_back(Action::SelectRom{.rom_id = id});
      app.view_mode = ViewMode::List;
    }
  }
  // Back to the left edge and one row height down, whatever height the captions took.
  ImGui::SetCursorScreenPos(ImVec2(row_x, row_y + px(GALLERY_ROW)));
}

void gallery_rows(App& app, std::span<const uint64_t> ids, size_t columns, size_t rows,
                  ActionList& actions) {
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  // The distance between the tops of two rows. The range, the row positions and the total height
  // must all use this same value, or the drawn rows drift away from the scroll position.
  const float h = px(GALLERY_ROW) + spacing;
  // Scroll and height belong to the current window, so this has to run inside the scroll area's
  // child.
  const float top = ImGui::GetScrollY();
  const float bottom = top + ImGui::GetWindowHeight();
  const auto [first, last] = gallery_row_range(top, bottom, h, rows);
  // The content's top left on screen; the scroll is already taken off it, so rows are placed
  // in screen coordinates from here and never shifted by the scroll a second time.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  for (size_t r = first; r < last; ++r) {
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + static_cast<float>(r) * h));
    gallery_tile(app, ids, columns, r, actions);
  }
  // The scroll area stands for every row, drawn or not.
  ImGui::SetCursorScreenPos(
      ImVec2(origin.x, origin.y + std::max(0.0f, static_cast<float>(rows) * h - spacing)));
  ImGui::Dummy(ImVec2(0, 0));
}

void gallery_view(App& app, std::span<const uint64_t> ids, size_t system_total,
                  ActionList& actions) {
  if (!view_controls(app, ids.size(), system_total, actions, 8, glyph::IMAGES, 30)) return;
  // Back from screen units to points, the unit gallery_columns calculates in.
  const float width = ImGui::GetContentRegionAvail().x / ui_scale();
  const size_t columns = gallery_columns(width);
  // Rounded up, so that 10 ROMs in 4 columns give (10 + 3) / 4 = 3 rows.
  const size_t rows = (ids.size() + columns - 1) / columns;
  ImGui::BeginChild("##gallery_grid", ImGui::GetContentRegionAvail(), false);
  ViewCovers& covers = gallery_covers(app);
  covers.begin_frame(app, FrameClock::now());
  gallery_rows(app, ids, columns, rows, actions);
  covers.end_frame(app);
  ImGui::EndChild();
}

}  // namespace orvel
