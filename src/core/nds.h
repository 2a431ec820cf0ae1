// Nintendo DS header analysis.
#pragma once

#include <cstdint>
#include <span>

#include "core/rominfo.h"

namespace orvel {

RomInfo nds_info(std::span<const uint8_t> data);

}  // namespace orvel
