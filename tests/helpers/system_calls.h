// The few system calls the tests make themselves, in one form for every system.
#pragma once

#ifdef _WIN32
#include <windows.h>  // NOMINMAX comes from the build
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

namespace orvel::test {

inline unsigned long process_id() {
#ifdef _WIN32
  return ::GetCurrentProcessId();
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

// Makes a FIFO at `p`; false where the system has none (Windows), and the case is left out.
inline bool make_fifo(const std::filesystem::path& p) {
#ifdef _WIN32
  (void)p;
  return false;
#else
  return ::mkfifo(p.c_str(), 0644) == 0;
#endif
}

inline void set_env(const char* name, const std::string& value) {
#ifdef _WIN32
  ::_putenv_s(name, value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

inline void unset_env(const char* name) {
#ifdef _WIN32
  ::_putenv_s(name, "");
#else
  ::unsetenv(name);
#endif
}

// Googletest names the files of its death tests and output capture through the ANSI calls, which
// cannot reach a temporary folder whose name the ANSI code page lacks (a user "日本" has one):
// while this lives, TMP names the folder's short form, which does not lack them. Elsewhere, and
// where the folder has no short form, nothing changes.
class AnsiReachableTemp {
 public:
#ifdef _WIN32
  AnsiReachableTemp() {
    wchar_t temp[MAX_PATH + 1], short_form[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    const DWORD m = n ? ::GetShortPathNameW(temp, short_form, MAX_PATH + 1) : 0;
    if (m == 0 || m > MAX_PATH) return;
    const DWORD had = ::GetEnvironmentVariableW(L"TMP", old_, MAX_PATH + 1);
    had_ = had > 0 && had <= MAX_PATH;
    set_ = ::_wputenv_s(L"TMP", short_form) == 0;
  }
  ~AnsiReachableTemp() {
    if (set_) ::_wputenv_s(L"TMP", had_ ? old_ : L"");
  }

 private:
  wchar_t old_[MAX_PATH + 1] = {};
  bool had_ = false, set_ = false;
#else
  AnsiReachableTemp() {}
#endif
};

}  // namespace orvel::test
