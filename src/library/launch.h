// Starting emulators: alone, or with a ROM put into their argument template; a test start's
// temporary copy is removed once the emulator has ended.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "library/records.h"
#include "platform/process.h"

namespace orvel {

// The template split at blanks and tabs outside double quotes. Quotes only switch quoting
// (no escapes); empty arguments are dropped.
std::vector<std::string> split_argument_template(std::string_view tmpl);

// The template's arguments with every "{rom}" replaced by `rom`; `rom` appended when no
// argument held "{rom}".
std::vector<std::string> emulator_arguments(std::string_view tmpl, std::string_view rom);

// Starts the emulator program without arguments.
Result<void> start_emulator_alone(const std::filesystem::path& data_dir,
                                  std::string_view stored_path);

// Success when the emulator's program file is there to be started; else the missing-file text.
Result<void> check_emulator_program(const std::filesystem::path& data_dir,
                                    const Emulator& emulator);

// Starts the emulator with the ROM (its path made absolute, as the emulator runs in its own
// folder). `temp_file` is deleted once the emulator has ended.
Result<void> launch_emulator(const std::filesystem::path& data_dir, const Emulator& emulator,
                             const std::filesystem::path& rom,
                             const std::optional<std::filesystem::path>& temp_file);

// Starts `program` in its own folder with `args`; returns at once.
Result<void> spawn_emulator(const std::filesystem::path& program,
                            const std::vector<std::string>& args,
                            const std::optional<std::filesystem::path>& temp_file);

// Thread body: waits for the emulator to end, then deletes `temp_file`.
void emulator_waiter(ChildProcess process, std::filesystem::path temp_file);

}  // namespace orvel
