/*
 * Checks what is learned from a Linux desktop: the interface language from environment variables,
 * the theme from the printed answers of desktop tools, and the path of the running program. The
 * language and theme tests feed in fixed text, while capture_output runs real commands.
 */
#include "platform/desktop.h"

#include <gtest/gtest.h>

#include <map>

namespace orvel {
namespace {

using namespace std::chrono_literals;

TEST(UiLanguage, FirstSetVariableDecides) {
  using Env = std::map<std::string, std::string>;
  // LANGUAGE goes before the others, LC_ALL and LC_MESSAGES before LANG, and an empty value counts
  // as unset. Only the first entry of a list matters: en:de is not German, even with
  // LANG=de_DE.UTF-8.
  const std::pair<Env, bool> cases[] = {
      {{{"LANG", "de_DE.UTF-8"}}, true},
      {{{"LANG", "en_US.UTF-8"}}, false},
      {{{"LANGUAGE", "de:en"}, {"LANG", "en_US.UTF-8"}}, true},
      {{{"LANGUAGE", "en:de"}, {"LANG", "de_DE.UTF-8"}}, false},
      {{{"LANGUAGE", ""}, {"LC_ALL", "de_AT.UTF-8"}}, true},
      {{{"LANGUAGE", ":de"}, {"LC_MESSAGES", "fr_FR"}}, false},
      {{{"LC_MESSAGES", "de_CH"}, {"LANG", "en_GB"}}, true},
      {{{"LC_ALL", "C"}, {"LANG", "de_DE"}}, false},
      {{}, false},
  };
  for (const auto& [env, german] : cases) {
    EnvLookup lookup = [&env](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(ui_language_is_german(lookup), german) << env.size();
  }
}

TEST(SystemTheme, AnswersOfTheDesktopTools) {
  // 1 means dark, 2 light, and 0 no preference, which gives no answer instead of a guess. In
  // "uint32 1" the digits of the type name must not be taken for the value.
  EXPECT_EQ(parse_portal_color_scheme("v v u 1\n"), SystemTheme::Dark);
  EXPECT_EQ(parse_portal_color_scheme("v u 2\n"), SystemTheme::Light);
  EXPECT_EQ(parse_portal_color_scheme("v u 0\n"), std::nullopt);
  EXPECT_EQ(parse_portal_color_scheme("(<<uint32 1>>,)\n"), SystemTheme::Dark);
  EXPECT_EQ(parse_portal_color_scheme(""), std::nullopt);
  EXPECT_EQ(parse_gnome_color_scheme("'prefer-dark'\n"), SystemTheme::Dark);
  EXPECT_EQ(parse_gnome_color_scheme("'prefer-light'\n"), SystemTheme::Light);
  EXPECT_EQ(parse_gnome_color_scheme("'default'\n"), std::nullopt);
}

TEST(CaptureOutput, OutputFailureAndTimeout) {
  EXPECT_EQ(capture_output({"echo", "hallo", "welt"}, 2000ms), "hallo welt\n");
  // Arguments are passed as they are, never through a shell.
  EXPECT_EQ(capture_output({"echo", "$HOME; ls"}, 2000ms), "$HOME; ls\n");
  // A non-zero exit, a program that cannot start and an empty command all give nullopt, so callers
  // cannot tell them apart.
  EXPECT_EQ(capture_output({"false"}, 2000ms), std::nullopt);
  EXPECT_EQ(capture_output({"/nonexistent/tool"}, 2000ms), std::nullopt);
  EXPECT_EQ(capture_output({}, 2000ms), std::nullopt);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(capture_output({"sleep", "10"}, 200ms), std::nullopt);
  // The bound is generous for slow machines yet far below the 10 s sleep, so it holds only if the
  // wait is cut short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST(ExecutablePath, NamesTheTestProgram) {
  auto p = executable_path();
  ASSERT_TRUE(p);
  EXPECT_TRUE(std::filesystem::exists(*p));
  EXPECT_NE(p->filename().string().find("orvel_platform_tests"), std::string::npos);
}

}  // namespace
}  // namespace orvel
