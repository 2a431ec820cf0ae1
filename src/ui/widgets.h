// src/ui/ is the toolkit layer: drawing helpers, style, fonts, textures and images. It knows
// nothing of App and changes no library data, so it builds and links on its own.
//
// The drawing helpers that give the whole interface its look: rich texts with icon glyphs,
// buttons in three colour schemes, chips and region badges, headings, info rows, a progress
// bar, the hover glow, byte sizes, gradient meshes and image textures.
//
// All of them draw into the current toolkit window at the layout cursor, take sizes in
// points (see scale.h) and pick their colours from palette() when they are called. Labels
// double as the toolkit id of a button: draw repeated labels under ImGui::PushID.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/color.h"
#include "ui/fonts.h"
#include "ui/texture.h"

namespace orvel {

// What the toolkit says about the widget just added.
struct Response {
  ImGuiID id = 0;
  ImVec2 min, max;       // the widget's rectangle
  bool hovered = false;  // under the pointer
  bool held = false;     // pressed or dragged
  bool clicked = false;  // released over it this frame

  ImVec2 size() const { return ImVec2(max.x - min.x, max.y - min.y); }
};

// One text in one font family, size (points) and colour.
struct RichText {
  std::string text;
  FontFamily family = FontFamily::Proportional;
  float size = 15.0f;
  Color32 color;
};

// One run of a text layout job; `leading_space` (points) comes before it.
struct TextRun {
  RichText text;
  float leading_space = 0.0f;
};

// Several runs on one line, each centred vertically on the line.
struct TextJob {
  std::vector<TextRun> runs;
};

// The UTF-8 form of one code point.
std::string utf8_of(ImWchar code_point);

// One glyph of the icon font at `size` in `color`.
RichText icon_glyph(ImWchar code_point, float size, Color32 color);
// The glyph at size 15, then the label at size 15 after a 7-point space, both in `color`.
TextJob icon_text(ImWchar code_point, std::string_view label, Color32 color);
// A job of the one text.
TextJob text_job(RichText text);

ImVec2 text_size(const RichText& text);  // toolkit units
ImVec2 text_job_size(const TextJob& job);
void draw_text(ImDrawList* dl, ImVec2 top_left, const RichText& text);
void draw_text_job(ImDrawList* dl, ImVec2 top_left, const TextJob& job);

// A text (or job) as a widget of its own, at the layout cursor.
Response label(const RichText& text);
Response label(const TextJob& job);
// A text wrapped at `wrap_width` points (the available width when 0).
Response wrapped_label(const RichText& text, float wrap_width = 0.0f);

// The text shortened at its end with "…" so that it is at most `max_width` toolkit units wide;
// the text unchanged when it fits. Cuts fall between whole UTF-8 characters, and blanks before
// the "…" are dropped. When not even "…" fits, "…" alone.
std::string elided_text(const RichText& text, float max_width);
// The same for a text drawn in `font` at `font_size` pixels.
std::string elided_text(std::string_view text, ImFont* font, float font_size, float max_width);

// A one-line label at most `max_width` toolkit units wide. A text that does not fit is shown
// shortened with "…" and, while the pointer is over it (also inside a clickable frame), the
// whole text is its hover text. The response's rectangle is that of the shown text.
Response elided_label(const RichText& text, float max_width);
// The same for run `index` of a one-line text job: it is shortened to leave room for the other
// runs, and while it is shortened its whole text is the hover text.
Response elided_label(TextJob job, size_t index, float max_width);
// Draws the text (shortened as above) at `top_left` without adding a widget; returns whether
// it had to be shortened.
bool draw_elided_text(ImDrawList* dl, ImVec2 top_left, const RichText& text, float max_width);
// The whole text as hover text while the pointer is over min..max in the current window.
void hover_text_over(ImVec2 min, ImVec2 max, std::string_view text);

// A text centred in a column `width` toolkit units wide starting at the cursor (the available
// width when 0); a text wider than that is wrapped and each line centred.
Response centred_label(const RichText& text, float width = 0.0f);

// Makes the surrounding window or group at least `points` wide, taking no height.
void reserve_width(float points);

// How a button is filled. Without a fixed fill the face takes the style's fill of its state;
// with one it keeps that fill in every state and only the outline reacts.
struct ButtonLook {
  std::optional<Color32> fill;
  float rounding = 3.0f;  // points
};

// A button whose face holds `content`, framed by the style's inner margin (10 x 6 points).
// `id_label` identifies it among its neighbours.
Response button(std::string_view id_label, const TextJob& content, const ButtonLook& look = {});
// A plain text button in the style's look.
Response plain_button(std::string_view label);
// icon_text(glyph, label) in the text colour.
Response icon_button(ImWchar code_point, std::string_view label);
// The delete glyph and the label in the danger colour.
Response danger_icon_button(std::string_view label);
// icon_text(glyph, label) in on_accent on an accent face.
Response accent_icon_button(ImWchar code_point, std::string_view label);
// The label in on_accent on an accent face.
Response accent_button(std::string_view label);

// A small rounded label: 11.5-point muted text on chip_fill.
Response chip(std::string_view text);

// The two-letter code of a region text ("US", "JP", "DE", "EU", ...; "??" when no known word
// occurs). ASCII letters are lower-cased first; the first word of the list that occurs wins.
std::string region_code(std::string_view region);
// region_code in a small badge.
Response region_badge(std::string_view region);

// A heading row: the glyph at 16 points in accent, 7 points, the text in SemiBold 17.
void section_heading(ImWchar code_point, std::string_view heading);
// The size that heading row takes (toolkit units), for placing it in a row.
ImVec2 section_heading_size(ImWchar code_point, std::string_view heading);

// One row of a two-column table (between ImGui::BeginTable and EndTable): the label muted,
// the value in the text colour.
void info_row(std::string_view label, std::string_view value);

// part / whole as a fraction; 0 when whole is 0 (not clamped).
float progress_fraction(uint64_t part, uint64_t whole);
// A 6-point bar across the available width: the track in chip_fill, the done part in success.
void progress_bar(uint64_t part, uint64_t whole);

// Seconds the hover glow takes to fade in or out.
inline constexpr float HOVER_GLOW_SECONDS = 0.14f;
// Two accent outlines around a widget drawn just before, faded in while it is hovered and out
// after (the pointer shows the pointing hand while hovered). `radius` is the widget's corner
// radius in points.
void hover_glow(const Response& widget, uint8_t radius);
// The glow's current strength (0..1) for a widget id, as last drawn in the current window.
float hover_glow_value(ImGuiID id);

// "512 B", "1.5 KB", "4.00 MB  (32 Mbit)".
std::string format_size(uint64_t bytes);

// Decodes the image (PNG, JPEG, BMP or ICO by signature), scales it to fit a square of `side`
// pixels keeping its aspect ratio (small images are enlarged) and uploads it under `name`.
// Nothing when the bytes do not decode.
std::optional<Texture> texture_from_image_bytes(std::string name, std::span<const uint8_t> bytes,
                                                uint32_t side);

// A vertical gradient over the rectangle: the top corners in `top`, the bottom ones in `bottom`.
void gradient_backdrop(ImDrawList* dl, ImVec2 min, ImVec2 max, Color32 top, Color32 bottom);
// A textured quad; vertex k takes pos[k], uv[k] and col[k] (the colour multiplies the texture).
void gradient_mesh(ImDrawList* dl, ImTextureID texture, const ImVec2 pos[4], const ImVec2 uv[4],
                   const Color32 col[4]);
// The same quad without texture.
void gradient_mesh_part(ImDrawList* dl, const ImVec2 pos[4], const Color32 col[4]);

// A rounded outline `width` points wide lying inside (inside = true) or outside the rectangle.
void outline_rect(ImDrawList* dl, ImVec2 min, ImVec2 max, float radius, float width, Color32 col,
                  bool inside);

// The toolkit's tooltip with `text` (wrapped at 360 points), for this frame.
void show_tooltip(std::string_view text);
// While the widget is hovered, a tooltip with `text` (wrapped at 360 points).
void hover_tooltip(const Response& widget, std::string_view text);

// Test support: while a list is installed, every helper widget above appends its label (for a
// text job, its runs' texts joined) and rectangle to it, so that a test can find a widget and
// click it; a tooltip shown appends "tooltip: " and its text.
struct RecordedItem {
  std::string label;
  ImVec2 min, max;
  ImGuiID id = 0;
};
void set_item_recorder(std::vector<RecordedItem>* items);
// Records the toolkit's last item (a text field, a check box, a combo box) under `label`.
void record_last_item(std::string_view label);

}  // namespace orvel
