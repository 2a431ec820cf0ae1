/*
 * Checks how a program and its arguments become one Windows command line, by the usual splitting
 * rules for ordinary programs and by the rules of cmd.exe for batch files. The functions only turn
 * strings into strings, so the tests compare texts and start no process.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

TEST(WindowsCommandLine, ArgumentsAreQuotedByTheSplittingRules) {
  struct Case {
    const char* arg;
    const char* quoted;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"\"", "\"\\\"\""},
      // Backslashes count only before a quote: alone they stay as they are.
      {"C:\\Games\\rom.sfc", "C:\\Games\\rom.sfc"},
      {"\\\\server\\share\\", "\\\\server\\share\\"},
      {"C:\\My Games\\", "\"C:\\My Games\\\\\""},
      {"C:\\My Games\\\\", "\"C:\\My Games\\\\\\\\\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"a\\\\\"b c", "\"a\\\\\\\\\\\"b c\""},
      {"Spiele/Zelda ä 日本", "\"Spiele/Zelda ä 日本\""},
      {"--fullscreen=yes", "--fullscreen=yes"},
  };
  for (const Case& c : cases) EXPECT_EQ(quote_windows_argument(c.arg), c.quoted) << c.arg;

  // The program is quoted even without blanks, and the empty argument stays visible as "", or the
  // later ones would move up.
  EXPECT_EQ(windows_command_line("C:\\Emu\\snes9x.exe", {"C:\\Roms\\a b.sfc", "", "-f"}),
            "\"C:\\Emu\\snes9x.exe\" \"C:\\Roms\\a b.sfc\" \"\" -f");
  EXPECT_EQ(windows_command_line("C:\\Emu\\emu.exe", {}), "\"C:\\Emu\\emu.exe\"");
}

TEST(WindowsCommandLine, BatchFilesGetTheirArgumentsPastCmdUnchanged) {
  EXPECT_TRUE(is_batch_file("C:\\x\\start.bat"));
  EXPECT_TRUE(is_batch_file("run.CMD"));
  EXPECT_FALSE(is_batch_file("emu.exe"));
  EXPECT_FALSE(is_batch_file("bat"));
  EXPECT_FALSE(is_batch_file("x.batch"));

  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  // One more pair of quotes surrounds the whole line, which cmd.exe strips again. Inner quotes are
  // doubled, as a backslash escapes nothing there. Each percent sign is followed by %cd:~,%, which
  // expands to nothing and so keeps PATH from being expanded.
  const Case cases[] = {
      {{}, "\"C:\\x\\start.bat\""},
      {{"rom.sfc"}, "\"C:\\x\\start.bat rom.sfc\""},
      {{"a b", ""}, "\"C:\\x\\start.bat \"a b\" \"\"\""},
      // What cmd.exe acts on stays inside quotes, where it is plain text.
      {{"x&calc", "a|b", "<in", "1^2", "(x)"},
       "\"C:\\x\\start.bat \"x&calc\" \"a|b\" \"<in\" \"1^2\" \"(x)\"\""},
      {{"say \"hi\""}, "\"C:\\x\\start.bat \"say \"\"hi\"\"\"\""},
      {{"%PATH%"}, "\"C:\\x\\start.bat \"%%cd:~,%PATH%%cd:~,%\"\""},
      {{"a,b;c=d"}, "\"C:\\x\\start.bat \"a,b;c=d\"\""},
  };
  for (const Case& c : cases) {
    auto line = batch_command_line("C:\\x\\start.bat", c.args);
    ASSERT_TRUE(line) << c.line;
    EXPECT_EQ(*line, c.line);
  }
  EXPECT_EQ(*batch_command_line("C:\\My Tools\\go.cmd", {}), "\"\"C:\\My Tools\\go.cmd\"\"");

  // Line breaks and NUL are refused outright. The explicit length 3 keeps the NUL in the string,
  // which would otherwise end after "a".
  for (std::string bad : {std::string("a\nb"), std::string("a\rb"), std::string("a\0b", 3)})
    EXPECT_FALSE(batch_command_line("x.bat", {bad}));
}

}  // namespace
}  // namespace orvel
