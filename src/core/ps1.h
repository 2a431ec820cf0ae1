// PlayStation and PSP disc images: serial and disc id from the boot files.
#pragma once

#include <cstdint>
#include <span>

#include "core/rominfo.h"

namespace orvel {

RomInfo ps1_info(std::span<const uint8_t> data);
RomInfo psp_info(std::span<const uint8_t> data);

}  // namespace orvel
