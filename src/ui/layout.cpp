/*
 * Places widgets in wrapping rows and framed boxes on top of the toolkit's cursor, and wraps its
 * buttons and text fields with behaviour of their own. A row is used by measuring an item, placing
 * it, which moves the cursor, and then drawing it; ending the row hands its whole area to the
 * toolkit as one item. A box keeps its state in a single global between begin and end, so the two
 * calls must pair up within the same window. Text fields run through a common wrapper that paints
 * the caret and handles Escape.
 */
#include "ui/layout.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/text.h"
#include "ui/scale.h"
#include "ui/style.h"

namespace orvel {
namespace {

// The one open box (boxes do not nest).
struct OpenBox {
  BoxStyle style;
  ImVec2 start;
  float right = 0;
  // Right edges of the window as they were before the box narrowed them; end_box puts them back.
  float saved_content_max = 0;
  float saved_work_max = 0;
  ImDrawListSplitter splitter;
  bool open = false;
};
OpenBox g_box;

// Fades what was drawn into `dl` since vertex `from` like the toolkit fades disabled widgets.
void dim_since(ImDrawList* dl, int from) {
  const float alpha = ImGui::GetStyle().DisabledAlpha;
  // Works on finished vertices, so colours passed explicitly fade too. Channels of a split draw
  // list share one vertex buffer, which keeps the range from `from` valid inside a box.
  for (int i = from; i < dl->VtxBuffer.Size; ++i) {
    ImU32& c = dl->VtxBuffer[i].col;
    const ImU32 a = (c >> IM_COL32_A_SHIFT) & 0xFF;
    // The 0.5 rounds to nearest: alpha 255 at a factor of 0.5 gives 127.5 and is stored as 128.
    const ImU32 faded = static_cast<ImU32>(static_cast<float>(a) * alpha + 0.5f);
    c = (c & ~IM_COL32_A_MASK) | (faded << IM_COL32_A_SHIFT);
  }
}

}  // namespace

RowLayout::RowLayout(float spacing_x, bool wrap, float spacing_y)
    : spacing_x_(spacing_x), spacing_y_(spacing_y), wrap_(wrap) {
  start_ = ImGui::GetCursorScreenPos();
  right_ = start_.x + std::max(1.0f, ImGui::GetContentRegionAvail().x);
  x_ = start_.x;
  max_x_ = start_.x;
  top_ = start_.y;
  min_line_ = frame_height();
  line_h_ = min_line_;
}

void RowLayout::place(ImVec2 size) {
  // An item that is first on its line never wraps, so one wider than the row sticks out instead of
  // leaving an empty line above it.
  if (wrap_ && !first_on_line_ && x_ + size.x > right_) {
    top_ += line_h_ + px(spacing_y_);
    x_ = start_.x;
    line_h_ = min_line_;
    first_on_line_ = true;
  }
  line_h_ = std::max(line_h_, size.y);
  // Items are centred in the line height known so far: a 16-pixel item in a 24-pixel line starts 4
  // pixels down. A taller item placed later raises the line but does not move those already drawn.
  ImGui::SetCursorScreenPos(ImVec2(x_, top_ + (line_h_ - size.y) * 0.5f));
  max_x_ = std::max(max_x_, x_ + size.x);
  x_ += size.x + px(spacing_x_);
  first_on_line_ = false;
}

void RowLayout::place_right(ImVec2 size) {
  line_h_ = std::max(line_h_, size.y);
  // Right-aligned while there is room, otherwise directly after the previous item. It does not
  // wrap, so in a full row it can pass the right edge.
  const float x = std::max(x_, right_ - size.x);
  ImGui::SetCursorScreenPos(ImVec2(x, top_ + (line_h_ - size.y) * 0.5f));
  max_x_ = std::max(max_x_, x + size.x);
  x_ = x + size.x + px(spacing_x_);
  first_on_line_ = false;
}

void RowLayout::end() {
  // Placing moved the cursor freely, so the row is submitted again from its start as one item, and
  // the toolkit continues below the tallest extent.
  ImGui::SetCursorScreenPos(start_);
  ImGui::Dummy(ImVec2(std::max(0.0f, max_x_ - start_.x), top_ + line_h_ - start_.y));
}

float frame_height() { return ImGui::GetFrameHeight(); }

ImVec2 button_size_of(const TextJob& content) {
  const ImVec2 inner = text_job_size(content);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  return ImVec2(inner.x + pad.x * 2, inner.y + pad.y * 2);
}

namespace {
// Shared by frameless_size_of and frameless_button, so that the size reserved in a row matches the
// button drawn there.
ImVec2 frameless_padding() { return px(3, 1); }
}  // namespace

ImVec2 frameless_size_of(const TextJob& content) {
  const ImVec2 inner = text_job_size(content);
  const ImVec2 pad = frameless_padding();
  return ImVec2(inner.x + pad.x * 2, inner.y + pad.y * 2);
}

ImVec2 field_size(float width_points) { return ImVec2(px(width_points), frame_height()); }

ImVec2 checkbox_size(std::string_view text) {
  const float h = frame_height();
  if (text.empty()) return ImVec2(h, h);
  const ImVec2 t = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  return ImVec2(h + ImGui::GetStyle().ItemInnerSpacing.x + t.x, h);
}

void begin_box(const BoxStyle& style) {
  IM_ASSERT(!g_box.open && "boxes do not nest");
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  g_box.style = style;
  g_box.start = w->DC.CursorPos;
  g_box.right = g_box.start.x + std::max(1.0f, ImGui::GetContentRegionAvail().x);
  g_box.saved_content_max = w->ContentRegionRect.Max.x;
  g_box.saved_work_max = w->WorkRect.Max.x;
  const float inner_right = g_box.right - px(style.margin_x);
  // Widgets that fill the available width read these edges, so both are pulled in by the margin.
  // The left margin comes from the cursor position below.
  w->ContentRegionRect.Max.x = inner_right;
  w->WorkRect.Max.x = inner_right;
  // The box's height is known only after its content, yet its fill must lie underneath. Content
  // therefore goes to channel 1, and end_box draws the background into channel 0 before merging.
  g_box.splitter.Split(w->DrawList, 2);
  g_box.splitter.SetCurrentChannel(w->DrawList, 1);
  g_box.open = true;
  ImGui::SetCursorScreenPos(
      ImVec2(g_box.start.x + px(style.margin_x), g_box.start.y + px(style.margin_y)));
  ImGui::BeginGroup();
}

void end_box() {
  IM_ASSERT(g_box.open);
  ImGui::EndGroup();
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const BoxStyle& st = g_box.style;
  // Must directly follow EndGroup, which makes the whole group the last item. With a content edge
  // at 100 and a margin of 8 pixels, a box without full width ends at 108.
  const ImVec2 content_max = ImGui::GetItemRectMax();
  w->ContentRegionRect.Max.x = g_box.saved_content_max;
  w->WorkRect.Max.x = g_box.saved_work_max;
  const ImVec2 min = g_box.start;
  const ImVec2 max(st.full_width ? g_box.right : content_max.x + px(st.margin_x),
                   content_max.y + px(st.margin_y));
  ImDrawList* dl = w->DrawList;
  g_box.splitter.SetCurrentChannel(dl, 0);
  if (st.fill.a) dl->AddRectFilled(min, max, to_imgui(st.fill), px(st.radius));
  outline_rect(dl, min, max, st.radius, st.stroke, st.outline, true);
  g_box.splitter.Merge(dl);
  g_box.open = false;
  // Submits the outer rectangle, margins included, as the last item, so that following widgets
  // start below the frame and not below the content.
  ImGui::SetCursorScreenPos(min);
  ImGui::Dummy(ImVec2(max.x - min.x, max.y - min.y));
}

BoxStyle panel_box_style() {
  const Palette& p = palette();
  return BoxStyle{.fill = p.panel, .outline = p.border};
}

Response maybe_button(std::string_view id, const TextJob& content, const ButtonLook& look,
                      bool enabled) {
  if (enabled) return button(id, content, look);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const int from = dl->VtxBuffer.Size;
  ImGui::BeginDisabled();
  Response r = button(id, content, look);
  ImGui::EndDisabled();
  dim_since(dl, from);
  // Cleared so that callers can test the result without checking `enabled` again.
  r.clicked = false;
  r.hovered = false;
  return r;
}

Response glyph_button(std::string_view id, ImWchar cp, float size, Color32 color,
                      std::string_view tooltip, bool enabled) {
  Response r =
      maybe_button(id, text_job(icon_glyph(cp, size, color)), ButtonLook{std::nullopt, 3}, enabled);
  hover_tooltip(r, tooltip);
  return r;
}

Response frameless_button(std::string_view id, const TextJob& content, std::string_view tooltip) {
  // The padding has to stay pushed until the button has been drawn, as its size depends on it.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, frameless_padding());
  Response r = button(id, content, ButtonLook{Color32{}, 3});
  ImGui::PopStyleVar();
  hover_tooltip(r, tooltip);
  return r;
}

Response row_label(RowLayout& row, const RichText& text) {
  row.place(text_size(text));
  return label(text);
}

Response row_label(RowLayout& row, const TextJob& job) {
  row.place(text_job_size(job));
  return label(job);
}

void row_separator(RowLayout& row) {
  const ImVec2 size(px(1), frame_height());
  row.place(size);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddLine(ImVec2(pos.x + 0.5f, pos.y),
                                      ImVec2(pos.x + 0.5f, pos.y + size.y),
                                      to_imgui(palette().border), px(1));
  // Drawing a line does not advance the cursor; this takes up its space.
  ImGui::Dummy(size);
}

bool enter_pressed() {
  // The false turns off key repeat, so a held key counts once.
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

namespace {

// The toolkit draws a 1-point caret in the text colour. Ours goes over it, wider and in the
// caret colour, whenever the toolkit drew its own: it takes the caret's place from the position
// the toolkit hands to the input method (scrolling and line breaks already in it) and the blink
// phase from the field's state, so it moves and blinks with the toolkit's caret.
class CaretCover {
 public:
  explicit CaretCover(ImGuiID field)
      : g_(*ImGui::GetCurrentContext()),
        field_(field),
        window_(g_.CurrentWindow),
        children_(window_->DC.ChildWindows.Size),
        ime_(g_.PlatformImePos) {
    // A marker no real caret position equals: if it is still there after the field ran, the
    // toolkit drew no caret. The former position was saved above and is then restored.
    g_.PlatformImePos = ImVec2(FLT_MAX, FLT_MAX);
  }
  CaretCover(const CaretCover&) = delete;
  CaretCover& operator=(const CaretCover&) = delete;
  // Runs right after the field's call, while the field is still the toolkit's last item; another
  // item in between would make the rectangle read below the wrong one.
  ~CaretCover() {
    const ImVec2 at = g_.PlatformImePos;
    if (at.x == FLT_MAX) {  // no caret in this field
      g_.PlatformImePos = ime_;
      return;
    }
    const ImGuiInputTextState& st = g_.InputTextState;
    const float anim = st.CursorAnim;
    // The blink cycle lasts 1.2 seconds with the caret visible for the first 0.8: at 1.0 it is
    // hidden, at 1.5 (0.3 into the next cycle) it shows again. A timer at or below zero shows it
    // too.
    if (st.ID != field_ ||
        (g_.IO.ConfigInputTextCursorBlink && anim > 0.0f && std::fmod(anim, 1.2f) > 0.8f))
      return;
    // The toolkit's caret covers the pixel column right of `at.x` from one below the top of
    // the line to one above its bottom.
    const ImVec2 min(at.x + 1.0f, at.y + 1.0f);
    const ImVec2 max(min.x + px(TEXT_CURSOR_WIDTH), at.y + g_.FontSize - 1.0f);
    const ImRect field(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    if (!field.Overlaps(ImRect(min, max))) return;
    const ImU32 col = to_imgui(dark_theme ? TEXT_CURSOR_DARK : TEXT_CURSOR_LIGHT);
    // A multi-line field draws into a child region of its own, begun during the call.
    if (window_->DC.ChildWindows.Size > children_) {
      ImGuiWindow* inner = window_->DC.ChildWindows.back();
      // The child region has already ended and dropped its clipping, so it is set again to keep
      // the caret inside the visible text area.
      inner->DrawList->PushClipRect(inner->InnerClipRect.Min, inner->InnerClipRect.Max);
      inner->DrawList->AddRectFilled(min, max, col);
      inner->DrawList->PopClipRect();
    } else {
      window_->DrawList->AddRectFilled(min, max, col);
    }
  }

 private:
  ImGuiContext& g_;
  ImGuiID field_;
  ImGuiWindow* window_;
  int children_;
  ImVec2 ime_;
};

}  // namespace

// `edit` must submit the field under the same `id` in the current ID scope and write to `text`;
// otherwise neither the Escape check nor the caret matches the field.
bool edit_text(const char* id, std::string& text, const std::function<bool()>& edit) {
  const ImGuiID field = ImGui::GetID(id);
  const bool escaping = ImGui::GetActiveID() == field &&
                        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
  if (!escaping) {
    // The return value is computed before this object is destroyed, so the caret is painted over
    // the finished field.
    const CaretCover caret(field);
    return edit();
  }
  // On Escape the toolkit restores the text from when editing began. If "abc" was typed on to
  // "abcd", it writes "abc" back, and this copy brings "abcd" back. The text equals what the
  // caller passed in, hence no change is reported.
  std::string typed = text;
  {
    const CaretCover caret(field);
    edit();
  }
  text = std::move(typed);  // undoes the toolkit's revert
  return false;
}

FieldEvent text_field(const char* id, std::string& text, float width_points,
                      std::string_view hint) {
  ImGui::SetNextItemWidth(px(width_points));
  FieldEvent e;
  // A hint wider than the field is shortened; the whole hint shows while the pointer is over
  // the empty field.
  const float inner = px(width_points) - ImGui::GetStyle().FramePadding.x * 2;
  const std::string h = elided_text(hint, ImGui::GetFont(), ImGui::GetFontSize(), inner);
  e.changed = edit_text(id, text, [&] {
    return h.empty() ? ImGui::InputText(id, &text) : ImGui::InputTextWithHint(id, h.c_str(), &text);
  });
  e.deactivated = ImGui::IsItemDeactivated();
  // Enter counts only in the frame in which this field loses activation, so pressing it elsewhere
  // is not reported here.
  e.enter = e.deactivated && enter_pressed();
  record_last_item(id);
  if (text.empty() && h.size() != hint.size()) last_item_tooltip(hint);
  return e;
}

void last_item_tooltip(std::string_view text) {
  if (text.empty() || !ImGui::IsItemHovered()) return;
  show_tooltip(text);
}

void push_record_id(uint64_t id) {
  // The decimal text keeps all 64 bits: cut to a 32-bit integer, 4294967297 and 1 would give the
  // same ID. The caller has to pop the ID.
  const std::string key = fmt("{}", id);
  ImGui::PushID(key.data(), key.data() + key.size());
}

RichText text_of(std::string_view text, float size, Color32 color, FontFamily family) {
  return RichText{std::string(text), family, size, color};
}

}  // namespace orvel
