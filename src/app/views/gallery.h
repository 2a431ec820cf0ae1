// The gallery: the filtered ROMs of the current system as a grid of cover tiles. Only the rows
// in view are drawn; cover textures are made lazily for the tiles drawn. A click on a tile
// selects the ROM and returns to the list view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "app/actions.h"
#include "app/app.h"

namespace orvel {

inline constexpr float GALLERY_TILE_W = 158, GALLERY_TILE_H = 208, GALLERY_GAP = 14;
inline constexpr float GALLERY_COVER = 142, GALLERY_ROW = 222, GALLERY_COLUMN = 172;

// Tiles per row for an available width (points): at least 1.
size_t gallery_columns(float width);
// The rows [first, last) to draw for the visible content range [top, bottom] (content
// coordinates) with a row pitch `pitch` and `rows` rows.
std::pair<size_t, size_t> gallery_row_range(float top, float bottom, float pitch, size_t rows);

// The central panel: search row, filter strip, then the grid or the empty state.
void gallery_view(App& app, std::span<const uint64_t> ids, size_t system_total,
                  ActionList& actions);
// The rows of the grid that lie in view.
void gallery_rows(App& app, std::span<const uint64_t> ids, size_t columns, size_t rows,
                  ActionList& actions);
// The tiles of row `row`.
void gallery_tile(App& app, std::span<const uint64_t> ids, size_t columns, size_t row,
                  ActionList& actions);
// Region badge, link state and hack count of a tile.
void gallery_tile_caption(App& app, const Rom& rom);

// The cached gallery texture of a ROM, brought up to date with its cover: dropped without a
// cover, reloaded when made from another cover file; a file that does not load leaves the entry.
const Texture* gallery_texture(App& app, uint64_t rom_id);

}  // namespace orvel
