#include "app/views/filter_strip.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <functional>

#include "app/shell/frame_caches.h"
#include "core/text.h"
#include "core/unicode.h"
#include "ui/glyphs.h"
#include "ui/layout.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/view_common.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

constexpr float SEARCH_GLYPH_SIZE = 15;
constexpr float VIEW_SEARCH_WIDTH = 260;

// The size a button() with `content` takes, its inner margin included.
ImVec2 button_size(const TextJob& content) {
  const ImVec2 inner = text_job_size(content);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  return ImVec2(inner.x + pad.x * 2, inner.y + pad.y * 2);
}

// A button that stays selected (filled, with an accent outline) while `on`; otherwise it is
// bare and shows its frame only while hovered.
Response toggle_button(std::string_view id_label, const TextJob& content, bool on) {
  const Palette& p = palette();
  Response r = button(id_label, content, ButtonLook{on ? p.selection_fill : Color32{}});
  if (on && !r.hovered)
    outline_rect(ImGui::GetWindowDrawList(), r.min, r.max, WIDGET_ROUNDING, 1.0f, p.accent, true);
  return r;
}

// Moves the cursor so that an item `height` high sits centred on a row `row_height` high that
// starts at `row_top` (screen units).
void centre_in_row(float row_top, float row_height, float height) {
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x,
                                   row_top + std::max(0.0f, (row_height - height) * 0.5f)));
}

// The search glyph and the field, on one row centred on the field's height.
void search_row(App& app, float field_width) {
  const RichText glyph_text = icon_glyph(glyph::SEARCH, SEARCH_GLYPH_SIZE, palette().text_muted);
  const float row_top = ImGui::GetCursorScreenPos().y;
  const float field_h = ImGui::GetFrameHeight();
  centre_in_row(row_top, field_h, text_size(glyph_text).y);
  label(glyph_text);
  ImGui::SameLine();
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row_top));
  ImGui::SetNextItemWidth(field_width);
  const std::string hint = search_hint();
  // Every keystroke is the query already; Escape only leaves the field.
  edit_text("##search", app.search_query,
            [&] { return ImGui::InputTextWithHint("##search", hint.c_str(), &app.search_query); });
}

// Items of different sizes in a row that continues on a new line when the next item would
// pass the right edge; each item sits centred on the height of its line. `draw(i)` draws item
// i at the cursor. The cursor ends below the last line.
void wrapped_row(std::span<const ImVec2> sizes, float spacing_x, float spacing_y,
                 const std::function<void(size_t)>& draw) {
  if (sizes.empty()) return;
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float right = start.x + std::max(1.0f, ImGui::GetContentRegionAvail().x);
  float y = start.y;
  size_t i = 0;
  while (i < sizes.size()) {
    // One line: as many items as fit, at least one.
    size_t end = i + 1;
    float x = start.x + sizes[i].x;
    float line_h = sizes[i].y;
    while (end < sizes.size() && x + spacing_x + sizes[end].x <= right) {
      x += spacing_x + sizes[end].x;
      line_h = std::max(line_h, sizes[end].y);
      ++end;
    }
    float item_x = start.x;
    for (size_t k = i; k < end; ++k) {
      ImGui::SetCursorScreenPos(ImVec2(item_x, y + std::max(0.0f, (line_h - sizes[k].y) * 0.5f)));
      draw(k);
      item_x += sizes[k].x + spacing_x;
    }
    y += line_h + spacing_y;
    i = end;
  }
  ImGui::SetCursorScreenPos(ImVec2(start.x, y - spacing_y));
  ImGui::Dummy(ImVec2(0, 0));
}

}  // namespace

std::string search_hint() { return tr("Suche (unscharf) …", "Search (fuzzy) …"); }

void list_search_field(App& app) { search_row(app, -FLT_MIN); }

void view_search_field(App& app, size_t shown, size_t system_total) {
  search_row(app, px(VIEW_SEARCH_WIDTH));
  const float row_top = ImGui::GetItemRectMin().y;
  const float row_h = ImGui::GetItemRectSize().y;
  ImGui::SameLine();
  const RichText count{tr("{} von {} ROM(s)", "{} of {} ROM(s)"), FontFamily::Proportional, 12.5f,
                       palette().text_muted};
  RichText filled = count;
  filled.text = fmt(count.text, shown, system_total);
  centre_in_row(row_top, row_h, text_size(filled).y);
  label(filled);
}

bool view_controls(App& app, size_t shown, size_t system_total, ActionList& actions,
                   float gap_below, ImWchar empty_glyph, float empty_space_above) {
  view_search_field(app, shown, system_total);
  add_space(6);
  filter_strip(app, actions);
  add_space(gap_below);
  if (shown > 0) return true;
  empty_view(empty_glyph, system_total, empty_space_above);
  return false;
}

void list_sort_menu(App& app) {
  const Palette& p = palette();
  struct Choice {
    ListSort sort;
    std::string text;
  };
  const Choice choices[] = {
      {ListSort::AToZ, "A–Z"},
      {ListSort::Region, "Region"},
      {ListSort::Game, tr("Spiel", "Game")},
  };
  const RichText title{tr("Ansicht", "View"), FontFamily::Proportional, 13.0f, p.text_muted};
  const float row_top = ImGui::GetCursorScreenPos().y;
  const float row_h = button_size(text_job(RichText{"A", FontFamily::Proportional, 15.0f, {}})).y;
  centre_in_row(row_top, row_h, text_size(title).y);
  label(title);
  for (const Choice& c : choices) {
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row_top));
    // Read each time: a click on an earlier label shows on the later ones in the same frame.
    const bool on = app.list_sort == c.sort;
    const TextJob content = text_job(RichText{c.text, FontFamily::Proportional, 15.0f, p.text});
    if (toggle_button(c.text, content, on).clicked) app.list_sort = c.sort;
  }
}

bool filter_strip_shown(const App& app, std::span<const std::string> tags,
                        bool system_has_favourite) {
  return !tags.empty() || app.favorites_only || !app.tag_filters.empty() || system_has_favourite;
}

void filter_strip(App& app, ActionList& actions) {
  const ListCache::SystemTags& st = list_cache(app).system_tags(app);
  if (!filter_strip_shown(app, st.tags, st.any_favourite)) return;
  filter_chips(app, st.tags, actions);
}

void filter_chips(const App& app, std::span<const std::string> tags, ActionList& actions) {
  const Palette& p = palette();
  const RichText funnel = icon_glyph(glyph::FILTER, 12.0f, p.text_muted);
  const TextJob favourites = icon_text(glyph::STAR, tr("Favoriten", "Favourites"),
                                       app.favorites_only ? p.gold : p.text_muted);
  // A tag longer than the strip ends in "…" on its chip and shows whole as the hover text.
  const float tag_room =
      std::max(1.0f, ImGui::GetContentRegionAvail().x - button_size(text_job(RichText{})).x);
  auto tag_job = [&](const std::string& tag) {
    RichText text{tag, FontFamily::Proportional, 12.5f, p.text};
    text.text = elided_text(text, tag_room);
    return text_job(std::move(text));
  };

  std::vector<TextJob> faces;
  faces.reserve(tags.size());
  for (const std::string& tag : tags) faces.push_back(tag_job(tag));
  std::vector<ImVec2> sizes;
  sizes.reserve(tags.size() + 2);
  sizes.push_back(text_size(funnel));
  sizes.push_back(button_size(favourites));
  for (const TextJob& face : faces) sizes.push_back(button_size(face));

  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, px(5, 4));
  wrapped_row(sizes, px(5), px(4), [&](size_t i) {
    if (i == 0) {
      label(funnel);
    } else if (i == 1) {
      if (toggle_button("##favourites", favourites, app.favorites_only).clicked)
        actions.push_back(Action::ToggleFavoritesOnly{});
    } else {
      const std::string& tag = tags[i - 2];
      const bool on =
          std::any_of(app.tag_filters.begin(), app.tag_filters.end(),
                      [&](const std::string& f) { return equals_ignore_ascii_case(f, tag); });
      // Tags are the user's text: the chip's id is its position, the text only its face.
      ImGui::PushID(static_cast<int>(i));
      const TextJob& face = faces[i - 2];
      const Response r = toggle_button(tag, face, on);
      if (face.runs[0].text.text.size() != tag.size()) hover_tooltip(r, tag);
      if (r.clicked) actions.push_back(Action::ToggleTagFilter{tag});
      ImGui::PopID();
    }
  });
  ImGui::PopStyleVar();
}

}  // namespace orvel
