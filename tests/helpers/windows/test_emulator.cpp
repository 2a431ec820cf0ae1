// A stand-in emulator for the tests that start emulators (the Windows form of the shell script
// that tests/helpers/recording_emulator.h writes on Linux). Copied under any name into a folder,
// it works beside itself:
//   - with a line "keep" in "<its name>.options", it first copies the file named by its first
//     argument to "kept.bin";
//   - it writes "record.txt": its working folder, then each argument (as CommandLineToArgvW
//     splits its command line), one a line, in UTF-8, written as "record.tmp" and renamed, so a
//     reader never sees half of it;
//   - with a line "hold" in the options, it then waits until a file "quit" appears (at most a
//     minute, so a failed test leaves no program running).
// Its icon resource lets the tests read an .exe's icon from a real program file.
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

std::string utf8(const std::wstring& s) {
  if (s.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::wstring own_path() {
  std::wstring buf(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  buf.resize(n);
  return buf;
}

std::wstring working_folder() {
  std::wstring buf(GetCurrentDirectoryW(0, nullptr), L'\0');
  const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data());
  buf.resize(n < buf.size() ? n : 0);
  return buf;
}

bool exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string read_all(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(h);
  return out;
}

// Writes `bytes` to `temp`, then renames it to `path`.
bool write_replacing(const std::wstring& temp, const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
                  wrote == bytes.size();
  CloseHandle(h);
  return ok && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 255;
  const std::wstring self = own_path();
  const size_t slash = self.find_last_of(L"\\/");
  const std::wstring here = slash == std::wstring::npos ? L"." : self.substr(0, slash);
  std::wstring options_file = self;
  if (const size_t dot = options_file.rfind(L'.'); dot != std::wstring::npos && dot > slash)
    options_file.resize(dot);
  options_file += L".options";
  const std::string options = "\n" + read_all(options_file);
  auto has = [&](const char* word) {
    return options.find("\n" + std::string(word) + "\n") != std::string::npos;
  };

  if (has("keep") && argc > 1)
    write_replacing(here + L"\\kept.tmp", here + L"\\kept.bin", read_all(argv[1]));

  std::string record = utf8(working_folder()) + "\n";
  for (int i = 1; i < argc; ++i) record += utf8(argv[i]) + "\n";
  if (!write_replacing(here + L"\\record.tmp", here + L"\\record.txt", record)) return 254;

  if (has("hold"))
    for (int i = 0; i < 3000 && !exists(here + L"\\quit"); ++i) Sleep(20);
  LocalFree(argv);
  return 0;
}
