// The ten systems Orvel keeps ROMs for, in their fixed order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvel {

enum class System : uint8_t { Snes, N64, Nes, Gb, Gba, Ps1, Psp, Md, Sms, Nds };

inline constexpr std::array<System, 10> ALL_SYSTEMS = {
    System::Snes, System::N64, System::Nes, System::Gb, System::Gba,
    System::Ps1,  System::Psp, System::Md,  System::Sms, System::Nds};

// The variant name, as stored in db.json.
constexpr std::string_view system_name(System s) {
  constexpr std::string_view names[] = {"Snes", "N64", "Nes", "Gb",  "Gba",
                                        "Ps1",  "Psp", "Md",  "Sms", "Nds"};
  auto i = static_cast<size_t>(s);
  return i < 10 ? names[i] : std::string_view{};
}

constexpr std::optional<System> system_from_name(std::string_view name) {
  for (System s : ALL_SYSTEMS)
    if (system_name(s) == name) return s;
  return std::nullopt;
}

}  // namespace orvel
