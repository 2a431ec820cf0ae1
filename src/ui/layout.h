// Layout pieces of the detail panel: rows that centre their items vertically (and may wrap),
// framed boxes drawn behind their content, icon-only and frameless buttons that can be
// disabled, text fields that report their commit, and the sizes these take before they are
// drawn, so that a row can place them.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/color.h"
#include "ui/widgets.h"

namespace orvel {

// Items left to right, each centred on the height of its line (at least one interactive
// widget high). With `wrap` an item that would pass the right edge starts a new line.
// Call place() with the size of each item just before drawing it; end() moves the cursor
// below the row.
class RowLayout {
 public:
  explicit RowLayout(float spacing_x = 8, bool wrap = false, float spacing_y = 4);
  void place(ImVec2 size);
  // The room left on the current line (toolkit units).
  float remaining() const { return right_ - x_; }
  // Places an item of `size` flush with the right edge of the current line.
  void place_right(ImVec2 size);
  void end();

 private:
  ImVec2 start_;
  float right_ = 0, x_ = 0, top_ = 0, line_h_ = 0, max_x_ = 0, spacing_x_ = 0, spacing_y_ = 0;
  float min_line_ = 0;
  bool wrap_ = false;
  bool first_on_line_ = true;
};

// Sizes (toolkit units) of what the rows hold.
ImVec2 button_size_of(const TextJob& content);
ImVec2 frameless_size_of(const TextJob& content);
ImVec2 field_size(float width_points);
ImVec2 checkbox_size(std::string_view text = {});
float frame_height();

// A framed box: `fill`, a `stroke`-wide outline in `outline`, inner margins in points and a
// corner radius. begin_box() starts its content at the cursor (after the left and top margin);
// content that asks for the available width sees the box's inner width. end_box() draws the
// frame behind the content and moves the cursor below it. Boxes do not nest.
struct BoxStyle {
  Color32 fill;
  Color32 outline;
  float stroke = 1;
  float margin_x = 10, margin_y = 10;
  float radius = 4;
  bool full_width = true;  // spans the available width; otherwise it fits its content
};
void begin_box(const BoxStyle& style);
void end_box();

// The panel's box style: box fill, box border, margin 10, radius 4.
BoxStyle panel_box_style();

// A button showing one glyph (corner radius 3), with its hover text. Disabled buttons are
// dimmed and do not react.
Response glyph_button(std::string_view id, ImWchar code_point, float size, Color32 color,
                      std::string_view tooltip, bool enabled = true);
// A button without a frame at rest (the outline shows while it is hovered) and with a small
// inner margin.
Response frameless_button(std::string_view id, const TextJob& content,
                          std::string_view tooltip = {});
// A button whose content is drawn dimmed and does not react while `enabled` is false.
Response maybe_button(std::string_view id, const TextJob& content, const ButtonLook& look,
                      bool enabled);

// A text placed as the row's next item.
Response row_label(RowLayout& row, const RichText& text);
Response row_label(RowLayout& row, const TextJob& job);

// A vertical separator line one widget high, as a row item.
void row_separator(RowLayout& row);

// A single-line text field `width_points` wide on `text`, with a grey hint while it is empty.
// Returns what happened to it in this frame.
struct FieldEvent {
  bool changed = false;      // the text was edited
  bool deactivated = false;  // the field lost the keyboard focus
  bool enter = false;        // ... and Enter was pressed in the same frame
};
FieldEvent text_field(const char* id, std::string& text, float width_points,
                      std::string_view hint = {});

// True when Enter (or the keypad's Enter) went down in this frame.
bool enter_pressed();

// Runs `edit`, the toolkit's text field `id` on `text`, so that Escape only takes the focus
// from it: the toolkit would put the text back to what it held when the field was entered and
// so drop what was typed. Returns whether the text changed in this frame.
bool edit_text(const char* id, std::string& text, const std::function<bool()>& edit);

// The tooltip of the toolkit's last item while it is hovered.
void last_item_tooltip(std::string_view text);

// Pushes a record id onto the toolkit's id stack (pair with ImGui::PopID).
void push_record_id(uint64_t id);

// A rich text in the one colour at a size.
RichText text_of(std::string_view text, float size, Color32 color,
                 FontFamily family = FontFamily::Proportional);

}  // namespace orvel
