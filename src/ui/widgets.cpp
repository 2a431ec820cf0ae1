/*
 * Builds immediate-mode widgets in layers: text measuring and drawing, two helpers that claim
 * space at the layout cursor and report the pointer, and the labels, buttons and badges that
 * combine them. A typical widget measures its content, saves the cursor, adds its item (which
 * moves the cursor on), records itself for tests and then paints into the rectangle it was given.
 * Measuring and painting work from the same text job, so a frame fits its content. Between frames
 * only the recorder pointer here and the glow strengths in the toolkit window's storage are kept.
 */
#define IMGUI_DEFINE_MATH_OPERATORS
#include "ui/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/text.h"
#include "core/unicode.h"
#include "ui/glyphs.h"
#include "ui/images.h"
#include "ui/repaint.h"
#include "ui/scale.h"
#include "ui/style.h"

namespace orvel {
namespace {

// Borrowed, not owned: the installed list must stay alive until another list or null is set. Null
// turns recording off.
std::vector<RecordedItem>* g_recorder = nullptr;

void record(std::string_view label, const Response& r) {
  if (g_recorder) g_recorder->push_back({std::string(label), r.min, r.max, r.id});
}

// Takes the size in points and may return null; the callers below handle that case themselves.
ImFont* font_of(const RichText& t) { return font(t.family, t.size); }

}  // namespace

void show_tooltip(std::string_view text) {
  // Recorded with an empty rectangle and id 0, since a tooltip is nothing a test could click.
  if (g_recorder) g_recorder->push_back({"tooltip: " + std::string(text), {}, {}, 0});
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(px(360));
  // The end pointer is passed because a string view need not be zero-terminated.
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

namespace {

// Adds an item of `size` at the cursor that reacts to hovering only.
Response hover_item(ImGuiID id, ImVec2 size) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  Response r;
  r.id = id;
  // The rectangle is fixed before ItemSize, which advances the cursor to the place of the next
  // item.
  ImRect bb(window->DC.CursorPos, window->DC.CursorPos + size);
  r.min = bb.Min;
  r.max = bb.Max;
  ImGui::ItemSize(bb);
  // ItemAdd refuses an item that is clipped away. The response then still carries its rectangle
  // and id, but is never hovered.
  if (!ImGui::ItemAdd(bb, id)) return r;
  r.hovered = ImGui::ItemHoverable(bb, id);
  return r;
}

// A framed item with content of `content_size`, inner margin `margin` (toolkit units).
Response clickable_item(ImGuiID id, ImVec2 size) {
  // `size` is the full outer size: callers have already added their margins to the content, and
  // nothing is added here.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  Response r;
  r.id = id;
  ImRect bb(window->DC.CursorPos, window->DC.CursorPos + size);
  r.min = bb.Min;
  r.max = bb.Max;
  // The second argument is the text's offset from the top of the frame, which lets plain text on
  // the same line align with the text inside the frame.
  ImGui::ItemSize(bb, ImGui::GetStyle().FramePadding.y);
  if (!ImGui::ItemAdd(bb, id)) return r;
  // ButtonBehavior reports the click on release over the item, and keeps `held` set while the
  // mouse button stays down, even if the pointer has left the rectangle.
  r.clicked = ImGui::ButtonBehavior(bb, id, &r.hovered, &r.held);
  return r;
}

}  // namespace

std::string utf8_of(ImWchar cp) {
  std::string s;
  append_utf8(s, cp);
  return s;
}

RichText icon_glyph(ImWchar cp, float size, Color32 color) {
  // Checks the code point before a text is made of it, so each icon drawn through this helper
  // passes that check.
  require_icon_glyph(cp);
  return RichText{utf8_of(cp), FontFamily::Icons, size, color};
}

// The 7-point gap belongs to the label's run, not to the glyph, so measuring and drawing both
// count it once.
TextJob icon_text(ImWchar cp, std::string_view label, Color32 color) {
  TextJob job;
  job.runs.push_back({icon_glyph(cp, 15.0f, color), 0.0f});
  job.runs.push_back({RichText{std::string(label), FontFamily::Proportional, 15.0f, color}, 7.0f});
  return job;
}

TextJob text_job(RichText text) {
  TextJob job;
  job.runs.push_back({std::move(text), 0.0f});
  return job;
}

ImVec2 text_size(const RichText& t) {
  ImFont* f = font_of(t);
  // Without a font the text has no width but keeps its line height, so the rows of a layout do not
  // collapse.
  if (!f) return ImVec2(0, px(t.size));
  const char* b = t.text.data();
  ImVec2 s = f->CalcTextSizeA(px(t.size), FLT_MAX, 0.0f, b, b + t.text.size());
  // The height is never less than the font size, which gives lines of one size a common minimum
  // height.
  s.y = std::max(s.y, px(t.size));
  return s;
}

// Widths and leading spaces add up, the height is that of the tallest run. With a glyph 15 wide, a
// space of 7 and a label 40 wide the job is 62 wide. draw_text_job must advance in the same way,
// or text would leave its frame.
ImVec2 text_job_size(const TextJob& job) {
  ImVec2 total(0, 0);
  for (const TextRun& r : job.runs) {
    ImVec2 s = text_size(r.text);
    total.x += px(r.leading_space) + s.x;
    total.y = std::max(total.y, s.y);
  }
  return total;
}

void draw_text(ImDrawList* dl, ImVec2 pos, const RichText& t) {
  ImFont* f = font_of(t);
  if (!f || t.text.empty()) return;
  const char* b = t.text.data();
  // The position is rounded down to whole pixels, since glyphs placed between pixels look blurred.
  dl->AddText(f, px(t.size), ImVec2(std::floor(pos.x), std::floor(pos.y)), to_imgui(t.color), b,
              b + t.text.size());
}

void draw_text_job(ImDrawList* dl, ImVec2 pos, const TextJob& job) {
  const float line = text_job_size(job).y;
  float x = pos.x;
  for (const TextRun& r : job.runs) {
    x += px(r.leading_space);
    ImVec2 s = text_size(r.text);
    draw_text(dl, ImVec2(x, pos.y + (line - s.y) * 0.5f), r.text);
    x += s.x;
  }
}

Response label(const TextJob& job) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Saved before hover_item moves the cursor; the text is painted here afterwards.
  ImVec2 pos = window->DC.CursorPos;
  std::string key;
  // The id and the recorded label both come from the joined texts of the runs, so two labels of
  // the same text in one id scope share an id.
  for (const TextRun& r : job.runs) key += r.text.text;
  Response resp =
      hover_item(window->GetID(key.c_str(), key.c_str() + key.size()), text_job_size(job));
  record(key, resp);
  draw_text_job(window->DrawList, pos, job);
  return resp;
}

Response label(const RichText& text) { return label(text_job(text)); }

Response wrapped_label(const RichText& t, float wrap_width) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // `wrap_width` is in points and gets scaled, whereas the available width is already in toolkit
  // units.
  const float wrap = wrap_width > 0.0f ? px(wrap_width) : ImGui::GetContentRegionAvail().x;
  ImFont* f = font_of(t);
  const char* b = t.text.data();
  const char* e = b + t.text.size();
  ImVec2 size = f ? f->CalcTextSizeA(px(t.size), FLT_MAX, wrap, b, e) : ImVec2(0, 0);
  // An empty text still takes up one line.
  size.y = std::max(size.y, px(t.size));
  ImVec2 pos = window->DC.CursorPos;
  Response resp = hover_item(window->GetID(b, e), size);
  record(t.text, resp);
  if (f && !t.text.empty())
    window->DrawList->AddText(f, px(t.size), pos, to_imgui(t.color), b, e, wrap);
  return resp;
}

std::string elided_text(std::string_view text, ImFont* f, float font_size, float max_width) {
  auto width = [&](std::string_view v) {
    // An empty view may have no data, which the toolkit would read as a C string.
    if (!f || v.empty()) return 0.0f;
    return f->CalcTextSizeA(font_size, FLT_MAX, 0.0f, v.data(), v.data() + v.size()).x;
  };
  // A text that fits, to the exact width, is returned untouched. Without a font each width counts
  // as 0, so the text is then kept whole for any `max_width` of 0 or more.
  if (width(text) <= max_width) return std::string(text);
  static constexpr std::string_view ELLIPSIS = "…";
  // May be negative when not even the ellipsis fits. No visible prefix passes the test below then,
  // and the ellipsis is left alone.
  const float room = max_width - width(ELLIPSIS);
  // The longest run of whole characters that fits before the ellipsis: widths only grow with
  // the length, so the cut is found by halving over the character starts.
  std::vector<size_t> starts;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are passed over. "Größe" has 7 bytes
  // and gives the starts 0, 1, 2, 4, 6, with 7 added as the end.
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  starts.push_back(text.size());
  size_t lo = 0, hi = starts.size() - 1;  // the empty prefix always "fits"; the whole does not
  // Throughout the loop the prefix ending at starts[lo] fits and the one ending at starts[hi] does
  // not, so once they are neighbours lo is the longest fit. With the six entries for "Größe", mid
  // is first 2 ("Gr"); if that fits, mid becomes 3 ("Grö"); if that does not, the result is "Gr…".
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    if (width(text.substr(0, starts[mid])) <= room)
      lo = mid;
    else
      hi = mid;
  }
  std::string out(text.substr(0, starts[lo]));
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  out += ELLIPSIS;
  return out;
}

std::string elided_text(const RichText& t, float max_width) {
  // `max_width` is in toolkit units already and must not be scaled, unlike the point size of the
  // text.
  return elided_text(t.text, font_of(t), px(t.size), max_width);
}

bool draw_elided_text(ImDrawList* dl, ImVec2 pos, const RichText& t, float max_width) {
  RichText shown = t;
  shown.text = elided_text(t, max_width);
  const bool cut = shown.text.size() != t.text.size();
  draw_text(dl, pos, shown);
  return cut;
}

void hover_text_over(ImVec2 min, ImVec2 max, std::string_view text) {
  if (text.empty()) return;
  // Tests the rectangle rather than the item, because a label inside a clickable frame need not be
  // the hovered item. The flag keeps the text showing while a mouse button is held on an item.
  if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) ||
      !ImGui::IsMouseHoveringRect(min, max))
    return;
  show_tooltip(text);
}

Response elided_label(const RichText& t, float max_width) {
  RichText shown = t;
  shown.text = elided_text(t, max_width);
  // The label is added first, since the hover area is the rectangle of the text as shown.
  const Response r = label(shown);
  if (shown.text.size() != t.text.size()) hover_text_over(r.min, r.max, t.text);
  return r;
}

Response elided_label(TextJob job, size_t index, float max_width) {
  // `index` must name an existing run; it is not checked. The reference stays valid because the
  // job's list of runs is not resized here.
  RichText& run = job.runs[index].text;
  std::string whole = std::move(run.text);
  run.text.clear();
  // Measured while the run is empty, which leaves the other runs and all spaces. If those take 22
  // of a `max_width` of 120, the run may be 98 wide.
  const float others = text_job_size(job).x;  // the other runs with every run's spacing
  run.text = whole;
  run.text = elided_text(run, max_width - others);
  const Response r = label(job);
  if (run.text.size() != whole.size()) hover_text_over(r.min, r.max, whole);
  return r;
}

Response centred_label(const RichText& t, float width) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float avail = width > 0.0f ? width : ImGui::GetContentRegionAvail().x;
  ImFont* f = font_of(t);
  const float size = px(t.size);
  const char* b = t.text.data();
  const char* e = b + t.text.size();
  std::vector<std::pair<const char*, const char*>> lines;
  if (f) {
    for (const char* s = b; s < e;) {
      // This toolkit call wants a scale relative to the font's loaded size, not a size in pixels.
      const char* end = f->CalcWordWrapPositionA(size / f->FontSize, s, e, avail);
      if (end == s) end = s + 1;  // a word longer than the line stands alone
      lines.emplace_back(s, end);
      s = end;
      while (s < e && *s == ' ') ++s;
    }
  }
  // With an empty text or no font, one line is still laid out, so the label keeps its height.
  if (lines.empty()) lines.emplace_back(b, e);
  const float line_h = size;
  const ImVec2 pos = window->DC.CursorPos;
  // The item covers the whole column, not just the text, so hovering beside a short line counts
  // too.
  Response resp =
      hover_item(window->GetID(b, e), ImVec2(avail, line_h * static_cast<float>(lines.size())));
  record(t.text, resp);
  if (!f || window->SkipItems) return resp;
  for (size_t i = 0; i < lines.size(); ++i) {
    auto [lb, le] = lines[i];
    const float w = f->CalcTextSizeA(size, FLT_MAX, 0, lb, le).x;
    window->DrawList->AddText(f, size,
                              ImVec2(std::floor(pos.x + std::max(0.0f, (avail - w) * 0.5f)),
                                     pos.y + line_h * static_cast<float>(i)),
                              to_imgui(t.color), lb, le);
  }
  return resp;
}

void reserve_width(float points) {
  ImGui::Dummy(ImVec2(px(points), 0));
  // Even an item of no height moves the cursor down by the item spacing; taking that back leaves
  // the next widget where it would have been.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
}

void outline_rect(ImDrawList* dl, ImVec2 min, ImVec2 max, float radius, float width, Color32 col,
                  bool inside) {
  if (width <= 0.0f || col.a == 0) return;
  const float w = px(width);
  // AddRect strokes along the path with half the width on each side, so the path is moved inwards
  // or outwards by half to put the whole stroke on the wanted side.
  const float half = inside ? w * 0.5f : -w * 0.5f;
  // The radius follows the shifted path so that the corners stay concentric. If px changes
  // nothing, a radius of 3 with a width of 2 becomes 2 inside and 4 outside.
  const float r = std::max(0.0f, px(radius) - half);
  dl->AddRect(ImVec2(min.x + half, min.y + half), ImVec2(max.x - half, max.y - half), to_imgui(col),
              r, 0, w);
}

Response button(std::string_view id_label, const TextJob& content, const ButtonLook& look) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiStyle& style = ImGui::GetStyle();
  // The id comes from `id_label` alone, not from the content, so a face may change its text or
  // icon without losing a press under way.
  const ImGuiID id = window->GetID(id_label.data(), id_label.data() + id_label.size());
  const ImVec2 inner = text_job_size(content);
  const ImVec2 size(inner.x + style.FramePadding.x * 2, inner.y + style.FramePadding.y * 2);
  const ImVec2 pos = window->DC.CursorPos;
  Response r = clickable_item(id, size);
  // Recorded before the early return, so the list also gets buttons of a window that skips its
  // items.
  record(id_label, r);
  if (window->SkipItems) return r;

  // Held is tested first, since a pressed button is usually hovered as well and would otherwise
  // never look pressed.
  const WidgetState state = r.held      ? WidgetState::Pressed
                            : r.hovered ? WidgetState::Hovered
                                        : WidgetState::Rest;
  const WidgetVisuals v = widget_visuals(state);
  const Color32 fill = look.fill ? *look.fill : v.bg_fill;
  ImDrawList* dl = window->DrawList;
  // A fill with alpha 0 is left out, which gives a button with only its outline and content.
  if (fill.a) dl->AddRectFilled(r.min, r.max, to_imgui(fill), px(look.rounding));
  outline_rect(dl, r.min, r.max, look.rounding, v.outline_width, v.outline, true);
  draw_text_job(dl, ImVec2(pos.x + style.FramePadding.x, pos.y + style.FramePadding.y), content);
  return r;
}

Response plain_button(std::string_view text) {
  return button(
      text, text_job(RichText{std::string(text), FontFamily::Proportional, 15.0f, palette().text}));
}

Response icon_button(ImWchar cp, std::string_view text) {
  return button(text, icon_text(cp, text, palette().text));
}

Response danger_icon_button(std::string_view text) {
  return button(text, icon_text(glyph::TRASH, text, palette().danger));
}

Response accent_icon_button(ImWchar cp, std::string_view text) {
  const Palette& p = palette();
  // Only the fill is given; the rounding keeps the default of ButtonLook.
  return button(text, icon_text(cp, text, p.on_accent), ButtonLook{p.accent});
}

Response accent_button(std::string_view text) {
  const Palette& p = palette();
  return button(text,
                text_job(RichText{std::string(text), FontFamily::Proportional, 15.0f, p.on_accent}),
                ButtonLook{p.accent});
}

namespace {

// A small filled frame around one text; clicks are reported for callers that use them.
Response framed_text(std::string_view id_label, const RichText& t, float ml, float mr, float mt,
                     float mb, float radius) {
  // The four margins are left, right, top and bottom, in points; they are added to the measured
  // text to get the frame. A chip with 6, 6, 2, 2 is thus 12 points wider and 4 points higher than
  // its text.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiID id = window->GetID(id_label.data(), id_label.data() + id_label.size());
  const ImVec2 inner = text_size(t);
  const ImVec2 pos = window->DC.CursorPos;
  Response r = clickable_item(id, ImVec2(inner.x + px(ml + mr), inner.y + px(mt + mb)));
  record(id_label, r);
  if (window->SkipItems) return r;
  window->DrawList->AddRectFilled(r.min, r.max, to_imgui(palette().chip_fill), px(radius));
  draw_text(window->DrawList, ImVec2(pos.x + px(ml), pos.y + px(mt)), t);
  return r;
}

}  // namespace

Response chip(std::string_view text) {
  return framed_text(
      text, RichText{std::string(text), FontFamily::Proportional, 11.5f, palette().text_muted}, 6,
      6, 2, 2, 2);
}

std::string region_code(std::string_view region) {
  const std::string lower = ascii_lower(region);
  // The order decides when several words occur: "Japan, USA" gives "US", because "usa" is tried
  // first. A word is found anywhere in the text, also inside a longer one, so a new entry must not
  // be part of an unrelated region name.
  static constexpr std::pair<std::string_view, std::string_view> WORDS[] = {
      {"usa", "US"},       {"kanada", "US"},      {"japan", "JP"},        {"deutschland", "DE"},
      {"europa", "EU"},    {"australien", "AU"},  {"italien", "IT"},      {"frankreich", "FR"},
      {"spanien", "ES"},   {"niederlande", "NL"}, {"korea", "KR"},        {"china", "CN"},
      {"brasilien", "BR"}, {"schweden", "SE"},    {"skandinavien", "SE"},
  };
  for (auto [word, code] : WORDS)
    if (lower.find(word) != std::string::npos) return std::string(code);
  return "??";
}

Response region_badge(std::string_view region) {
  const std::string code = region_code(region);
  // Different regions can share a code, as "usa" and "kanada" do, so the full region text is put
  // on the id stack to keep their badges apart.
  ImGui::PushID(region.data(), region.data() + region.size());
  Response r = framed_text(
      code, RichText{code, FontFamily::Proportional, 10.5f, palette().text_muted}, 5, 5, 1, 1, 2);
  ImGui::PopID();
  return r;
}

namespace {
// The one place where the row is put together, so that section_heading_size measures exactly what
// section_heading draws.
TextJob heading_row(ImWchar cp, std::string_view heading) {
  const Palette& p = palette();
  TextJob row;
  row.runs.push_back({icon_glyph(cp, 16.0f, p.accent), 0.0f});
  row.runs.push_back({RichText{std::string(heading), FontFamily::SemiBold, 17.0f, p.text}, 7.0f});
  return row;
}
}  // namespace

ImVec2 section_heading_size(ImWchar cp, std::string_view heading) {
  return text_job_size(heading_row(cp, heading));
}

void section_heading(ImWchar cp, std::string_view heading) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const TextJob row = heading_row(cp, heading);
  const ImVec2 pos = window->DC.CursorPos;
  const ImVec2 size = text_job_size(row);
  ImRect bb(pos, pos + size);
  ImGui::ItemSize(bb);
  // Id 0 makes the heading an item for layout only, with nothing to click or focus.
  ImGui::ItemAdd(bb, 0);
  draw_text_job(window->DrawList, pos, row);
}

void info_row(std::string_view label_text, std::string_view value) {
  const Palette& p = palette();
  // Outside a table the same call falls back to label and value side by side, with the value at
  // its full length.
  if (ImGui::GetCurrentTable()) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    label(RichText{std::string(label_text), FontFamily::Proportional, 15.0f, p.text_muted});
    // The column has to be entered before the available width is read below, as that width is the
    // one of the current column.
    ImGui::TableNextColumn();
    elided_label(RichText{std::string(value), FontFamily::Proportional, 15.0f, p.text},
                 ImGui::GetContentRegionAvail().x);
  } else {
    label(RichText{std::string(label_text), FontFamily::Proportional, 15.0f, p.text_muted});
    ImGui::SameLine();
    label(RichText{std::string(value), FontFamily::Proportional, 15.0f, p.text});
  }
}

float progress_fraction(uint64_t part, uint64_t whole) {
  // Avoids a division by zero for a total not known yet, and shows it as no progress.
  if (whole == 0) return 0.0f;
  return static_cast<float>(part) / static_cast<float>(whole);
}

void progress_bar(uint64_t part, uint64_t whole) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float fraction = progress_fraction(part, whole);
  // At least 1 wide, so that a panel with no room left still gets a valid item.
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  Response r = hover_item(window->GetID("##progress"), ImVec2(width, px(6)));
  if (window->SkipItems) return;
  const Palette& p = palette();
  ImDrawList* dl = window->DrawList;
  dl->AddRectFilled(r.min, r.max, to_imgui(p.chip_fill), px(2));
  if (fraction > 0.0f) {
    // Limited to the full track, since the fraction may exceed 1: 150 of 100 fills the bar and no
    // more. 30 of 120 on a track 400 wide fills 100.
    const float w = std::min(fraction, 1.0f) * width;
    dl->AddRectFilled(r.min, ImVec2(r.min.x + w, r.max.y), to_imgui(p.success), px(2));
  }
}

namespace {
// Hashes the name with the widget id as seed, so the glow has a storage slot of its own beside
// other state stored under the plain id.
ImGuiID glow_key(ImGuiID id) { return ImHashStr("hover_glow", 0, id); }
}  // namespace

// Reads the storage of the current window, so it has to be called in the window that drew the
// glow. A widget without a stored glow gives 0.
float hover_glow_value(ImGuiID id) { return ImGui::GetStateStorage()->GetFloat(glow_key(id), 0); }

void hover_glow(const Response& w, uint8_t radius) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  // Points into the storage and holds only until a new key is added there, so it must not be kept
  // beyond this call.
  float* t = storage->GetFloatRef(glow_key(w.id), 0.0f);
  // The share of the fade that this frame covers: a frame of 0.014 seconds moves the strength by
  // 0.1, so a full fade takes about ten such frames at any starting side.
  const float step = ImGui::GetIO().DeltaTime / HOVER_GLOW_SECONDS;
  *t = std::clamp(*t + (w.hovered ? step : -step), 0.0f, 1.0f);
  // Asks for another frame only in mid-fade; at 0 or 1 nothing moves, so a resting widget causes
  // no repaints.
  if (*t > 0.0f && *t < 1.0f) request_frame();
  if (w.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (*t <= 0.001f) return;
  const Color32 accent = palette().accent;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The crisp inner line lies within the widget's rectangle. The fainter one below surrounds the
  // rectangle grown by 2 points, with its radius grown by the same 2 to follow the corners.
  outline_rect(dl, w.min, w.max, radius, 1.5f, accent.scaled(0.85f * *t), true);
  const float g = px(2);
  outline_rect(dl, ImVec2(w.min.x - g, w.min.y - g), ImVec2(w.max.x + g, w.max.y + g),
               static_cast<float>(radius) + 2.0f, 2.0f, accent.scaled(0.14f * *t), false);
}

std::string format_size(uint64_t bytes) {
  // The limits are powers of 1024: 1023 is still shown in bytes, 1536 becomes "1.5 KB".
  if (bytes < 1024) return fmt("{} B", bytes);
  if (bytes < 1048576) return fmt("{:.1} KB", static_cast<double>(bytes) / 1024.0);
  const double mb = static_cast<double>(bytes) / 1048576.0;
  // One Mbit is 131072 bytes, so 4194304 bytes give 4.00 MB and 32 Mbit. The count is rounded to
  // the nearest whole number, halves upwards.
  const long double mbit = std::round(static_cast<long double>(bytes) / 131072.0L);
  return fmt("{:.2} MB  ({} Mbit)", mb, static_cast<unsigned long long>(mbit));
}

std::optional<Texture> texture_from_image_bytes(std::string name, std::span<const uint8_t> bytes,
                                                uint32_t side) {
  auto image = decode_fitted_image(bytes, side);
  if (!image) return std::nullopt;
  Texture t = make_texture(std::move(name), image->pixels, image->width, image->height);
  // A failed upload is reported like a failed decode, so a result that holds a value never holds a
  // null handle.
  if (!t) return std::nullopt;
  return t;
}

void gradient_backdrop(ImDrawList* dl, ImVec2 min, ImVec2 max, Color32 top, Color32 bottom) {
  // The corners run clockwise from the top left, and the colours below must keep that order: two
  // for the top edge, then two for the bottom edge.
  const ImVec2 pos[4] = {min, ImVec2(max.x, min.y), max, ImVec2(min.x, max.y)};
  const Color32 col[4] = {top, top, bottom, bottom};
  gradient_mesh_part(dl, pos, col);
}

namespace {
void quad(ImDrawList* dl, const ImVec2 pos[4], const ImVec2 uv[4], const Color32 col[4]) {
  // Reserves exactly the 6 indices and 4 vertices written below; writing another number would
  // corrupt the draw list.
  dl->PrimReserve(6, 4);
  // Read after the reservation, which may restart the vertex numbering, and before the vertices
  // are written, as each of them advances the counter.
  const ImDrawIdx base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  // Two triangles that share the diagonal from corner 0 to corner 2.
  const ImDrawIdx idx[6] = {0, 1, 2, 0, 2, 3};
  for (ImDrawIdx i : idx) dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
  for (int k = 0; k < 4; ++k) dl->PrimWriteVtx(pos[k], uv[k], to_imgui(col[k]));
}
}  // namespace

void gradient_mesh(ImDrawList* dl, ImTextureID texture, const ImVec2 pos[4], const ImVec2 uv[4],
                   const Color32 col[4]) {
  // The texture is pushed only for this quad; popping it restores the one that later drawing in
  // the list relies on.
  dl->PushTextureID(texture);
  quad(dl, pos, uv, col);
  dl->PopTextureID();
}

void gradient_mesh_part(ImDrawList* dl, const ImVec2 pos[4], const Color32 col[4]) {
  // The font atlas has a white pixel for untextured shapes. With all corners on it the colours
  // come out unchanged, provided the atlas is the list's current texture.
  const ImVec2 white = dl->_Data->TexUvWhitePixel;
  const ImVec2 uv[4] = {white, white, white, white};
  quad(dl, pos, uv, col);
}

void hover_tooltip(const Response& widget, std::string_view text) {
  // Relies on the hover state saved in the response, so it may be called after other items have
  // been added.
  if (!widget.hovered || text.empty()) return;
  show_tooltip(text);
}

void set_item_recorder(std::vector<RecordedItem>* items) { g_recorder = items; }

// For toolkit widgets used directly. Call it right after the widget, before another item takes its
// place as the last one.
void record_last_item(std::string_view label) {
  if (!g_recorder) return;
  g_recorder->push_back(
      {std::string(label), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::GetItemID()});
}

}  // namespace orvel
