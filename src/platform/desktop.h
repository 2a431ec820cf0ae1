// What the program asks of the desktop it runs on: where its program file lies, which
// language the user interface speaks, and whether the desktop prefers a dark look. The Linux
// implementations live in linux/ and windows/.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvel {

// The path of the running program file; nothing when the system does not tell.
std::optional<std::filesystem::path> executable_path();

// Reads one environment variable; nothing when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
EnvLookup process_environment();

// Whether the user interface language is German. On Linux the first of LANGUAGE (its first
// entry), LC_ALL, LC_MESSAGES and LANG that is set and not empty decides: German when it
// starts with "de". On Windows the user default UI language decides.
bool ui_language_is_german(const EnvLookup& env);
inline bool ui_language_is_german() { return ui_language_is_german(process_environment()); }

// Whether the desktop's programs are .exe files that carry their own icon (Windows), rather than
// programs or scripts without one.
bool programs_are_exe_files();

enum class SystemTheme : uint8_t { Dark, Light };

// The desktop's preferred look: on Linux the desktop portal's colour scheme, else GNOME's
// colour scheme setting; on Windows the apps' light-theme setting of the user. Nothing when
// the desktop does not say (or the tools to ask are missing).
std::optional<SystemTheme> system_theme();

// The answers of those two sources, as their command-line tools print them.
// busctl: "v u 1" (1 dark, 2 light, 0 no preference), gdbus: "(<<uint32 1>>,)".
std::optional<SystemTheme> parse_portal_color_scheme(std::string_view output);
// gsettings: "'prefer-dark'", "'prefer-light'", "'default'".
std::optional<SystemTheme> parse_gnome_color_scheme(std::string_view output);

// Runs a program (found on PATH when `argv[0]` has no slash) with the argument vector, no
// input and its error output dropped, and returns what it wrote to standard output. Nothing
// when it cannot be started, exits with a failure, or takes longer than `timeout` (it is then
// killed).
std::optional<std::string> capture_output(const std::vector<std::string>& argv,
                                          std::chrono::milliseconds timeout);

// Sets the window's icons (title bar and task switching) from the program file's own icon group,
// at the sizes the window's DPI asks for; call again when its content scale changes.
// `native_window` is the system's handle of the window. False where the program file holds
// no icon (Linux): the caller then gives the window an icon itself.
bool set_window_icon_from_program(void* native_window);

// Asks for the system theme in the background every `interval` (on Windows also at once when
// the setting changes) and keeps the latest answer, so that the GUI thread never waits for the
// desktop. `on_change` runs on the watcher's thread when the answer changes.
class SystemThemeWatcher {
 public:
  explicit SystemThemeWatcher(std::function<void()> on_change = {},
                              std::chrono::milliseconds interval = std::chrono::seconds(2));
  ~SystemThemeWatcher();
  SystemThemeWatcher(const SystemThemeWatcher&) = delete;
  SystemThemeWatcher& operator=(const SystemThemeWatcher&) = delete;

  // The latest answer; nothing before the first one or when the desktop says nothing.
  std::optional<SystemTheme> current() const;

 private:
  void run();

  std::function<void()> on_change_;
  std::chrono::milliseconds interval_;
  std::atomic<int> value_{-1};  // -1 none, else a SystemTheme
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  void* stop_event_ = nullptr;  // Windows: wakes the watcher from its wait on the setting
  std::thread thread_;
};

}  // namespace orvel
