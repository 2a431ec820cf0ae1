/*
 * Draws the start cells for one ROM. emulator_section draws the header and then either a hint or
 * emulator_start_row, which refreshes each icon texture, gathers a StartCell from the library
 * record and the icon cache, and hands it to start_menu. A cell is laid out by absolute positions
 * inside a fixed size, so the row can place it before drawing. Starts are queued as actions,
 * whereas the manage button writes the caller's window state directly.
 */
#include "app/detail/emulators.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app/windows/emulator_icons.h"
#include "core/text.h"
#include "library/emulators.h"
#include "ui/framing.h"
#include "ui/glyphs.h"
#include "ui/layout.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

constexpr float ICON_RADIUS = 4;
constexpr float START_GLYPH_SIZE = 13;
constexpr float NAME_SIZE = 11.5f;
// A program that is missing shows its icon at about 45 % (a premultiplied white).
constexpr Color32 MISSING_TINT{115, 115, 115, 115};
// Multiplying by full white leaves the texture's own colours as they are.
constexpr Color32 WHITE{255, 255, 255, 255};

// A button without vertical inner margin, for a heading's side.
ImVec2 small_padding() { return ImVec2(ImGui::GetStyle().FramePadding.x, 0); }

// Used for measuring in start_items_width and for drawing in start_menu_items, so both see the
// same glyph size.
TextJob start_glyph(ImWchar cp) {
  return text_job(icon_glyph(cp, START_GLYPH_SIZE, palette().accent));
}

std::string original_tip() { return tr("Mit Original-ROM starten", "Start with the original ROM"); }
std::string with_hack_tip() {
  return tr("Mit aktivem Hack testen (temporär gepatcht)",
            "Test with the active hack (patched temporarily)");
}

// Width of the two start buttons side by side, toolkit units.
float start_items_width() {
  // Has to mirror start_menu_items: the same two glyphs with the same 4-point gap. Otherwise the
  // pair no longer sits centred under the name.
  return frameless_size_of(start_glyph(glyph::GAMEPAD)).x + px(4) +
         frameless_size_of(start_glyph(glyph::HACKS)).x;
}

void icon_picture(ImDrawList* dl, ImVec2 min, ImVec2 max, const StartCell& cell) {
  const Palette& p = palette();
  // The pointer can be null and the texture it points to can be empty; both lead to the
  // placeholder. The placeholder looks the same whether or not the program exists, so there only
  // the hover text tells a missing file.
  if (cell.texture && *cell.texture) {
    const TextureData& tex = **cell.texture;
    const TexRect uv = square_crop_rect(tex.width(), tex.height(), cell.icon_zoom, cell.icon_off_x,
                                        cell.icon_off_y);
    dl->AddImage(tex.id(), min, max, uv.min, uv.max,
                 to_imgui(cell.program_present ? WHITE : MISSING_TINT));
  } else {
    dl->AddRectFilled(min, max, to_imgui(p.panel), px(ICON_RADIUS));
    const RichText g = icon_glyph(glyph::GAMEPAD, 30, p.border);
    const ImVec2 s = text_size(g);
    draw_text(dl, ImVec2((min.x + max.x - s.x) * 0.5f, (min.y + max.y - s.y) * 0.5f), g);
  }
  // Drawn last so that the border lies on top of the picture as well as the placeholder.
  outline_rect(dl, min, max, ICON_RADIUS, 1, p.border, true);
}

}  // namespace

void emulator_header(bool& show_emulators, System& emulator_system, const Rom& rom) {
  const std::string heading = tr("Emulatoren", "Emulators");
  const std::string manage = tr("verwalten …", "manage …");
  RowLayout row;
  row.place(section_heading_size(glyph::GAMEPAD, heading));
  section_heading(glyph::GAMEPAD, heading);
  // The button is both measured and drawn while this padding is pushed, so the reserved size fits
  // the flatter button.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, small_padding());
  row.place(button_size_of(text_job(text_of(manage, 15, palette().text))));
  const bool clicked = plain_button(manage).clicked;
  ImGui::PopStyleVar();
  row.end();
  // The system is set along with the flag, so the manager does not open on one chosen earlier.
  if (clicked) {
    show_emulators = true;
    emulator_system = rom.system;
  }
}

void start_menu_items(ActionList& actions, uint64_t emulator_id, const Rom& rom) {
  const std::string original = original_tip();
  if (frameless_button(original, start_glyph(glyph::GAMEPAD), original).clicked)
    actions.push_back(Action::LaunchOriginal{.emulator_id = emulator_id, .rom_id = rom.id});
  ImGui::SameLine(0, px(4));
  const std::string with_hack = with_hack_tip();
  if (frameless_button(with_hack, start_glyph(glyph::HACKS), with_hack).clicked)
    actions.push_back(Action::LaunchWithHacks{.emulator_id = emulator_id, .rom_id = rom.id});
}

void start_menu(const StartCell& cell, ActionList& actions, const Rom& rom) {
  const Palette& p = palette();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = px(START_CELL_W);
  const float side = px(START_ICON_SIDE);

  // Centres the square in the cell: (96 - 72) / 2 leaves 12 points on either side.
  const ImVec2 min(origin.x + (width - side) * 0.5f, origin.y);
  const ImVec2 max(min.x + side, min.y + side);
  ImGui::SetCursorScreenPos(min);
  const bool clicked = ImGui::InvisibleButton("##start_icon", ImVec2(side, side));
  // The hover text doubles as the square's name for tests: the square has no text of its own.
  const std::string tip = cell.program_present
                              ? fmt(tr("{} öffnen", "Open {}"), cell.name)
                              : fmt(tr("{} – Datei fehlt", "{} – file missing"), cell.name);
  record_last_item(tip);
  // Built by hand because InvisibleButton returns only the click. GetItemID and the two queries
  // refer to the last item, so no other widget may be submitted between the button and this line.
  const Response square{ImGui::GetItemID(),    min,    max, ImGui::IsItemHovered(),
                        ImGui::IsItemActive(), clicked};
  icon_picture(dl, min, max, cell);
  hover_tooltip(square, tip);
  hover_glow(square, static_cast<uint8_t>(ICON_RADIUS));
  if (clicked) actions.push_back(Action::StartEmulator{.emulator_id = cell.emulator_id});

  // The name, centred, or cut at the cell's width.
  const RichText name = text_of(cell.name, NAME_SIZE, p.text);
  const ImVec2 name_size = text_size(name);
  const float name_y = max.y + px(2);
  // At scale 1 a name 60 wide starts 18 from the cell's left edge. One 120 wide would start at -12
  // and reach into the neighbouring cell, so it starts at 0 and is cut at 96.
  const float name_x = origin.x + std::max(0.0f, (width - name_size.x) * 0.5f);
  draw_elided_text(dl, ImVec2(name_x, name_y), name, width);

  const float items_w = start_items_width();
  // Icon, name, buttons and the two 2-point gaps have to fit into the 116 points the cell reports,
  // because the row places its next line by that height.
  ImGui::SetCursorScreenPos(
      ImVec2(origin.x + std::max(0.0f, (width - items_w) * 0.5f), name_y + name_size.y + px(2)));
  start_menu_items(actions, cell.emulator_id, rom);

  // The cell takes its full size in the row, whatever its parts took.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(px(START_CELL_W, START_CELL_H));
}

void emulator_start_row(std::span<const uint64_t> emulator_ids, App& app, ActionList& actions,
                        const Rom& rom) {
  RowLayout row(12, true, 10);
  for (const uint64_t id : emulator_ids) {
    // Runs before the icon cache is read below, so the lookup finds the refreshed entry.
    emulator_icon_texture(app, id);
    const Emulator* emulator = find_emulator(app.db, id);
    // Skipped before row.place, so an id without a record leaves no empty cell.
    if (!emulator) continue;
    StartCell cell{.emulator_id = id,
                   .name = emulator->name,
                   .program_present = emulator_file_exists(app.paths.data_dir, emulator->path),
                   .icon_zoom = emulator->icon_zoom,
                   .icon_off_x = emulator->icon_off_x,
                   .icon_off_y = emulator->icon_off_y};
    // An entry left from an earlier icon file whose new file does not load is not this icon:
    // the placeholder shows then.
    if (auto it = app.emulator_icons.find(id);
        it != app.emulator_icons.end() && it->second.file == emulator->icon)
      cell.texture = &it->second.texture;
    row.place(px(START_CELL_W, START_CELL_H));
    // The cells use the same widget labels, so the emulator's id has to be on the ImGui stack to
    // keep their buttons apart.
    push_record_id(id);
    start_menu(cell, actions, rom);
    ImGui::PopID();
  }
  row.end();
}

void emulator_section(App& app, const Rom& rom, ActionList& actions,
                      std::span<const uint64_t> emulator_ids) {
  // The header comes before the check for an empty list, so the manager can be opened from here
  // even when the system has no emulator yet.
  emulator_header(app.show_emulators, app.emulator_system, rom);
  add_space(6);
  if (emulator_ids.empty()) {
    wrapped_label(text_of(tr("Noch kein Emulator für dieses System. Oben rechts unter "
                             "„Emulatoren“ verknüpfst du einen.",
                             "No emulator for this system yet. Link one at the top right under "
                             "“Emulators”."),
                          12.5f, palette().text_muted));
    return;
  }
  emulator_start_row(emulator_ids, app, actions, rom);
}

}  // namespace orvel
