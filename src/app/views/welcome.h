// The two static screens of the shell: the welcome screen of the list view and the About
// window.
#pragma once

#include <cstddef>
#include <filesystem>

#include "app/actions.h"

namespace orvel {

// The central panel without a selected ROM. With an empty library (rom_count 0) it greets and
// offers "import ROMs", "take over an old library" and "restore a backup" (each click appends
// its action); otherwise it asks the user to pick a ROM.
void welcome_screen(size_t rom_count, ActionList& actions);

// The body of the About window; "Schließen" / "Close" clears `show_about`.
void about_window(const std::filesystem::path& data_dir, bool& show_about);

// The first row of the About window: the program name and its version.
void about_header();

// "Version 3.0.4".
inline constexpr const char* PROGRAM_VERSION_TEXT = "Version 3.0.4";

}  // namespace orvel
