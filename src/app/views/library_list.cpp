/*
 * Draws the side panel's list and makes the short ROM texts that other views show.
 * library_side_panel puts the controls above a scrolling child, in which library_list finds the
 * entries in view, draws them at computed positions and then sets the full scroll height. A row or
 * header first places one clickable frame, then its contents on top, and a click is queued as an
 * action. EntryMetrics ties the parts together: the list positions frames by it and the row
 * contents place their lines by it, so both must measure under the same style.
 */
#define IMGUI_DEFINE_MATH_OPERATORS
#include "app/views/library_list.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "app/shell/frame_caches.h"
#include "app/views/filter_strip.h"
#include "app/views/view_covers.h"
#include "core/lang.h"
#include "core/text.h"
#include "core/unicode.h"
#include "ui/glyphs.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

// Sizes in points.
constexpr float HEADER_MARGIN_X = 4, HEADER_MARGIN_Y = 5;
constexpr float ROW_MARGIN_X = 8, ROW_MARGIN_Y = 7;
constexpr float GROUPED_ROW_INDENT = 4;
constexpr float ENTRY_GAP = 3;
// The thumbnail's limits: a cover is scaled to fit within this box, and its height is also the
// least content height of a row.
constexpr float THUMB_W = 44, THUMB_H = 30, THUMB_GAP = 4;
constexpr float ROW_RADIUS = 3;
constexpr float TITLE_SPACING = 5, DETAILS_SPACING = 6, HEADER_SPACING = 5;
constexpr float NAME_SIZE = 14, STAR_SIZE = 13;
constexpr float LINK_GLYPH_SIZE = 12.5f, CRC_SIZE = 11.5f, BADGE_TEXT_SIZE = 10.5f;
constexpr float CHEVRON_SIZE = 14, GROUP_TITLE_SIZE = 13.5f, GROUP_COUNT_SIZE = 12;

struct SystemHint {
  std::string_view short_name;
  std::string_view extensions;
};
// By System value.
constexpr std::array<SystemHint, 10> SYSTEM_HINTS = {{
    {"SNES", ".sfc/.smc"},
    {"N64", ".z64/.v64/.n64"},
    {"NES", ".nes/.fds"},
    {"GB", ".gb/.gbc"},
    {"GBA", ".gba"},
    {"PS1", ".bin/.cue/.img/.iso/.pbp"},
    {"PSP", ".iso/.cso/.pbp"},
    {"MD", ".md/.gen/.smd/.bin"},
    {"SMS", ".sms/.gg/.sg"},
    {"NDS", ".nds/.srl"},
}};

// The table's order must follow the values of System. A value past its end falls back to entry 0,
// so 12 gives the SNES texts instead of reading outside the array.
const SystemHint& hint_of(System s) {
  const size_t i = static_cast<size_t>(s);
  return SYSTEM_HINTS[i < SYSTEM_HINTS.size() ? i : 0];
}

RichText sample(FontFamily family, float size) { return RichText{"Ag", family, size, {}}; }

// Heights (toolkit units) of the lines every entry of one kind has, whatever its texts: the
// list lays out only the entries in view, so each kind must take the same height.
struct EntryMetrics {
  float title_h = 0;    // the title line of a row
  float details_h = 0;  // the details line of a row
  // The taller of the two text lines with their spacing and the thumbnail box, without margins.
  float row_content_h = 0;
  float row_h = 0;  // a row's frame
  float header_content_h = 0;
  float header_h = 0;  // a header's frame
  float gap = 0;       // after each entry

  // Measures anew at each call, so a change of font size or scale shows up at once. It reads
  // ItemSpacing from the current style: a caller that has pushed another spacing gets other
  // heights than the list used for its frames.
  static EntryMetrics current() {
    EntryMetrics m;
    const float spacing_y = ImGui::GetStyle().ItemSpacing.y;
    m.title_h = std::max(text_size(sample(FontFamily::Icons, STAR_SIZE)).y,
                         text_size(sample(FontFamily::Proportional, NAME_SIZE)).y);
    // The badge is its text plus 2 points. list_row_details uses the same sum to centre the badge,
    // so change both together.
    const float badge_h = text_size(sample(FontFamily::Proportional, BADGE_TEXT_SIZE)).y + px(2);
    m.details_h = std::max({badge_h, text_size(sample(FontFamily::Icons, LINK_GLYPH_SIZE)).y,
                            text_size(sample(FontFamily::Monospace, CRC_SIZE)).y,
                            text_size(sample(FontFamily::Proportional, CRC_SIZE)).y});
    // At scale 1 with a title of 17, a spacing of 3 and details of 16, the text needs 36, which
    // beats the thumbnail's 30. The frame is then 36 + 2 * 7 = 50 high.
    m.row_content_h = std::max(m.title_h + spacing_y + m.details_h, px(THUMB_H));
    m.row_h = m.row_content_h + px(ROW_MARGIN_Y) * 2;
    m.header_content_h =
        std::max({text_size(sample(FontFamily::Icons, CHEVRON_SIZE)).y,
                  text_size(sample(FontFamily::Proportional, GROUP_TITLE_SIZE)).y,
                  text_size(sample(FontFamily::Proportional, GROUP_COUNT_SIZE)).y});
    m.header_h = m.header_content_h + px(HEADER_MARGIN_Y) * 2;
    m.gap = spacing_y + px(ENTRY_GAP);
    return m;
  }
  float height(const ListEntry& e) const { return e.header ? header_h : row_h; }
};

// Items placed left to right on a line `height` high starting at `top` (screen units), each
// centred vertically, `spacing` apart.
class LineLayout {
 public:
  LineLayout(float top, float height, float spacing)
      : top_(top), height_(height), spacing_(spacing) {}
  // Puts the cursor where the next item of `item_h` goes.
  void next(float item_h) {
    // The first item keeps the x the cursor already has; later ones continue to the right of the
    // item before.
    if (!first_) ImGui::SameLine(0, spacing_);
    first_ = false;
    ImGui::SetCursorScreenPos(
        ImVec2(ImGui::GetCursorScreenPos().x, top_ + std::max(0.0f, (height_ - item_h) * 0.5f)));
  }

 private:
  float top_, height_, spacing_;
  bool first_ = true;
};

// Hovering a plain label inside a clickable frame: the frame keeps the toolkit's hover, so
// the pointer is tested against the label's rectangle.
bool pointer_over(const Response& r) {
  // The window test keeps a label from reacting while another window or popup covers it.
  return ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(r.min, r.max);
}

// A clickable frame over min..max at the given id (cursor and item bookkeeping included).
Response frame_item(ImGuiID id, ImVec2 min, ImVec2 max) {
  Response r;
  r.id = id;
  r.min = min;
  r.max = max;
  const ImRect bb(min, max);
  ImGui::SetCursorScreenPos(min);
  ImGui::ItemSize(bb);
  // A frame that is clipped away returns with its id and rectangle but without running the button
  // logic. The cursor has moved on by then, so callers set it again before drawing contents.
  if (!ImGui::ItemAdd(bb, id)) return r;
  r.clicked = ImGui::ButtonBehavior(bb, id, &r.hovered, &r.held);
  return r;
}

// The pointer is only hashed, never followed. Using the ROM's id rather than its position keeps a
// row's widget identity when sorting or filtering moves it.
void push_record_id(uint64_t id) {
  ImGui::PushID(reinterpret_cast<const void*>(static_cast<uintptr_t>(id)));
}

void draw_row(App& app, const Rom& rom, ImVec2 min, ImVec2 max, ActionList& actions) {
  const Palette& p = palette();
  push_record_id(rom.id);
  const Response r = frame_item(ImGui::GetID("##row"), min, max);
  // With nothing selected no row matches; the test for a value must come before the dereference.
  const bool selected = app.selected && *app.selected == rom.id;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(min, max, to_imgui(selected ? p.selection_fill : p.surface), px(ROW_RADIUS));
  outline_rect(dl, min, max, ROW_RADIUS, 1.0f, selected ? p.accent : p.border, true);
  if (!selected) {
    hover_glow(r, static_cast<uint8_t>(ROW_RADIUS));
  } else if (r.hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  if (r.clicked) actions.push_back(Action::SelectRom{rom.id});

  // A title longer than the row is cut off at the frame's inner edge.
  const ImVec2 inner_min(min.x + px(ROW_MARGIN_X), min.y + px(ROW_MARGIN_Y));
  const ImVec2 inner_max(max.x - px(ROW_MARGIN_X), max.y - px(ROW_MARGIN_Y));
  // The right edge is the inner margin, and list_row reads it back as the limit for the title's
  // width. The bottom edge is the whole frame's. Intersecting with the current clip keeps
  // half-scrolled rows inside the list.
  ImGui::PushClipRect(inner_min, ImVec2(inner_max.x, max.y), true);
  ImGui::SetCursorScreenPos(inner_min);
  list_row(app, rom);
  ImGui::PopClipRect();
  ImGui::PopID();
}

// The entry's position serves as the id here, which keeps the "##group" frames of one frame's
// headers apart. The queued action carries the group's key instead, because positions shift when
// the entries are rebuilt.
void draw_header(const ListEntry& e, size_t index, ImVec2 min, ImVec2 max, ActionList& actions) {
  ImGui::PushID(static_cast<int>(index));
  const Response r = frame_item(ImGui::GetID("##group"), min, max);
  if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (r.clicked) actions.push_back(Action::ToggleGroup{e.key});
  ImGui::SetCursorScreenPos(ImVec2(min.x + px(HEADER_MARGIN_X), min.y + px(HEADER_MARGIN_Y)));
  group_header_row(e);
  ImGui::PopID();
}

// The ROM of a row: the frame's hits know where it sits in the library; a row handed in from
// elsewhere is looked up by id (the first ROM with it).
}  // namespace

std::string_view system_short_name(System system) { return hint_of(system).short_name; }
std::string_view drop_hint_extensions(System system) { return hint_of(system).extensions; }

size_t hack_count(const Rom& rom) {
  size_t n = 0;
  for (const HackSet& s : rom.hack_sets) n += s.hacks.size();
  return n;
}

// A region of white space alone counts as none, so no separator is left with nothing behind it.
std::string rom_subtitle(const Rom& rom) {
  std::string out(system_short_name(rom.system));
  constexpr std::string_view SEP = "  ·  ";
  if (!trim_white_space(rom.region).empty()) {
    out += SEP;
    out += localize_info_text(rom.region);
  }
  out += SEP;
  out += format_size(rom.size);
  if (const size_t hacks = hack_count(rom); hacks > 0) {
    out += SEP;
    out += fmt(tr("{} Hack(s)", "{} hack(s)"), hacks);
  }
  return out;
}

// Meant for a list without entries. The order of the tests matters: an empty library also has no
// ROMs of the system, so it must be caught first, and a system count above 0 then means that
// search or filters hid them.
std::string empty_list_message(const ListCounts& counts) {
  if (counts.library_empty) return tr("Noch keine ROMs.", "No ROMs yet.");
  if (counts.system_roms != 0)
    return tr("Keine Treffer – Suche oder Filter lockern.",
              "No matches – loosen the search or filters.");
  return tr("Für dieses System noch keine ROMs.", "No ROMs for this system yet.");
}

std::string empty_list_drop_hint(const ListCounts& counts, System system) {
  if (counts.system_roms != 0) return {};
  return fmt(tr("Ziehe {}-ROMs ({}) hier hinein.", "Drop {} ROMs ({}) here."),
             system_short_name(system), drop_hint_extensions(system));
}

void library_side_panel(App& app, std::span<const ListEntry> entries, const ListCounts& counts,
                        ActionList& actions) {
  add_space(2);
  list_search_field(app);
  add_space(8);
  list_sort_menu(app);
  add_space(6);
  filter_strip(app, actions);
  add_space(6);
  ImGui::PushStyleColor(ImGuiCol_Separator, to_imgui(palette().border));
  ImGui::Separator();
  ImGui::PopStyleColor();
  // The first number counts rows, not hits. If 28 of 40 ROMs sit in collapsed groups, the line
  // reads "12 of 40" even with no filter set.
  label(
      RichText{fmt(tr("{} von {} ROM(s)", "{} of {} ROM(s)"), counts.rom_rows, counts.system_roms),
               FontFamily::Proportional, 12.0f, palette().text_muted});
  add_space(4);
  // Zero sizes take all the space left. Only this child scrolls, so the controls above stay in
  // place.
  ImGui::BeginChild("##rom_list", ImVec2(0, 0), false);
  library_list(app, entries, counts, actions);
  ImGui::EndChild();
}

void library_list(App& app, std::span<const ListEntry> entries, const ListCounts& counts,
                  ActionList& actions) {
  const Palette& p = palette();
  // Returning here also protects the height sum at the end, where entries.size() - 1 would wrap
  // around for an empty list.
  if (entries.empty()) {
    add_space(20);
    centred_label(
        RichText{empty_list_message(counts), FontFamily::Proportional, 15.0f, p.text_muted});
    if (std::string hint = empty_list_drop_hint(counts, app.system); !hint.empty())
      centred_label(RichText{std::move(hint), FontFamily::Proportional, 12.0f, p.text_muted});
    return;
  }

  const EntryMetrics m = EntryMetrics::current();
  const bool grouped = app.list_sort != ListSort::AToZ;
  // The origin includes the scroll offset: scrolled down by 500, it lies 500 above its unscrolled
  // place.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;

  // Skip the entries above the visible part, then draw until the bottom edge.
  size_t first = 0;
  float y = origin.y;
  // With rows of 50, gaps of 6 and an origin 500 above the clip edge, entry 8 ends at -2 and is
  // skipped, and entry 9 starts at 4 and becomes the first. The walk passes each entry above the
  // view but only adds heights.
  while (first < entries.size() && y + m.height(entries[first]) < clip.Min.y) {
    y += m.height(entries[first]) + m.gap;
    ++first;
  }
  // Walks on a copy, since y must remain the top of the first drawn entry. Continuing the example
  // with 200 units in view, the tops 4, 60, 116 and 172 qualify, so last is 13.
  size_t last = first;
  for (float yy = y; last < entries.size() && yy <= clip.Max.y; ++last)
    yy += m.height(entries[last]) + m.gap;

  ViewCovers& covers = list_covers(app);
  // The rows fetch their thumbnails while drawing, so the whole loop stays between begin_frame and
  // end_frame.
  covers.begin_frame(app, FrameClock::now());
  for (size_t i = first; i < last; ++i) {
    const ListEntry& e = entries[i];
    const float h = m.height(e);
    if (e.header) {
      draw_header(e, i, ImVec2(origin.x, y), ImVec2(origin.x + width, y + h), actions);
    } else if (const Rom* rom = view_rom(app, e.id)) {
      const float indent = grouped ? px(GROUPED_ROW_INDENT) : 0.0f;
      draw_row(app, *rom, ImVec2(origin.x + indent, y), ImVec2(origin.x + width, y + h), actions);
    }
    // Advances even when no ROM was found for the entry. That leaves a blank row, but the later
    // entries keep the positions the scroll height is based on.
    y += h + m.gap;
  }
  covers.end_frame(app);

  // The scroll area's height stands for every entry, drawn or not.
  size_t headers = 0;
  for (const ListEntry& e : entries) headers += e.header;
  const size_t rows = entries.size() - headers;
  // There is one gap fewer than entries. Two headers of 27 and three rows of 50 with gaps of 6
  // make 54 + 150 + 24 = 228.
  const float total = static_cast<float>(headers) * m.header_h +
                      static_cast<float>(rows) * m.row_h +
                      static_cast<float>(entries.size() - 1) * m.gap;
  ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + total));
  // An empty item at the end makes the window count this position as content; the scroll range
  // would otherwise end near the last drawn entry.
  ImGui::Dummy(ImVec2(0, 0));
}

void list_row(App& app, const Rom& rom) {
  const EntryMetrics m = EntryMetrics::current();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  float text_x = start.x;
  if (const Texture* tex = row_thumbnail(app, rom); tex && *tex) {
    // Fits the box and keeps the proportions: 256 x 180 at scale 1 gives min(44/256, 30/180) =
    // 1/6, so about 43 x 30. Small images are enlarged the same way. The lower bound of 1 avoids a
    // division by zero.
    const ImVec2 size = (*tex)->size();
    const float scale =
        std::min(px(THUMB_W) / std::max(1.0f, size.x), px(THUMB_H) / std::max(1.0f, size.y));
    const ImVec2 shown(size.x * scale, size.y * scale);
    ImGui::SetCursorScreenPos(
        ImVec2(start.x, start.y + std::max(0.0f, (m.row_content_h - shown.y) * 0.5f)));
    ImGui::Image((*tex)->id(), shown);
    // Text follows the width actually shown, so a narrow cover leaves more room for the title.
    text_x = start.x + shown.x + px(THUMB_GAP);
  }
  const float column_h = m.title_h + ImGui::GetStyle().ItemSpacing.y + m.details_h;
  const float column_top = start.y + std::max(0.0f, (m.row_content_h - column_h) * 0.5f);
  ImGui::SetCursorScreenPos(ImVec2(text_x, column_top));
  ImGui::BeginGroup();
  // The row's frame clips at its inner edge; the title ends in "…" there.
  list_row_title(rom, ImGui::GetWindowDrawList()->GetClipRectMax().x - text_x);
  // Placed by the measured title height, not by where the title ended, so details line up with or
  // without a star.
  ImGui::SetCursorScreenPos(
      ImVec2(text_x, column_top + m.title_h + ImGui::GetStyle().ItemSpacing.y));
  list_row_details(app, rom);
  ImGui::EndGroup();
}

void list_row_title(const Rom& rom, float max_width) {
  const Palette& p = palette();
  TextJob job;
  if (rom.favorite) job.runs.push_back({icon_glyph(glyph::STAR, STAR_SIZE, p.gold), 0.0f});
  job.runs.push_back({RichText{rom.name, FontFamily::Proportional, NAME_SIZE, p.text},
                      rom.favorite ? TITLE_SPACING : 0.0f});
  // Marks the run that may be shortened: 1 behind a star, otherwise 0. It must be read after the
  // name is added and before job is moved away.
  const size_t name_run = job.runs.size() - 1;
  elided_label(std::move(job), name_run, max_width);
}

void list_row_details(App& app, const Rom& rom) {
  const Palette& p = palette();
  const EntryMetrics m = EntryMetrics::current();
  LineLayout line(ImGui::GetCursorScreenPos().y, m.details_h, px(DETAILS_SPACING));

  line.next(text_size(sample(FontFamily::Proportional, BADGE_TEXT_SIZE)).y + px(2));
  region_badge(rom.region);

  if (rom.link) {
    const bool present = linked_file_present(app, rom);
    const RichText g = present ? icon_glyph(glyph::LINK, LINK_GLYPH_SIZE, p.accent)
                               : icon_glyph(glyph::UNLINK, LINK_GLYPH_SIZE, p.danger);
    line.next(text_size(g).y);
    Response r = label(g);
    // The row's frame holds the toolkit's hover, so the label's own result is replaced before the
    // tooltip reads it.
    r.hovered = pointer_over(r);
    hover_tooltip(
        r, present ? tr("Verknüpfte ROM", "Linked ROM") : tr("Verknüpfung fehlt", "Link missing"));
  }

  const RichText crc{rom.crc32, FontFamily::Monospace, CRC_SIZE, p.text_muted};
  line.next(text_size(crc).y);
  label(crc);

  if (const size_t hacks = hack_count(rom); hacks > 0) {
    const RichText count{fmt(tr("· {} Hack(s)", "· {} hack(s)"), hacks), FontFamily::Proportional,
                         CRC_SIZE, p.accent};
    line.next(text_size(count).y);
    label(count);
  }
}

void group_header_row(const ListEntry& header) {
  const Palette& p = palette();
  TextJob job;
  job.runs.push_back({icon_glyph(header.collapsed ? glyph::CHEVRON_RIGHT : glyph::CHEVRON_DOWN,
                                 CHEVRON_SIZE, p.text_muted),
                      0.0f});
  job.runs.push_back(
      {RichText{header.title, FontFamily::Proportional, GROUP_TITLE_SIZE, p.text}, HEADER_SPACING});
  job.runs.push_back({RichText{fmt("({})", header.count), FontFamily::Proportional,
                               GROUP_COUNT_SIZE, p.text_muted},
                      HEADER_SPACING});
  // One job keeps all three parts on a line. The label handles no clicks; the frame from
  // draw_header lies beneath it.
  label(job);
}

}  // namespace orvel
