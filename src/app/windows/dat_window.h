// The body of the DAT collections window: what DAT files are for, the load button, how many
// ROMs of the library the loaded checksums verify (overall and per system), and the loaded
// collections, each with a remove button.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/shell/frame.h"
#include "core/dat.h"

namespace orvel {

// What the window shows; the frame loop gathers it every frame while the window is open.
struct DatWindowFigures {
  uint64_t checksums = 0;       // entries of the merged index
  uint64_t verified_total = 0;  // ROMs of the library the index knows
  uint64_t rom_total = 0;
};

// The figures of the library and index of `app`, with the per-system `stats`.
DatWindowFigures dat_window_figures(const App& app, std::span<const DatSystemStat> stats);

void dat_window(ActionList& actions, const DatWindowFigures& figures,
                std::span<const DatSystemStat> stats, std::vector<DatCollection> collections);

// "DAT-Datei laden …" and the checksum count.
void load_dat_button(ActionList& actions, uint64_t checksums);
// "{} von {} ROMs verifiziert" with its tick.
void dat_verified_summary(uint64_t verified_total, uint64_t rom_total);
// One grid row per entry: label (long name on hover), bar, "{}/{}".
void dat_system_rows(std::span<const DatSystemStat> stats);
// One collection: name, entries and file on the left, the remove button on the right.
void dat_row(const DatCollection& collection, ActionList& actions);
// "Entfernen": queues the removal of that file.
void remove_dat_button(ActionList& actions, const std::string& file);

// The long name of a system as the statistics' hover text names it.
std::string_view dat_system_long_name(System system);

}  // namespace orvel
