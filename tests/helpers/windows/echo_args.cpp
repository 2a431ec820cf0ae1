// A child for the process tests: writes its working folder and the arguments it received after
// the first, one per line in brackets, as UTF-8 to the file named by the first, and ends with the
// number of arguments written as its exit code.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* s) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 255;
  FILE* out = _wfopen(argv[1], L"wb");
  if (!out) return 254;
  wchar_t folder[MAX_PATH * 4];
  GetCurrentDirectoryW(MAX_PATH * 4, folder);
  std::fprintf(out, "%s\n", utf8(folder).c_str());
  for (int i = 2; i < argc; ++i) std::fprintf(out, "[%s]\n", utf8(argv[i]).c_str());
  std::fclose(out);
  return argc - 2;
}
