// The controls above every library view: the fuzzy search field (the list's form and the form
// above the other views, with its count), the list's order chooser, and the strip of filter
// chips (favourites only, one chip per tag of the current system).
//
// The search fields and the order chooser write App directly; the chips append actions, so a
// filter switched on shows from the next frame on.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/app.h"

namespace orvel {

// The search glyph and a field bound to App.search_query across the rest of the row.
void list_search_field(App& app);
// The search glyph, a 260-point field bound to App.search_query, and "{} von {} ROM(s)" with
// the number of ROMs the view shows and the ROMs of the system in the library.
void view_search_field(App& app, size_t shown, size_t system_total);

// What stands above the gallery, the carousel and the 3D view: the view's search field, then
// the filter strip, `gap_below` points above the view. With no ROM to show, the empty view
// (its `empty_glyph` `empty_space_above` points lower) and false: the view draws nothing more.
bool view_controls(App& app, size_t shown, size_t system_total, ActionList& actions,
                   float gap_below, ImWchar empty_glyph, float empty_space_above);

// "Ansicht" and the three orders of the list; a click writes App.list_sort at once.
void list_sort_menu(App& app);

// Whether the strip has anything to show: a tag among `tags` (the system's tags), a filter
// that is on, or a favourite among the ROMs of App.system (`system_has_favourite`).
bool filter_strip_shown(const App& app, std::span<const std::string> tags,
                        bool system_has_favourite);

// The chips in a row that wraps onto further lines, or nothing when filter_strip_shown is
// false for the system's tags (kept by the frame caches between changes of the library).
void filter_strip(App& app, ActionList& actions);
// The filter glyph, the favourites chip and one chip per tag of `tags` (in that order); a click
// appends Action::ToggleFavoritesOnly or Action::ToggleTagFilter with the chip's tag.
void filter_chips(const App& app, std::span<const std::string> tags, ActionList& actions);

// "Suche (unscharf) …" / "Search (fuzzy) …".
std::string search_hint();

}  // namespace orvel
