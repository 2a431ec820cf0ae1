/*
 * Draws the cover browser from the CoverBrowser state and reports clicks as Actions, so loading
 * the list, fetching a preview and applying it are left to whoever handles them. shown_cover_names
 * yields the rows that cover_db_window takes as `shown`, filtering again only when the list or the
 * search text has changed. The rows are views into the loaded names, so that list must stay alive
 * and unchanged until the window is drawn. Switching the image type is the one click that also
 * edits the state directly, dropping the preview of the old type.
 */
#include "app/windows/cover_picker.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "core/fuzzy.h"
#include "core/text.h"
#include "core/unicode.h"
#include "ui/glyphs.h"
#include "ui/layout.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

// Column sizes are given before scaling and pass through px() where they are used.
constexpr float NAMES_WIDTH = 300;
constexpr float COLUMN_HEIGHT = 360;
constexpr float PREVIEW_WIDTH = 220;
// The box a preview is fitted into is smaller than the 220 x 360 column, which leaves room for the
// heading above the picture.
constexpr float PREVIEW_FIT_W = 210, PREVIEW_FIT_H = 260;
constexpr float SEARCH_WIDTH = 320;

// A three-quarter ring turning once a second, one widget high, as an item of its own.
void spinner() {
  const float side = frame_height();
  const ImVec2 min = ImGui::GetCursorScreenPos();
  // Reserves the square in the layout first; the arc is then painted over it and takes no space
  // itself.
  ImGui::Dummy(ImVec2(side, side));
  record_last_item("##spinner");
  const ImVec2 centre(min.x + side * 0.5f, min.y + side * 0.5f);
  // One full turn per second: at 0.25 s the arc starts a quarter turn further on.
  const float start = static_cast<float>(ImGui::GetTime()) * 2.0f * IM_PI;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The radius is drawn in by the stroke's width, so the ring stays inside its square.
  dl->PathArcTo(centre, side * 0.5f - px(2), start, start + 1.5f * IM_PI, 24);
  dl->PathStroke(to_imgui(palette().text), 0, px(2));
}

// Moves the cursor so that an item `width` wide is centred in `area` from `left`.
void centre_next(float left, float area, float width) {
  // Works in screen coordinates, so `left` must come from GetCursorScreenPos. A window-relative
  // value would be off by the window's position.
  ImGui::SetCursorScreenPos(
      ImVec2(left + std::max(0.0f, (area - width) * 0.5f), ImGui::GetCursorScreenPos().y));
}

void centred_spinner(float left, float area) {
  centre_next(left, area, frame_height());
  spinner();
}

// A selectable with one of our own labels, recorded under it for tests.
bool kind_choice(const std::string& text, bool selected) {
  // An explicit size keeps the selectable as wide as its text. With a width of 0 it would take the
  // rest of the row and leave no room for the next choice.
  const ImVec2 size = ImGui::CalcTextSize(text.c_str());
  const bool clicked = ImGui::Selectable(text.c_str(), selected, 0, size);
  record_last_item(text);
  return clicked;
}

void open_in_browser_button(const CoverBrowser& picker, ActionList& actions) {
  const std::string text = tr("Im Browser öffnen", "Open in browser");
  const ImVec2 size = button_size_of(icon_text(glyph::EXTERNAL_LINK, text, {}));
  const float right = ImGui::GetWindowContentRegionMax().x;
  // Pushes the button to the right edge: with the edge at 600 and a button 150 wide it starts at
  // 450. In a window too narrow for that, the maximum keeps it from starting left of the line.
  ImGui::SameLine(std::max(ImGui::GetCursorPosX(), right - size.x));
  if (icon_button(glyph::EXTERNAL_LINK, text).clicked)
    actions.push_back(Action::OpenCoverWebsite{picker.rom_id});
}

void cover_kind_row(CoverBrowser& picker, ActionList& actions) {
  const Palette& p = palette();
  const float line = frame_height();
  const float top = ImGui::GetCursorPosY();
  // Centres an item of height h in the row: in a row 24 high, an item 14 high starts 5 below
  // `top`. SameLine puts the cursor back to the line's own height, so this has to be called after
  // it.
  auto centred = [&](float h) { ImGui::SetCursorPosY(top + std::max(0.0f, (line - h) * 0.5f)); };
  const RichText kind_label = text_of(tr("Bildart", "Image type"), 13, p.text_muted);
  centred(text_size(kind_label).y);
  label(kind_label);
  constexpr CoverKind KINDS[] = {CoverKind::Boxart, CoverKind::TitleScreen, CoverKind::Screenshot};
  for (CoverKind kind : KINDS) {
    ImGui::SameLine(0, px(8));
    centred(ImGui::GetTextLineHeight());
    // kind_choice stands first so that every choice is drawn. A click on the type already chosen
    // is ignored and keeps the finished preview.
    if (!kind_choice(cover_kind_label(kind), picker.kind == kind) || picker.kind == kind) continue;
    picker.kind = kind;
    // The preview, its error and the download belong to the old type. Without the reset, Apply
    // would stay enabled for a picture of the wrong type.
    picker.preview.reset();
    picker.preview_error.reset();
    picker.downloaded.reset();
    // The chosen name survives the switch, so its picture is asked for again in the new type.
    if (picker.selected) actions.push_back(Action::PreviewCover{*picker.selected});
  }
  centred(line);
  open_in_browser_button(picker, actions);
}

void cover_search_field(CoverBrowser& picker, bool loading) {
  const Palette& p = palette();
  RowLayout row(8);
  row_label(row, icon_glyph(glyph::SEARCH, 15, p.text_muted));
  row.place(field_size(SEARCH_WIDTH));
  // Edits picker.search in place; shown_cover_names notices the change by comparing it with the
  // text it last filtered by.
  text_field("##cover_search", picker.search, SEARCH_WIDTH, tr("Spiel suchen …", "Search game …"));
  record_last_item("##cover_search");
  if (loading) {
    row.place(ImVec2(frame_height(), frame_height()));
    spinner();
  }
  row.end();
}

void cover_name_rows(const CoverBrowser& picker, std::span<const std::string_view> shown,
                     ActionList& actions) {
  const Palette& p = palette();
  if (shown.empty()) {
    label(text_of(tr("Keine Treffer.", "No matches."), 15, p.text_muted));
    return;
  }
  const float width = ImGui::GetContentRegionAvail().x;
  const float row_h = ImGui::GetTextLineHeight();
  ImGuiListClipper clipper;
  // Only rows in sight are submitted. The clipper computes positions from this height, so it has
  // to equal a row's text height plus the item spacing.
  clipper.Begin(static_cast<int>(shown.size()), ImGui::GetTextLineHeightWithSpacing());
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const std::string_view name = shown[static_cast<size_t>(i)];
      // All rows use the same label, so the index is what gives each its own ImGui ID.
      ImGui::PushID(i);
      const bool selected = picker.selected && *picker.selected == name;
      // Taken before the selectable moves the cursor on, so that the name is painted over its own
      // row.
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const bool clicked = ImGui::Selectable("##cover_name", selected, 0, ImVec2(width, row_h));
      record_last_item(name);
      // The name is drawn, not passed as the selectable's label: it is outside text.
      ImGui::GetWindowDrawList()->AddText(at, to_imgui(p.text), name.data(),
                                          name.data() + name.size());
      ImGui::PopID();
      // The name is copied into the action, which may be handled after the view has become
      // invalid.
      if (clicked) actions.push_back(Action::PreviewCover{std::string(name)});
    }
  }
}

void preview_column(const CoverBrowser& picker) {
  const Palette& p = palette();
  // Grouped so that the heading and whatever stands below it count as one item in the row of
  // columns.
  ImGui::BeginGroup();
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float width = px(PREVIEW_WIDTH);
  label(text_of(tr("Vorschau", "Preview"), 13, p.text_muted));
  add_space(6);
  const float left = ImGui::GetCursorScreenPos().x;
  // The order of the cases matters: a pending request hides an older picture or error, a texture
  // goes before an error, and an error shows only while a name is selected. Otherwise the hint to
  // pick an entry appears.
  if (picker.pending) {
    add_space(80);
    centred_spinner(left, width);
  } else if (picker.preview && picker.preview->texture) {
    const TextureData& tex = *picker.preview->texture;
    const ImVec2 size = cover_preview_size(tex.width(), tex.height());
    ImGui::Image(tex.id(), ImVec2(px(size.x), px(size.y)));
  } else if (picker.selected && picker.preview_error) {
    // The status line says the same, but a window may stand over it.
    add_space(80);
    wrapped_label(text_of(*picker.preview_error, 15, p.danger), width);
  } else {
    add_space(80);
    centred_label(
        text_of(tr("Links einen Eintrag wählen.", "Pick an entry on the left."), 15, p.text_muted),
        width);
  }
  // The column keeps its size whatever it shows.
  ImGui::SetCursorScreenPos(top);
  ImGui::Dummy(ImVec2(width, px(COLUMN_HEIGHT)));
  ImGui::EndGroup();
}

void cover_browser_columns(const CoverBrowser& picker, std::span<const std::string_view> shown,
                           ActionList& actions) {
  // At least one row, so that the "no matches" text has room when the list is empty.
  const float rows = static_cast<float>(std::max<size_t>(shown.size(), 1));
  // With a line height of 20 and a padding of 8, 3 rows need 76. At a scale of 1, 50 rows would
  // need 1016 and are capped at 360, beyond which the child scrolls.
  const float needed =
      rows * ImGui::GetTextLineHeightWithSpacing() + ImGui::GetStyle().WindowPadding.y * 2;
  ImGui::BeginChild("##cover_names", ImVec2(px(NAMES_WIDTH), std::min(needed, px(COLUMN_HEIGHT))),
                    false);
  cover_name_rows(picker, shown, actions);
  ImGui::EndChild();
  ImGui::SameLine();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The half pixel puts the line on pixel centres, so it stays one pixel wide and sharp. It is
  // only painted; the item after it reserves its place in the row.
  ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x + 0.5f, at.y),
                                      ImVec2(at.x + 0.5f, at.y + px(COLUMN_HEIGHT)),
                                      to_imgui(palette().border), 1.0f);
  ImGui::Dummy(ImVec2(1, px(COLUMN_HEIGHT)));
  ImGui::SameLine();
  preview_column(picker);
}

void cover_apply_row(const CoverBrowser& picker, ActionList& actions) {
  const Palette& p = palette();
  // Apply needs a finished download, not just a selected name. Until then the button is drawn
  // muted and disabled.
  const bool ready = picker.downloaded.has_value();
  const std::string apply = tr("Übernehmen", "Apply");
  if (maybe_button(apply, icon_text(glyph::CHECK, apply, ready ? p.on_accent : p.text_muted),
                   ButtonLook{p.accent, 3}, ready)
          .clicked)
    actions.push_back(Action::ApplyCoverPreview{});
  ImGui::SameLine(0, px(8));
  if (plain_button(tr("Abbrechen", "Cancel")).clicked)
    actions.push_back(Action::CloseCoverBrowser{});
}

void load_list_block(bool loading, ActionList& actions) {
  const Palette& p = palette();
  add_space(12);
  const float left = ImGui::GetCursorScreenPos().x;
  const float width = ImGui::GetContentRegionAvail().x;
  centred_label(text_of(tr("Die Datenbank-Liste ist noch nicht geladen.",
                           "The database list is not loaded yet."),
                        15, p.text),
                width);
  add_space(8);
  // The spinner takes the button's place while loading, so a second load cannot be started from
  // here.
  if (loading) {
    centred_spinner(left, width);
    centred_label(text_of(tr("wird geladen …", "loading …"), 12, p.text_muted), width);
  } else {
    const std::string text = tr("Datenbank laden", "Load database");
    centre_next(left, width, button_size_of(icon_text(glyph::DOWNLOAD, text, {})).x);
    if (accent_icon_button(glyph::DOWNLOAD, text).clicked)
      actions.push_back(Action::LoadCoverNames{});
  }
  add_space(6);
  centred_label(text_of(tr("Einmalig ein paar Sekunden – danach lokal zwischengespeichert.",
                           "Takes a few seconds once – cached locally afterwards."),
                        12, p.text_muted),
                width);
  add_space(12);
  ImGui::Dummy(ImVec2(0, 0));
}

// The window grows when the list arrives; it is moved up so that it does not reach past the
// bottom of the main window.
void keep_on_screen() {
  // Runs before the window's contents are laid out, so growth caused by them is corrected in a
  // later frame. In a main window 800 high from 0, a window at 500 that is 400 high moves up to
  // 400. One 900 high stops at 0, which keeps its top reachable.
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  const float bottom = vp->Pos.y + vp->Size.y;
  if (pos.y + size.y > bottom)
    ImGui::SetWindowPos(ImVec2(pos.x, std::max(vp->Pos.y, bottom - size.y)));
}

}  // namespace

void sort_name_hits(std::vector<NameHit>& hits, size_t keep) {
  // Ordering by (score, index) gives what a stable sort by score gives.
  auto better = [](const NameHit& a, const NameHit& b) {
    return a.score != b.score ? a.score > b.score : a.index < b.index;
  };
  // Limits the count to the hits present, since partial_sort needs its middle iterator inside the
  // range. Only the first `keep` hits get sorted; the rest are cut off.
  keep = std::min(keep, hits.size());
  std::partial_sort(hits.begin(), hits.begin() + static_cast<ptrdiff_t>(keep), hits.end(), better);
  hits.resize(keep);
}

std::vector<uint32_t> filter_cover_names(std::span<const std::string> names,
                                         std::string_view search) {
  std::vector<uint32_t> out;
  // A blank search has nothing to score, so the first names are shown in list order, up to the
  // limit.
  if (is_blank(search)) {
    const size_t n = std::min(names.size(), MAX_SHOWN_COVER_NAMES);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint32_t>(i));
    return out;
  }
  const FuzzyQuery query(search);
  // Names for which the query gives no score are left out. All others are gathered before the cut,
  // so a good match late in the list can still come first.
  std::vector<NameHit> hits;
  for (size_t i = 0; i < names.size(); ++i)
    if (std::optional<int32_t> s = query.score(names[i]))
      hits.push_back({static_cast<uint32_t>(i), *s});
  sort_name_hits(hits, MAX_SHOWN_COVER_NAMES);
  out.reserve(hits.size());
  for (const NameHit& h : hits) out.push_back(h.index);
  return out;
}

std::vector<std::string_view> shown_cover_names(
    const std::optional<std::vector<std::string>>& names, uint64_t version, CoverBrowser& picker) {
  // Without a list there are no rows, and the stored filter result stays as it was.
  if (!names) return {};
  ShownCoverNames& s = picker.shown;
  // The address and size of the list are compared along with its version, so another vector is
  // noticed as well. While all of it matches, names are not scored again from frame to frame.
  if (!s.made || s.version != version || s.data != names->data() || s.size != names->size() ||
      s.search != picker.search) {
    s.indices = filter_cover_names(*names, picker.search);
    s.made = true;
    s.version = version;
    s.data = names->data();
    s.size = names->size();
    s.search = picker.search;
  }
  // Only indices are stored between calls. The views are built anew each time from the current
  // list, so none outlives a replaced list inside the picker.
  std::vector<std::string_view> out;
  out.reserve(s.indices.size());
  for (uint32_t i : s.indices) out.emplace_back((*names)[i]);
  return out;
}

ImVec2 cover_preview_size(uint32_t width, uint32_t height) {
  // Guards the divisions below against a picture without an area.
  if (width == 0 || height == 0) return ImVec2(0, 0);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // The smaller factor fits both sides and keeps the proportions: 400 x 300 gives 0.525 and
  // becomes 210 x 157.5. Small pictures are enlarged, so 100 x 100 becomes 210 x 210. The caller
  // applies px() to the result.
  const float s = std::min(PREVIEW_FIT_W / w, PREVIEW_FIT_H / h);
  return ImVec2(w * s, h * s);
}

void cover_db_window(CoverBrowser& picker, std::span<const std::string_view> shown,
                     bool list_present, bool loading, ActionList& actions) {
  keep_on_screen();
  cover_kind_row(picker, actions);
  ImGui::Separator();
  // Without a list the window ends after the load block, so there is no search, preview or apply
  // row, while the image type can still be changed.
  if (!list_present) {
    load_list_block(loading, actions);
    return;
  }
  add_space(6);
  cover_search_field(picker, loading);
  add_space(6);
  cover_browser_columns(picker, shown, actions);
  add_space(8);
  ImGui::Separator();
  cover_apply_row(picker, actions);
}

}  // namespace orvel
