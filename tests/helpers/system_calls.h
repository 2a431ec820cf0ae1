// The few system calls the tests make themselves, in one form for every system.
#pragma once

#ifdef _WIN32
#include <windows.h>  // NOMINMAX comes from the build
#include <winioctl.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

// Makes a file of `size` bytes holding `pieces` (offset, bytes) and zeros elsewhere, with the
// zeros left unstored where the file system can (a sparse file), so that a file of several GiB
// costs next to nothing on disk. False on failure.
inline bool make_sparse_file(const std::filesystem::path& p, uint64_t size,
                             const std::vector<std::pair<uint64_t, std::string>>& pieces) {
#ifdef _WIN32
  HANDLE h = ::CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD got = 0;
  // NTFS leaves the gaps unstored only when asked; where it cannot, the file is merely large.
  ::DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &got, nullptr);
  bool ok = true;
  for (const auto& [offset, bytes] : pieces) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD written = 0;
    ok = ok && ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) &&
         ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
  }
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  ok = ok && ::SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(h);
  return ::CloseHandle(h) && ok;
#else
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (const auto& [offset, bytes] : pieces)
    ok = ok && ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                   static_cast<ssize_t>(bytes.size());
  ok = ok && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  return ::close(fd) == 0 && ok;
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
