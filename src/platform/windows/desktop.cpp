/*
 * Answers the program's questions to the Windows desktop: its path, environment, interface
 * language and theme, the output of short commands, and the window's icons from the program file.
 * system_theme and SystemThemeWatcher read the same registry value through theme_of_key. The
 * watcher does it on its own thread, stores the result in the atomic value_ and calls back when it
 * differs. Its destructor sets the flag, signals the event, and joins the thread before closing
 * the event.
 */
#include "platform/desktop.h"

#include <io.h>
#include <windows.h>

#include <algorithm>

#include "platform/process.h"
#include "platform/windows/wide.h"

namespace orvel {

// A result equal to the buffer size means the path was cut off, so the buffer doubles from 260
// characters (520, 1040, and so on) until the name fits.
std::optional<std::filesystem::path> executable_path() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::nullopt;
    if (n < buf.size()) {
      buf.resize(n);
      return std::filesystem::path(buf);
    }
    // Cut off: long paths reach 32767 characters.
    if (buf.size() >= 32768) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
}

EnvLookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const std::wstring wname = widen(name);
    // Asked without a buffer, the call returns the size with the terminator; the second call
    // returns the length without it. For the value "de", n is 3 and got is 2; a set but empty
    // variable gives 1 and 0 and so an empty string, not none.
    const DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) return std::nullopt;
    std::wstring value(n, L'\0');
    const DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
    if (got >= n) return std::nullopt;  // changed meanwhile
    value.resize(got);
    return narrow(value);
  };
}

bool programs_are_exe_files() { return true; }

// Windows keeps this setting per user, so the environment is ignored; PRIMARYLANGID drops the
// region, so German for Austria counts as well.
bool ui_language_is_german(const EnvLookup&) {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_GERMAN;
}

namespace {

constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// None when the value is absent or not a DWORD. The key is borrowed: the caller closes it.
std::optional<SystemTheme> theme_of_key(HKEY key) {
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueExW(key, L"AppsUseLightTheme", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                       &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return std::nullopt;
  return value ? SystemTheme::Light : SystemTheme::Dark;
}

}  // namespace

std::optional<SystemTheme> system_theme() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::nullopt;
  auto theme = theme_of_key(key);
  RegCloseKey(key);
  return theme;
}

std::optional<std::string> capture_output(const std::vector<std::string>& argv,
                                          std::chrono::milliseconds timeout) {
  if (argv.empty()) return std::nullopt;
  auto program = find_program(argv[0]);
  if (!program) return std::nullopt;
  auto child = start_process_reading_output(
      *program, std::vector<std::string>(argv.begin() + 1, argv.end()));
  if (!child) return std::nullopt;
  HANDLE out = reinterpret_cast<HANDLE>(_get_osfhandle(child->output_fd));
  HANDLE process = reinterpret_cast<HANDLE>(child->process.id());
  std::string text;
  bool timed_out = false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buf[4096];
  for (;;) {
    // ReadFile would block on an empty pipe and overrun the deadline, so the loop looks first and
    // reads no more than is there.
    DWORD avail = 0;
    if (!PeekNamedPipe(out, nullptr, 0, nullptr, &avail, nullptr)) break;  // closed: all read
    if (avail > 0) {
      DWORD n = 0;
      if (!ReadFile(out, buf, std::min<DWORD>(avail, sizeof buf), &n, nullptr) || n == 0) break;
      // The answers asked for are a few bytes; a chatty program is cut off.
      if (text.size() < 65536) text.append(buf, n);
      continue;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      timed_out = true;
      break;
    }
    // The pipe stays open as long as a grandchild holds it: the child's end is what counts.
    if (WaitForSingleObject(process, 5) == WAIT_OBJECT_0) {
      // Output may have arrived between the first look and the child's end, so an ended child is
      // left only once the pipe is empty.
      if (PeekNamedPipe(out, nullptr, 0, nullptr, &avail, nullptr) && avail > 0) continue;
      break;
    }
  }
  _close(child->output_fd);
  // Terminated first, because wait blocks until the process ends; the handle is still valid here,
  // as wait has yet to release it.
  if (timed_out) TerminateProcess(process, 1);
  std::optional<int> code = child->process.wait();
  if (timed_out || code != 0) return std::nullopt;
  return text;
}

bool set_window_icon_from_program(void* native_window) {
  HWND window = static_cast<HWND>(native_window);
  if (!window) return false;
  HMODULE self = GetModuleHandleW(nullptr);
  // The program file's first icon group is the one the shell shows for it.
  LPWSTR group = nullptr;
  EnumResourceNamesW(
      self, RT_GROUP_ICON,
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) -> BOOL {
        *reinterpret_cast<LPWSTR*>(found) = name;
        return FALSE;
      },
      reinterpret_cast<LONG_PTR>(&group));
  if (!group) return false;
  const UINT dpi = GetDpiForWindow(window);
  const int big = GetSystemMetricsForDpi(SM_CXICON, dpi ? dpi : USER_DEFAULT_SCREEN_DPI);
  const int small = GetSystemMetricsForDpi(SM_CXSMICON, dpi ? dpi : USER_DEFAULT_SCREEN_DPI);
  // Picks the nearest size of the group and scales it only when none fits.
  HICON big_icon = static_cast<HICON>(LoadImageW(self, group, IMAGE_ICON, big, big, 0));
  HICON small_icon = static_cast<HICON>(LoadImageW(self, group, IMAGE_ICON, small, small, 0));
  // Both icons or neither: nothing has been sent to the window yet, so a failure leaves its
  // present icons alone.
  if (!big_icon || !small_icon) {
    if (big_icon) DestroyIcon(big_icon);
    if (small_icon) DestroyIcon(small_icon);
    return false;
  }
  // The icons set before belong to us and go once the new ones are in place.
  HICON old_big = reinterpret_cast<HICON>(
      SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon)));
  HICON old_small = reinterpret_cast<HICON>(
      SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon)));
  // Remembers the pair this function set last; an old icon that is not one of them came from
  // elsewhere and must not be destroyed here.
  static HICON owned_big = nullptr, owned_small = nullptr;
  if (old_big && old_big == owned_big) DestroyIcon(old_big);
  if (old_small && old_small == owned_small) DestroyIcon(old_small);
  owned_big = big_icon;
  owned_small = small_icon;
  return true;
}

SystemThemeWatcher::SystemThemeWatcher(std::function<void()> on_change,
                                       std::chrono::milliseconds interval)
    : on_change_(std::move(on_change)),
      interval_(interval),
      stop_event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      thread_([this] { run(); }) {}

SystemThemeWatcher::~SystemThemeWatcher() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // The event is manual-reset and stays signalled, so the thread sees it even if it is not waiting
  // yet.
  if (stop_event_) SetEvent(static_cast<HANDLE>(stop_event_));
  wake_.notify_all();
  thread_.join();
  if (stop_event_) CloseHandle(static_cast<HANDLE>(stop_event_));
}

// Waits on the setting's key, so a change is seen at once; the interval still bounds the wait,
// for a key that does not exist yet or a notification that never comes.
void SystemThemeWatcher::run() {
  HANDLE changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HKEY key = nullptr;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) break;
    }
    if (!key && RegOpenKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0,
                              KEY_QUERY_VALUE | KEY_NOTIFY, &key) != ERROR_SUCCESS)
      key = nullptr;
    // Asked for before reading, so a change between the two is not missed.
    const bool watching = key && changed &&
                          RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed,
                                                  TRUE) == ERROR_SUCCESS;
    auto t = key ? theme_of_key(key) : std::nullopt;
    int v = t ? static_cast<int>(*t) : -1;
    int old = value_.exchange(v, std::memory_order_acq_rel);
    if (old != v && on_change_) on_change_();
    // The stop event comes first because the lowest signalled index is returned, so stopping wins
    // over a change. Without a registered notification count is 1 and the second handle is left
    // out.
    HANDLE waits[2] = {static_cast<HANDLE>(stop_event_), changed};
    const DWORD count = watching ? 2 : 1;
    const DWORD r = stop_event_ ? WaitForMultipleObjects(count, waits, FALSE,
                                                         static_cast<DWORD>(interval_.count()))
                                : (Sleep(static_cast<DWORD>(interval_.count())), WAIT_TIMEOUT);
    // A change or a timeout goes round again, which registers anew: one registration reports one
    // change.
    if (r == WAIT_OBJECT_0) break;
  }
  if (key) RegCloseKey(key);
  if (changed) CloseHandle(changed);
}

}  // namespace orvel
