// The icon of a Windows executable (PE32 or PE32+) as a PNG image.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvel {

// The first usable icon group of the executable's resources, assembled into an icon file,
// one image picked and decoded, re-encoded as PNG. Nothing for anything unusable.
std::optional<std::vector<uint8_t>> icon_from_exe(std::span<const uint8_t> exe);

// The assembled icon file of the first usable icon group (the step before decoding).
std::optional<std::vector<uint8_t>> icon_file_from_exe(std::span<const uint8_t> exe);

}  // namespace orvel
