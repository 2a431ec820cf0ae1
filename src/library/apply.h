// Applying the ticked, visible hacks of one hack set to a ROM of the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/progress.h"
#include "core/result.h"
#include "library/paths.h"
#include "library/records.h"

namespace orvel {

struct HackSetOutput {
  std::vector<uint8_t> data;          // the ROM after the last applied hack
  std::vector<std::string> applied;   // names of the applied hacks, in order (never empty)
  std::vector<std::string> warnings;  // "{hack}: {warning}", in the order produced
};

// Reads the ROM (linked file or stored copy), brings it into the form patches expect
// (big-endian N64, plain Mega Drive, optionally without a Super Nintendo copier header) and
// applies every enabled, visible hack of the set in order. Reads files only. `progress` hears
// of the reading of the ROM and of every hack applied.
Result<HackSetOutput> apply_hack_set(const DataPaths& paths, const Rom& rom, uint64_t set_id,
                                     bool strip_copier_header, const Progress& progress = {});

}  // namespace orvel
