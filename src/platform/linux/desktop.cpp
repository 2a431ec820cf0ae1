/*
 * Answers the program's questions to the Linux desktop: its own path, environment values, the
 * interface language, and the light or dark setting. The theme is found by running command-line
 * tools through capture_output, which gives each a deadline, and parsing what they print.
 * SystemThemeWatcher repeats that query on its own thread, publishes the result in the atomic
 * value_, and calls back when it differs. The mutex is released during the query, so a slow tool
 * does not hold it.
 */
#include "platform/desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace orvel {

// /proc/self/exe is a link the kernel keeps to the running binary, so neither argv[0] nor the
// working folder matters.
std::optional<std::filesystem::path> executable_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p;
}

EnvLookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

bool programs_are_exe_files() { return false; }

// The first variable that holds a value decides and later ones are not read: LANGUAGE="en:de"
// gives false even with LANG=de_DE.UTF-8.
bool ui_language_is_german(const EnvLookup& env) {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto v = env(name);
    if (!v || v->empty()) continue;
    std::string_view s = *v;
    if (std::string_view(name) == "LANGUAGE") {
      // LANGUAGE is a list in order of preference and just its first entry counts: "de_AT:en"
      // becomes "de_AT". With no colon, find gives npos and substr keeps the whole text.
      s = s.substr(0, s.find(':'));
      if (s.empty()) continue;
    }
    return s.starts_with("de");
  }
  return false;
}

std::optional<std::string> capture_output(const std::vector<std::string>& argv,
                                          std::chrono::milliseconds timeout) {
  if (argv.empty()) return std::nullopt;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copy of the writing end; while ours stayed open, read would never report
  // the end of the output.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return std::nullopt;
  }

  std::string out;
  bool timed_out = false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      timed_out = r == 0;
      break;
    }
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // The answers asked for are a few bytes; a chatty program is cut off.
    if (out.size() < 65536) out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  // Killed before the wait below, which has no time limit and would last as long as the program.
  if (timed_out) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timed_out || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

namespace {

// Both sources answer over the session bus; without one there is no desktop to ask (and the
// tools would try to start a bus of their own).
bool session_bus_available() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return true;
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (!run || !*run) return false;
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(run) / "bus", ec);
}

}  // namespace

std::optional<SystemTheme> system_theme() {
  using namespace std::chrono_literals;
  if (!session_bus_available()) return std::nullopt;
  if (auto out =
          capture_output({"busctl", "--user", "call", "org.freedesktop.portal.Desktop",
                          "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                          "Read", "ss", "org.freedesktop.appearance", "color-scheme"},
                         1500ms)) {
    // An answer that cannot be parsed falls through to gsettings, so a full query can take two
    // timeouts, about 3 s.
    if (auto t = parse_portal_color_scheme(*out)) return t;
  }
  if (auto out = capture_output({"gsettings", "get", "org.gnome.desktop.interface", "color-scheme"},
                                1500ms)) {
    if (auto t = parse_gnome_color_scheme(*out)) return t;
  }
  return std::nullopt;
}

bool set_window_icon_from_program(void*) { return false; }

SystemThemeWatcher::SystemThemeWatcher(std::function<void()> on_change,
                                       std::chrono::milliseconds interval)
    : on_change_(std::move(on_change)), interval_(interval), thread_([this] { run(); }) {}

SystemThemeWatcher::~SystemThemeWatcher() {
  {
    // Set under the mutex so that the watcher cannot miss it between testing stop_ and going to
    // sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SystemThemeWatcher::run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    lock.unlock();
    auto t = system_theme();
    // -1 stands for no known theme, so losing or regaining the setting counts as a change too.
    int v = t ? static_cast<int>(*t) : -1;
    int old = value_.exchange(v, std::memory_order_acq_rel);
    // Runs on the watcher's thread without the lock; it must not destroy the watcher, whose
    // destructor joins this very thread.
    if (old != v && on_change_) on_change_();
    lock.lock();
    wake_.wait_for(lock, interval_, [this] { return stop_; });
  }
}

}  // namespace orvel
