// Mega Drive header analysis.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/rominfo.h"

namespace orvel {

// Analyses a Mega Drive image; an interleaved (SMD) image is read as its plain form.
RomInfo md_info(std::span<const uint8_t> data);

// The region text of the three region bytes at 0x1F0 of a Mega Drive header.
std::string md_region_text(uint8_t a, uint8_t b, uint8_t c);

}  // namespace orvel
