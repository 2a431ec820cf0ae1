// Playing a ROM of the library in an emulator: the file as it is, or a temporary copy with the
// ticked hacks of the ROM's active hack set applied.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"

namespace orvel {

// Numbers the test copies of one run, from 0; never stored.
inline std::atomic<uint64_t> test_counter{0};

// The extension of a file name as it is: the text after its last '.', unless that '.' is the
// first character; nothing when there is none or it is not valid UTF-8.
std::optional<std::string> test_copy_extension(std::string_view file_name);

// "{reduced ROM name}__test{n}.{ext}", or without ".{ext}" when there is no extension.
std::string test_copy_name(std::string_view rom_name, uint64_t n,
                           const std::optional<std::string>& extension);

// Starts the emulator with the ROM; `with_hacks` applies the active hack set to a copy in
// "tmp" first, which is deleted once the emulator has ended. Reports on the status line.
void start_in_emulator(App& app, uint64_t emulator_id, uint64_t rom_id, bool with_hacks);

}  // namespace orvel
