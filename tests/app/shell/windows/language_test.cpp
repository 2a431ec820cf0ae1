// The interface language set the Windows way: Wine gives a process the user interface language
// of the Unix locale it was started in, so the probe, which starts the way the program does, is
// started through a shell with LANG set (a Windows child of this process would keep this
// process's language). The locales are made once with localedef into the build folder.
#include <windows.h>
// windows.h defines these two as nothing; our code uses them as names.
#undef near
#undef far

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/startup.h"
#include "core/fileio.h"
#include "core/text.h"
#include "core/utf8path.h"
#include "helpers/programs.h"
#include "helpers/system_calls.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the test's lifetime (empty: unset).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value.empty() ? test::unset_env(name) : test::set_env(name, value);
  }
  ~ScopedEnv() { old_ ? test::set_env(name_, *old_) : test::unset_env(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(WindowsUiLanguage, TheLocaleWineStartsInDecidesTheProgramsLanguage) {
  if (!test::under_wine())
    GTEST_SKIP() << "the language is set through the Unix locale Wine is started in";
  const std::string locales = std::string(ORVEL_BINARY_DIR) + "/locales";
  const char* wine = std::getenv("ORVEL_WINE");
  const std::string wine_program =
      "Z:" + std::string(wine && *wine ? wine : "/usr/lib/wine/wine64");
  ScopedEnv no_all("LC_ALL", ""), no_messages("LC_MESSAGES", ""), no_language("LANGUAGE", "");
  ScopedEnv locpath("LOCPATH", locales);
  const fs::path out = fs::temp_directory_path() /
                       path_from_utf8("orvel_language_" + std::to_string(test::process_id()));
  struct Case {
    const char* locale;
    const char* source;  // localedef's input
    bool german;
    std::string ready;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "de_DE", true, "Bereit. Ziehe ROMs"},
      {"en_US.UTF-8", "en_US", false, "Ready. Drop ROMs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const std::string made = locales + "/" + c.locale;
    if (!fs::exists(path_from_utf8("Z:" + made + "/LC_MESSAGES"))) {
      fs::create_directories(path_from_utf8("Z:" + locales));
      test::run_program({"localedef", "-i", c.source, "-f", "UTF-8", made});
    }
    ASSERT_TRUE(fs::exists(path_from_utf8("Z:" + made + "/LC_MESSAGES")))
        << "localedef could not make " << made;
    ScopedEnv lang("LANG", c.locale);
    std::error_code ec;
    fs::remove(out, ec);
    EXPECT_EQ(test::run_unix_program(path_from_utf8(wine_program),
                                     {ORVEL_LANGUAGE_PROBE, utf8_from_path(out)}, std::nullopt),
              0);
    auto written = read_file(out);
    ASSERT_TRUE(written) << written.error();
    const std::string text(written->begin(), written->end());
    EXPECT_TRUE(text.starts_with(std::string("german=") + (c.german ? "1" : "0") + "\n" + c.ready))
        << text;
  }
  std::error_code ec;
  fs::remove(out, ec);
}

}  // namespace
}  // namespace orvel
