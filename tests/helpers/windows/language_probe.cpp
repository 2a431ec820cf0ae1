// A child for the language tests: starts the way the program does, deciding the language of the
// run from its arguments and the system's interface language, and writes to the file named by
// its first argument whether the system said German and the program's ready text, as UTF-8.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/text.h"
#include "platform/desktop.h"

int main() {
  using namespace orvel;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 2;
  FILE* out = _wfopen(argv[1], L"wb");
  if (!out) return 3;
  const bool german = ui_language_is_german();
  lang_english = choose_english(std::vector<std::string>{"Orvel.exe"}, german);
  std::fprintf(out, "german=%d\n%s\n", german ? 1 : 0, ready_text().c_str());
  std::fclose(out);
  return 0;
}
