// Start-up: the data folder beside the program, the language and theme of the run, the fonts
// and style, and the application state with its start values.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "core/dat.h"
#include "library/records.h"
#include "library/store.h"
#include "platform/desktop.h"

namespace orvel {

// What the start reads from the disk, and needs no window for: the data folder's paths, the
// library and the DAT collections.
struct StartData {
  DataPaths paths;
  LoadResult loaded;
  DatFolder dats;
};

// Builds the data folder's paths beside `executable` and loads db.json and the DAT folder
// (create_app creates the folders). Touches no toolkit state and sets no process-wide flag,
// so it may run on a thread of its own while the window opens.
StartData load_start_data(const std::optional<std::filesystem::path>& executable);

// What the window shell hands to create_app.
struct StartContext {
  std::vector<std::string> args;                    // the program path first
  std::optional<std::filesystem::path> executable;  // the running program file, when known
  bool ui_language_german = false;                  // the system's interface language
  // Asked only when the theme follows the system; nothing when the system says nothing.
  std::function<std::optional<SystemTheme>()> system_theme;
  // Waits for the start data loaded ahead of the window; when empty, create_app loads it.
  std::function<StartData()> start_data;
};

// The ASCII-lower-cased argument after the first argument equal to `option`; nothing when the
// option is missing or stands last. An option joined to its value ("--lang=en") is not one.
std::optional<std::string> arg_value(std::span<const std::string> args, std::string_view option);

// "--lang en|de", else the system's interface language.
bool choose_english(std::span<const std::string> args, bool ui_language_german);

enum class ThemeChoice : uint8_t { Light, Dark, FollowSystem };
// "--theme dark|light", else the stored `darstellung` ("hell", "dunkel", compared exactly),
// else dark when the legacy `dark_mode` is set, else the system theme.
ThemeChoice choose_theme(std::span<const std::string> args, const Settings& settings);

// The status text of a normal start, in the language of the run.
std::string ready_text();

// The data folder "RomDatenbank" beside the program file ("RomDatenbank" under the working
// folder when the program's folder is unknown) and its ten paths.
DataPaths start_data_paths(const std::optional<std::filesystem::path>& executable);

// Deletes every file directly inside `dir`; folders and anything that cannot be deleted stay.
void empty_tmp_folder(const std::filesystem::path& dir);

// Builds the application state once, before the first frame: prepares the data folder, loads
// the library and the DAT collections, removes leftovers, fixes language and theme, and (when a
// toolkit context is current) installs the fonts and the style. Never fails.
App create_app(const StartContext& context);

}  // namespace orvel
