// Master System and Game Gear header analysis.
#pragma once

#include <cstdint>
#include <span>

#include "core/rominfo.h"

namespace orvel {

RomInfo sms_info(std::span<const uint8_t> data);

}  // namespace orvel
