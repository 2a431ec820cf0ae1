// The top of the window: the dark branded header band, and the top bar with the view
// switcher, the toolbar with its two drop-down menus, and the row of system tabs.
//
// Controls write App directly only for which window is open, which view is shown and the
// carousel focus; everything else is appended to the frame's actions.
#pragma once

#include <imgui.h>

#include <array>
#include <span>
#include <string_view>

#include "app/actions.h"
#include "app/app.h"
#include "core/system.h"

namespace orvel {

// The system tabs in display order (not the order of the System values), with the label and
// the full name shown in the tooltip (the same in both languages).
struct SystemTab {
  System system;
  std::string_view label;
  std::string_view full_name;
};
inline constexpr std::array<SystemTab, 10> SYSTEM_TABS = {{
    {System::Snes, "SNES", "Super Nintendo"},
    {System::N64, "N64", "Nintendo 64"},
    {System::Nes, "NES", "Nintendo Entertainment System"},
    {System::Gb, "GB", "Game Boy / Game Boy Color"},
    {System::Gba, "GBA", "Game Boy Advance"},
    {System::Md, "MD", "Sega Mega Drive / Genesis"},
    {System::Sms, "SMS", "Sega Master System / Game Gear"},
    {System::Nds, "NDS", "Nintendo DS"},
    {System::Ps1, "PS1", "Sony PlayStation"},
    {System::Psp, "PSP", "Sony PlayStation Portable"},
}};

// The tooltip of a system tab: "Super Nintendo · 3 ROM(s)".
std::string system_tab_tooltip(const SystemTab& tab, size_t count);

// The header band over the rectangle min..max (toolkit units): gradient, gold line, brand name
// and subtitle.
void header_panel(ImVec2 min, ImVec2 max);

// Height of the top panel in toolkit units, its inner margins included.
float top_bar_height();
// The top panel's contents: the view switcher row (with the toolbar), then the system tabs.
void top_bar(App& app, ActionList& actions);

// The segmented view selector; the toolbar fills the rest of its row.
void view_switcher(App& app, ActionList& actions);
// The toolbar, placed right to left from `right` (toolkit x) in a row `row_height` high that
// starts at the cursor's y.
void toolbar(App& app, ActionList& actions, float right, float row_height);
// The entries of the "Datenbank" and "Verknüpfen" drop-down menus.
void data_folder_menu(App& app, ActionList& actions);
void link_menu(ActionList& actions);
// The row of system tabs; `roms` is the whole library.
void system_tabs(std::span<const Rom> roms, System current, ActionList& actions);

// After a switch to the carousel or the 3D view: puts App.focus_index (and the carousel's
// position, stopped) on the selected ROM when it is among the view's ROMs; else nothing.
void focus_selected_rom(App& app);

}  // namespace orvel
