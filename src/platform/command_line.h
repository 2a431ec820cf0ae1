// Windows passes a child one command-line string, which the child splits into its arguments
// again. These functions build that string from an argument list, so that every argument
// arrives exactly as given. They are plain text work (UTF-8 in, UTF-8 out), kept apart from the
// Win32 calls so that they can be checked on any system.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// One argument quoted for the usual splitting rules (CommandLineToArgvW, the C runtime): left
// bare when it holds no space, tab, newline or quote and is not empty; otherwise in quotes, a
// quote inside escaped with a backslash, and backslashes doubled where they stand before a
// quote (the closing one included).
std::string quote_windows_argument(std::string_view arg);

// The command line that starts `program` with `args`. The program path comes first, always in
// quotes (a path holds no quote): the child reads its first word by a simpler rule.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

// Whether `program` is a batch file (.bat or .cmd, in any case), which only cmd.exe can run.
bool is_batch_file(std::string_view program);

// What follows "cmd.exe /d /e:on /v:off /s /c " to run a batch file with `args`: cmd.exe reads
// the line by rules of its own, where &, |, <, >, ^ and % act outside quotes and % even inside.
// Every argument that holds one of them, a space, a comma, a semicolon or an equals sign is put
// in quotes, a quote inside is doubled, and each % is written so that cmd.exe turns it back
// into a single %. Error: an argument holding a line break or a NUL, which no batch file can
// be handed unchanged.
std::expected<std::string, std::string> batch_command_line(std::string_view script,
                                                           const std::vector<std::string>& args);

}  // namespace orvel
