/*
 * Draws the header band and the two-row top bar: view switcher with toolbar, then system tabs. The
 * segments are rebuilt on each call, measured by segmented_size and drawn by segmented, which
 * returns a click as an index into VIEWS or SYSTEM_TABS; the segment builders must therefore keep
 * the order of those tables. Controls are placed by hand at measured positions, after which the
 * row is reserved with one Dummy. The height functions measure sample faces with the same helpers,
 * so top_bar_height needs nothing drawn first.
 */
#include "app/views/top_bar.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell/frame_caches.h"
#include "core/text.h"
#include "ui/glyphs.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

// Segmented selectors: a chip_fill frame with a 3-point margin around buttons 2 points apart.
constexpr float SEGMENT_MARGIN = 3;
constexpr float SEGMENT_GAP = 2;
// The gap between the two rows of the top bar, on top of the item spacing.
constexpr float ROW_GAP = 6;

struct Segment {
  std::string id;  // the button's id (and its recorded label)
  TextJob content;
  // Empty means no hover text.
  std::string tooltip;
  bool selected = false;
};

// Works out a button's size before it is drawn: the face plus the style's frame padding on both
// sides. Placement here relies on button() taking the same size; otherwise neighbours would
// overlap or drift apart.
ImVec2 button_size(const TextJob& content) {
  const ImVec2 inner = text_job_size(content);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  return ImVec2(inner.x + pad.x * 2, inner.y + pad.y * 2);
}

// Adds up the widths and takes the tallest button as the height, then adds the margin on each
// side. At scale 1, buttons 20, 30 and 25 wide give 75 + 2 * 2 for the gaps + 2 * 3 for the
// margins = 85.
ImVec2 segmented_size(const std::vector<Segment>& segs) {
  float w = 0, h = 0;
  for (const Segment& s : segs) {
    ImVec2 b = button_size(s.content);
    w += b.x;
    h = std::max(h, b.y);
  }
  // Without the check an empty list would make size() - 1 wrap round to a huge unsigned number.
  if (!segs.empty()) w += px(SEGMENT_GAP) * static_cast<float>(segs.size() - 1);
  return ImVec2(w + px(SEGMENT_MARGIN) * 2, h + px(SEGMENT_MARGIN) * 2);
}

// The gold line under a selected segment.
void selected_underline(ImDrawList* dl, const Response& r) {
  // The line is 2 units thick, so a centre 1.5 above the edge makes it cover 0.5 to 2.5 units
  // above the button's bottom.
  const float y = r.max.y - px(1.5f);
  dl->AddLine(ImVec2(r.min.x + px(6), y), ImVec2(r.max.x - px(6), y), to_imgui(palette().gold),
              px(2.0f));
}

// Draws the selector at the cursor, `row_height` high (the frame centred in it); returns the
// index of the clicked segment, or -1. The cursor is left where it was.
int segmented(const std::vector<Segment>& segs, float row_height) {
  const Palette& pal = palette();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const ImVec2 size = segmented_size(segs);
  // A selector taller than the row starts at the row's top instead of above it.
  const ImVec2 min(start.x, start.y + std::max(0.0f, (row_height - size.y) * 0.5f));
  const ImVec2 max(min.x + size.x, min.y + size.y);
  const float inner_h = size.y - px(SEGMENT_MARGIN) * 2;

  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The buttons go to channel 1 and the frame to channel 0. The merge puts channel 0 first, so the
  // frame lies under the buttons although it is drawn after them. A split cannot be nested on the
  // same draw list, so nothing called in the loop may split this one again.
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  int clicked = -1;
  float x = min.x + px(SEGMENT_MARGIN);
  for (size_t i = 0; i < segs.size(); ++i) {
    const Segment& s = segs[i];
    const ImVec2 b = button_size(s.content);
    // Buttons lower than the tallest one are centred in the inner height.
    ImGui::SetCursorScreenPos(ImVec2(x, min.y + px(SEGMENT_MARGIN) + (inner_h - b.y) * 0.5f));
    // The selected segment sits on `surface`, the others are transparent in every state; only
    // the outline follows hovering and pressing.
    Response r = button(s.id, s.content, ButtonLook{s.selected ? pal.surface : Color32{}, 2.0f});
    if (!s.tooltip.empty()) hover_tooltip(r, s.tooltip);
    if (s.selected) selected_underline(dl, r);
    // The loop runs on after a click so that the remaining segments are still drawn in this frame.
    if (r.clicked) clicked = static_cast<int>(i);
    x += b.x + px(SEGMENT_GAP);
  }
  dl->ChannelsSetCurrent(0);
  dl->AddRectFilled(min, max, to_imgui(pal.chip_fill), px(3));
  dl->ChannelsMerge();
  // Undoes the cursor moves of the loop. The caller has to reserve the space itself, as
  // view_switcher and system_tabs do with a Dummy.
  ImGui::SetCursorScreenPos(start);
  return clicked;
}

struct ViewEntry {
  ViewMode mode;
  ImWchar glyph;
  const char* de;
  const char* en;
};
// The order here is the order on screen, and view_switcher looks a clicked index up in this same
// table.
constexpr ViewEntry VIEWS[] = {
    {ViewMode::List, glyph::VIEW_LIST, "Listen-Ansicht", "List view"},
    {ViewMode::Gallery, glyph::VIEW_GALLERY, "Galerie (Cover-Regal)", "Gallery (cover shelf)"},
    {ViewMode::Carousel, glyph::VIEW_CAROUSEL, "Karussell (Coverflow)", "Carousel (cover flow)"},
    {ViewMode::Cartridge3D, glyph::VIEW_3D, "3D-Modul (drehbar)", "3D cartridge (rotatable)"},
};

std::vector<Segment> view_segments(ViewMode current) {
  const Palette& pal = palette();
  std::vector<Segment> segs;
  for (const ViewEntry& v : VIEWS) {
    const bool selected = v.mode == current;
    // One text serves as both button id and tooltip, so two views must not share a name in either
    // language.
    std::string tip = tr(v.de, v.en);
    segs.push_back(
        Segment{tip, text_job(icon_glyph(v.glyph, 15, selected ? pal.accent : pal.text_muted)), tip,
                selected});
  }
  return segs;
}

// Counts the library's ROMs per system in one pass, then builds a segment for each entry of
// SYSTEM_TABS. The count goes into the tooltip and decides the colour of an unselected tab.
std::vector<Segment> system_segments(std::span<const Rom> roms, System current) {
  // Indexed by the numeric System value, not by tab position; the two orders differ.
  size_t counts[ALL_SYSTEMS.size()] = {};
  for (const Rom& r : roms) {
    const size_t i = static_cast<size_t>(r.system);
    // A value outside the table is left uncounted instead of being written past the array.
    if (i < ALL_SYSTEMS.size()) ++counts[i];
  }
  const Palette& pal = palette();
  std::vector<Segment> segs;
  for (const SystemTab& tab : SYSTEM_TABS) {
    // There is no range check here, so each system listed in SYSTEM_TABS must have a value below
    // ALL_SYSTEMS.size().
    const size_t count = counts[static_cast<size_t>(tab.system)];
    const bool selected = tab.system == current;
    // Selection wins over the count: a selected tab is in the accent colour even with no ROMs,
    // while an unselected one is muted when its count is 0.
    const Color32 col = selected ? pal.accent : count > 0 ? pal.text : pal.text_muted;
    segs.push_back(
        Segment{std::string(tab.label),
                text_job(RichText{std::string(tab.label), FontFamily::Proportional, 13.0f, col}),
                system_tab_tooltip(tab, count), selected});
  }
  return segs;
}

// The faces of the toolbar's controls, from the right edge towards the left.
TextJob theme_face() {
  // The glyph stands for the look a click switches to, not the current one: a sun while dark, a
  // moon while light. theme_tooltip follows the same rule.
  return text_job(icon_glyph(dark_theme ? glyph::SUN : glyph::MOON, 15, palette().text_muted));
}

std::string theme_tooltip() {
  return dark_theme ? tr("Zum hellen Design wechseln", "Switch to light design")
                    : tr("Zum dunklen Design wechseln", "Switch to dark design");
}

// A drop-down menu button: the face of `icon_text`, a menu below it while open.
template <class Body>
void menu_button(ImWchar glyph_cp, const std::string& text, const char* popup, Body body) {
  // While its menu is shown the button keeps the style's fill of an open widget.
  ButtonLook look;
  // Asked before the button is drawn and the popup opened, so the fill first shows in the frame
  // after the opening click. IsPopupOpen, OpenPopup and BeginPopup must run at the same level of
  // the id stack, or they would refer to different popups.
  if (ImGui::IsPopupOpen(popup)) look.fill = widget_visuals(WidgetState::Open).bg_fill;
  Response r = button(text, icon_text(glyph_cp, text, palette().text), look);
  if (r.clicked) ImGui::OpenPopup(popup);
  // The position is applied just when the menu appears, 4 units below the button. BeginPopup
  // discards it while the menu is closed, so it does not pass to another window.
  ImGui::SetNextWindowPos(ImVec2(r.min.x, r.max.y + px(4)), ImGuiCond_Appearing);
  if (ImGui::BeginPopup(popup)) {
    body();
    ImGui::EndPopup();
  }
}

// A menu entry: does its work, then closes the menu.
bool menu_entry(const Response& r) {
  // Acts on the popup being built, so entries must be drawn inside the menu's body. The caller can
  // still append its action after this, as the popup's remaining contents are drawn in the same
  // frame.
  if (r.clicked) ImGui::CloseCurrentPopup();
  return r.clicked;
}

// The row must hold both the selector and the toolbar's text buttons, so the taller of the two
// counts. The mode passed in changes a glyph's colour but not its size, and so does the empty
// colour of the sample.
float view_row_height() {
  float h = segmented_size(view_segments(ViewMode::List)).y;
  h = std::max(h, button_size(icon_text(glyph::PLUS, "Ag", Color32{})).y);
  return h;
}

// Measures a single sample segment, as the number of tabs affects the width and not the height.
// Its 13-unit font has to match the one in system_segments.
float tabs_row_height() {
  return segmented_size({Segment{"", text_job(RichText{"Ag", FontFamily::Proportional, 13.0f, {}}),
                                 "", false}})
      .y;
}

}  // namespace

std::string system_tab_tooltip(const SystemTab& tab, size_t count) {
  return fmt("{} · {} ROM(s)", tab.full_name, count);
}

// Places everything from min and max instead of the layout cursor: the backdrop first, then the
// line and the texts on top of it.
void header_panel(ImVec2 min, ImVec2 max) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The band stays dark in both looks.
  gradient_backdrop(dl, min, max, dark_theme ? rgba(0x10151FFF) : rgba(0x1F2738FF),
                    dark_theme ? rgba(0x0A0E15FF) : rgba(0x161C28FF));
  // Half the line's thickness above the edge, so the line lies inside the band.
  const float line_y = max.y - px(0.5f);
  dl->AddLine(ImVec2(min.x, line_y), ImVec2(max.x, line_y), to_imgui(rgba(0x7A622E99)), px(1.0f));

  const float cy = (min.y + max.y) * 0.5f;
  const RichText name{"Orvel", FontFamily::Marke, 19.0f, rgba(0xFFFEFCFF)};
  const ImVec2 ns = text_size(name);
  const float nx = min.x + px(18);
  draw_text(dl, ImVec2(nx, cy - ns.y * 0.5f), name);
  const RichText sub{tr("ROMs, Hacks und Spielstände", "ROMs, hacks and saves"),
                     FontFamily::Proportional, 12.0f, rgba(0xA7ADB8FF)};
  const ImVec2 ss = text_size(sub);
  // The subtitle starts 14 units after the measured width of the name and sits 1 unit below the
  // common centre line.
  draw_text(dl, ImVec2(nx + ns.x + px(14), cy + px(1) - ss.y * 0.5f), sub);
}

// Mirrors the layout of top_bar: a 10-unit margin above and below, the two rows, and between them
// the item spacing plus ROW_GAP. A row or gap added there must be added here, or the panel gets
// the wrong height.
float top_bar_height() {
  return px(10) * 2 + view_row_height() + ImGui::GetStyle().ItemSpacing.y + px(ROW_GAP) +
         tabs_row_height();
}

void top_bar(App& app, ActionList& actions) {
  view_switcher(app, actions);
  add_space(ROW_GAP);
  system_tabs(app.db.roms, app.system, actions);
}

void view_switcher(App& app, ActionList& actions) {
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float row_h = view_row_height();
  const float right = start.x + ImGui::GetContentRegionAvail().x;

  std::vector<Segment> segs = view_segments(app.view_mode);
  const int clicked = segmented(segs, row_h);
  // Measured separately because segmented() returns just the click. The toolbar needs the width
  // for its start position.
  const float seg_w = segmented_size(segs).x;

  // The rest of the row holds the toolbar, laid out from the right edge.
  ImGui::SetCursorScreenPos(ImVec2(start.x + seg_w, start.y));
  toolbar(app, actions, right, row_h);

  if (clicked >= 0) {
    // Applied after the whole row is drawn, so the selector shows the old view for the rest of
    // this frame. The new mode is stored before focus_selected_rom receives app.
    app.view_mode = VIEWS[clicked].mode;
    if (app.view_mode == ViewMode::Carousel || app.view_mode == ViewMode::Cartridge3D)
      focus_selected_rom(app);
  }
  // The toolbar leaves the cursor at its last control. Going back and reserving the full row makes
  // the next item start below it, at the left edge.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(ImVec2(right - start.x, row_h));
}

// Measures each control with place() and then draws it there, so code order is screen order from
// right to left. The face given to place() must have the same glyph and text as the button drawn
// after it.
void toolbar(App& app, ActionList& actions, float right, float row_height) {
  const Palette& pal = palette();
  // Read once, before place() starts moving the cursor.
  const float top = ImGui::GetCursorScreenPos().y;
  const float gap = ImGui::GetStyle().ItemSpacing.x;
  float x = right;
  // Places the next control (of face `content`) left of the previous one, centred in the row.
  auto place = [&](const TextJob& content) {
    const ImVec2 s = button_size(content);
    // x holds the right edge of the free space. With x at 800, an 80-unit button starts at 720,
    // and a gap of 8 leaves 712 as the right edge for the next one.
    x -= s.x;
    ImGui::SetCursorScreenPos(ImVec2(x, top + std::max(0.0f, (row_height - s.y) * 0.5f)));
    x -= gap;
  };

  const std::string about = tr("Über", "About");
  place(icon_text(glyph::INFO, about, pal.text));
  if (icon_button(glyph::INFO, about).clicked) app.show_about = true;

  place(theme_face());
  // The fixed hidden id keeps the button the same widget while its glyph changes between sun and
  // moon.
  Response theme = button("##theme", theme_face(), ButtonLook{std::nullopt, 3.0f});
  hover_tooltip(theme, theme_tooltip());
  if (theme.clicked) actions.push_back(Action::ToggleTheme{});

  const std::string emulators = tr("Emulatoren", "Emulators");
  place(icon_text(glyph::GAMEPAD, emulators, pal.text));
  if (icon_button(glyph::GAMEPAD, emulators).clicked) app.show_emulators = true;

  const std::string database = tr("Datenbank", "Database");
  place(icon_text(glyph::FOLDER, database, pal.text));
  // The menu's body runs inside this call, so capturing by reference is enough.
  menu_button(glyph::FOLDER, database, "##data_folder_menu",
              [&] { data_folder_menu(app, actions); });

  const std::string link = tr("Verknüpfen", "Link");
  place(icon_text(glyph::LINK, link, pal.text));
  menu_button(glyph::LINK, link, "##link_menu", [&] { link_menu(actions); });

  const std::string import = tr("ROM importieren", "Import ROM");
  place(icon_text(glyph::PLUS, import, pal.on_accent));
  if (accent_icon_button(glyph::PLUS, import).clicked) actions.push_back(Action::ImportRoms{});
}

void data_folder_menu(App& app, ActionList& actions) {
  const Palette& pal = palette();
  if (menu_entry(plain_button(tr("Ordner öffnen", "Open folder"))))
    actions.push_back(Action::OpenDataFolder{});
  ImGui::Separator();
  label(RichText{tr("Backup erstellen", "Create backup"), FontFamily::Proportional, 12.0f,
                 pal.text_muted});

  // The response is kept so that the hover text can be attached before menu_entry tests the click;
  // the entries below with a tooltip do the same.
  Response full =
      plain_button(tr("Vollständig (mit ROM-Kopien) …", "Complete (with ROM copies) …"));
  hover_tooltip(full, tr("Packt auch verknüpfte ROMs mit ein – 100 % eigenständig, ideal für den "
                         "Umzug auf einen anderen PC.",
                         "Also packs linked ROMs – fully self-contained, ideal for moving to "
                         "another PC."));
  if (menu_entry(full)) actions.push_back(Action::CreateBackup{.full = true});

  Response slim = plain_button(tr("Schlank (nur Verweise) …", "Slim (references only) …"));
  hover_tooltip(slim, tr("Verknüpfte ROMs bleiben nur als Verweis – winziges Backup.",
                         "Linked ROMs stay references only – tiny backup."));
  if (menu_entry(slim)) actions.push_back(Action::CreateBackup{.full = false});

  ImGui::Separator();
  if (menu_entry(plain_button(tr("Backup einspielen … (ZIP)", "Restore backup … (ZIP)"))))
    actions.push_back(Action::PickRestoreZip{});
  Response legacy = plain_button(tr("Aus altem Ordner übernehmen …", "Import from old folder …"));
  hover_tooltip(legacy,
                tr("Übernimmt die Bibliothek aus einem alten Quillmend- oder Orvel-Ordner (nur "
                   "solange die Bibliothek hier leer ist).",
                   "Imports the library from an old Quillmend or Orvel folder (only while this "
                   "library is empty)."));
  if (menu_entry(legacy)) actions.push_back(Action::ImportLegacyFolder{});

  ImGui::Separator();
  const std::string verify = tr("ROMs verifizieren (DAT) …", "Verify ROMs (DAT) …");
  Response dat = button(verify, icon_text(glyph::CHECK, verify, pal.text));
  hover_tooltip(dat, tr("No-Intro-/Redump-DAT-Dateien laden und ROMs gegen bekannte Prüfsummen "
                        "abgleichen.",
                        "Load No-Intro/Redump DAT files and check ROMs against known "
                        "checksums."));
  if (menu_entry(dat)) app.show_dat = true;
}

void link_menu(ActionList& actions) {
  if (menu_entry(plain_button(tr("ROM verknüpfen … (nur Verweis)", "Link ROM … (reference only)"))))
    actions.push_back(Action::LinkRoms{});
  if (menu_entry(plain_button(tr("Ordner verknüpfen … (alle ROMs)", "Link folder … (all ROMs)"))))
    actions.push_back(Action::LinkFolder{});
}

void system_tabs(std::span<const Rom> roms, System current, ActionList& actions) {
  const ImVec2 start = ImGui::GetCursorScreenPos();
  std::vector<Segment> segs = system_segments(roms, current);
  const ImVec2 size = segmented_size(segs);
  const int clicked = segmented(segs, size.y);
  // Clicking the tab already selected appends nothing. The index fits SYSTEM_TABS because
  // system_segments builds one segment per entry in that order.
  if (clicked >= 0 && SYSTEM_TABS[clicked].system != current)
    actions.push_back(Action::SelectSystem{.system = SYSTEM_TABS[clicked].system});
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(size);
}

void focus_selected_rom(App& app) {
  if (!app.selected) return;
  // The position is looked up in the ids of the current view, not in the whole library. With 42
  // selected and ids 7, 42, 9, the focus becomes 1 and the carousel position 1.0.
  const std::vector<uint64_t>& ids = list_cache(app).view(app).ids;
  auto it = std::find(ids.begin(), ids.end(), *app.selected);
  if (it == ids.end()) return;
  const size_t i = static_cast<size_t>(it - ids.begin());
  app.focus_index = i;
  app.carousel_pos = static_cast<float>(i);
  // Speed and target are cleared along with the position, so no earlier movement carries the
  // carousel away from the selected ROM.
  app.carousel_vel = 0.0f;
  app.carousel_target.reset();
}

}  // namespace orvel
