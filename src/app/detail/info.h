// The ROM info grid of the cover block: the header facts, the CRC-32, the DAT verification and
// the header's own checksum verdict. It edits nothing; its one interactive text, "keine DAT
// geladen", queues the opening of the DAT collections window.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/actions.h"
#include "core/system.h"
#include "library/records.h"

namespace orvel {

// The label of the row that shows a system's `map_mode` text ("Map-Mode", "Byte-Reihenfolge",
// ...), in the running language.
std::string format_row_label(System system);
// Whether the header analysis of the system tests a checksum (and so has a verdict).
bool has_checksum_test(System system);

// The rows of the grid, inside a two-column table the caller has begun. `dat_name` is the DAT's
// game name for the ROM, `dat_loaded` whether any DAT entry is loaded.
void info_grid(const Rom& rom, std::optional<std::string_view> dat_name, bool dat_loaded,
               ActionList& actions);

// The check glyph and "verifiziert", whose hover text names the DAT game.
void verified_badge(std::string_view dat_name);
// The check glyph and "gültig".
void checksum_badge();

}  // namespace orvel
