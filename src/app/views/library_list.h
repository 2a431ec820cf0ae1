// src/app/views/: the bars around the library and its views (list, gallery, filter strip,
// orders, welcome screen, status bar). Views read App and queue actions.
//
// The list view's side panel: search field, order chooser, filter strip and count line above a
// scrolling list of the filtered ROMs of the current system, plain or under collapsible group
// headers. Also the one-line summary of a ROM that the carousel and the 3D view show.
//
// Only the entries inside the visible part of the scroll area are drawn, so a library of tens
// of thousands of ROMs scrolls as smoothly as a small one. A row click appends
// Action::SelectRom, a header click Action::ToggleGroup; nothing else changes.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/actions.h"
#include "app/app.h"
#include "app/views/list_order.h"
#include "core/system.h"

namespace orvel {

// The panel's contents, top to bottom, for this frame's entries (build_list_entries) and
// counts (list_counts).
void library_side_panel(App& app, std::span<const ListEntry> entries, const ListCounts& counts,
                        ActionList& actions);

// Inside the panel's scroll area: the empty-state texts, or the entries that are in view.
void library_list(App& app, std::span<const ListEntry> entries, const ListCounts& counts,
                  ActionList& actions);

// The contents of one ROM's row: its thumbnail when one is loaded, then the title line above
// the details line.
void list_row(App& app, const Rom& rom);
// The favourite star and the name, at most `max_width` toolkit units wide: a longer name ends
// in "…" and shows whole as the hover text.
void list_row_title(const Rom& rom, float max_width);
// The region badge, the link glyph of a linked ROM, the CRC and the hack count.
void list_row_details(App& app, const Rom& rom);
// The chevron, the title and "({count})" of a group header.
void group_header_row(const ListEntry& header);

// "SNES  ·  Europe  ·  1.00 MB  (8 Mbit)  ·  2 hacks": the system's short name, the region as
// shown, the size and the hack count of all hack sets; the region and the hack count only
// when there are any.
std::string rom_subtitle(const Rom& rom);

// The short name of a system ("SNES", "GB", ...), the same in both languages.
std::string_view system_short_name(System system);
// The file extensions of a system as the drop hint names them: ".sfc/.smc".
std::string_view drop_hint_extensions(System system);

// The number of hacks in all hack sets of a ROM.
size_t hack_count(const Rom& rom);

// What the empty list says: without any ROM "Noch keine ROMs.", with ROMs of the system that
// the filters hide "Keine Treffer – …", else "Für dieses System noch keine ROMs.".
std::string empty_list_message(const ListCounts& counts);
// The drop hint shown below it while the system has no ROM (also in an empty library); empty
// while it has some.
std::string empty_list_drop_hint(const ListCounts& counts, System system);

}  // namespace orvel
