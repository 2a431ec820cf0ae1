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

}  // namespace orvel::test
