/*
 * Checks the Linux dialogs first in parts, then as a whole. The first tests compare the arguments
 * built for zenity and kdialog and the paths parsed from their output. The later ones put shell
 * scripts under the names of the real tools on PATH and call system_platform(), so no window
 * opens. PATH and the desktop hooks are shared by the whole process, so each test that changes
 * them puts them back.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "helpers/temp_dir.h"
#include "platform/process.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

TEST(Dialogs, PatternsMatchTheExtensionInAnyCase) {
  struct Case {
    const char* ext;
    const char* pattern;
  } cases[] = {
      {"sfc", "*.[sS][fF][cC]"},
      {"AppImage", "*.[aA][pP][pP][iI][mM][aA][gG][eE]"},
      {"st0", "*.[sS][tT]0"},
      {"68k", "*.68[kK]"},
      {"*", "*"},
      {"a*b", "*.[aA][*][bB]"},  // glob characters stand for themselves
  };
  for (const Case& c : cases) EXPECT_EQ(case_insensitive_pattern(c.ext), c.pattern) << c.ext;
}

TEST(Dialogs, ZenityArgumentsPerKind) {
  const std::vector<FileFilter> filters = {{"Patches", {"ips", "bps"}}, {"All files", {"*"}}};
  // Paths are separated by a newline because "|", zenity's default, may occur in a file name. The
  // proposed name is joined to its option by "=", so a name like -Backup|x.zip is not read as an
  // option. An empty title adds no argument.
  struct Case {
    DialogRequest request;
    Args args;
  } cases[] = {
      {{DialogKind::OpenFile, "", filters, ""},
       {"--file-selection", "--separator=\n",
        "--file-filter=Patches | *.[iI][pP][sS] *.[bB][pP][sS]", "--file-filter=All files | *"}},
      {{DialogKind::OpenFiles, "Pick", {filters[1]}, ""},
       {"--file-selection", "--title=Pick", "--multiple", "--separator=\n",
        "--file-filter=All files | *"}},
      {{DialogKind::PickFolder, "Alten Ordner wählen", {}, ""},
       {"--file-selection", "--title=Alten Ordner wählen", "--directory", "--separator=\n"}},
      {{DialogKind::SaveFile, "", {{"ZIP-Archiv", {"zip"}}}, "-Backup|x.zip"},
       {"--file-selection", "--save", "--confirm-overwrite", "--filename=-Backup|x.zip",
        "--separator=\n", "--file-filter=ZIP-Archiv | *.[zZ][iI][pP]"}},
  };
  for (const Case& c : cases) EXPECT_EQ(zenity_arguments(c.request), c.args);
}

TEST(Dialogs, KdialogArgumentsPerKind) {
  const std::vector<FileFilter> filters = {{"ROMs", {"sfc"}}, {"All files", {"*"}}};
  // The start path is positional and stays in place even when empty, or the filter after it would
  // be taken for the path. Filters are written pattern first, then label, one per line.
  EXPECT_EQ(kdialog_arguments({DialogKind::OpenFiles, "", filters, ""}),
            (Args{"--getopenfilename", "", "*.[sS][fF][cC]|ROMs\n*|All files", "--multiple",
                  "--separate-output"}));
  EXPECT_EQ(kdialog_arguments({DialogKind::PickFolder, "T", {}, ""}),
            (Args{"--title", "T", "--getexistingdirectory", ""}));
  EXPECT_EQ(kdialog_arguments({DialogKind::SaveFile, "", {filters[0]}, "a b.sfc"}),
            (Args{"--getsavefilename", "a b.sfc", "*.[sS][fF][cC]|ROMs"}));
}

TEST(Dialogs, OutputIsOnePathPerLine) {
  using Paths = std::vector<fs::path>;
  EXPECT_EQ(parse_dialog_output("/a b/c|d.sfc\n/e.sfc\n", DialogKind::OpenFiles),
            (Paths{"/a b/c|d.sfc", "/e.sfc"}));
  // Kinds that choose a single path keep the first line and drop the rest, so /y.zip is lost here.
  // Blank lines are skipped, and the last line needs no newline.
  EXPECT_EQ(parse_dialog_output("/x.zip\n/y.zip\n", DialogKind::SaveFile), Paths{"/x.zip"});
  EXPECT_EQ(parse_dialog_output("\n/last", DialogKind::OpenFile), Paths{"/last"});
  EXPECT_TRUE(parse_dialog_output("", DialogKind::PickFolder).empty());
  EXPECT_TRUE(parse_dialog_output("\n\n", DialogKind::OpenFiles).empty());
}

// A PATH holding only the folder of scripted stand-ins, restored afterwards.
class ScriptedPath {
 public:
  // The system folders come after dir, so a script wins over an installed tool of the same name
  // and can itself still find dirname and sleep. The old value is copied before setenv, which may
  // invalidate the pointer from getenv.
  explicit ScriptedPath(const fs::path& dir) {
    if (const char* p = std::getenv("PATH")) old_ = p;
    ::setenv("PATH", (dir.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  // Also undoes the narrower PATH that some tests set by hand after creating this object.
  ~ScriptedPath() { ::setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

// The execute bits matter: find_program passes over a file that cannot be run. Writing to the same
// path again swaps the script in the middle of a test.
void write_script(const fs::path& p, const std::string& body) {
  test::write_text(p, "#!/bin/sh\n" + body);
  ::chmod(p.c_str(), 0755);
}

TEST(Dialogs, FindProgramSearchesPath) {
  test::TempDir dir("dlg");
  write_script(dir / "bin" / "orvel-tool", "exit 0\n");
  test::write_text(dir / "bin" / "not-runnable", "x");
  ScriptedPath path(dir / "bin");
  EXPECT_EQ(find_program("orvel-tool"), dir / "bin" / "orvel-tool");
  EXPECT_EQ(find_program("not-runnable"), std::nullopt);
  EXPECT_EQ(find_program("no-such-program-here"), std::nullopt);
  // A name that already is a full path is returned as it stands.
  EXPECT_EQ(find_program((dir / "bin" / "orvel-tool").string()), dir / "bin" / "orvel-tool");
  EXPECT_EQ(find_program(""), std::nullopt);
}

TEST(Dialogs, ScriptedZenityAnswersAndTheWindowIsPumpedMeanwhile) {
  test::TempDir dir("dlg");
  // Records its arguments one per line, waits a little, answers with two paths.
  write_script(dir / "bin" / "zenity",
               "for a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
               "sleep 0.3\nprintf '/r/one.sfc\\n/r/two words.smc\\n'\n");
  ScriptedPath path(dir / "bin");
  int pumps = 0;
  // The first hook is called repeatedly while the dialog is open; the second, left empty here,
  // receives clipboard text.
  set_desktop_hooks({[&] { ++pumps; }, {}});
  auto chosen = system_platform().file_dialog({DialogKind::OpenFiles, "", {{"ROMs", {"sfc"}}}, ""});
  // Reset before the test ends, as the hook refers to the local counter pumps.
  set_desktop_hooks({});
  EXPECT_EQ(chosen, (std::vector<fs::path>{"/r/one.sfc", "/r/two words.smc"}));
  EXPECT_GE(pumps, 3);  // 0.3 s at one pump per 30 ms, with room for a slow machine
  // The "--" line after each argument shows where it ends. The separator argument itself contains
  // a newline, which is why an empty line follows "--separator=".
  EXPECT_EQ(test::read_text(dir / "bin" / "args"),
            "--file-selection\n--\n--multiple\n--\n--separator=\n\n--\n"
            "--file-filter=ROMs | *.[sS][fF][cC]\n--\n");
}

TEST(Dialogs, CancelAndFailureGiveNothing) {
  test::TempDir dir("dlg");
  ScriptedPath path(dir / "bin");
  // Cancel: zenity ends with 1 (it may still have printed something).
  write_script(dir / "bin" / "zenity", "echo /x.sfc\nexit 1\n");
  // The exit status outweighs the output: /x.sfc was printed, but status 1 discards it.
  EXPECT_TRUE(system_platform().file_dialog({DialogKind::OpenFile, "", {}, ""}).empty());
  // A dialog program that dies.
  write_script(dir / "bin" / "zenity", "kill -9 $$\n");
  // A process killed by a signal has no exit code of its own and must count as a failure too.
  EXPECT_TRUE(system_platform().file_dialog({DialogKind::OpenFile, "", {}, ""}).empty());
}

TEST(Dialogs, KdialogServesWhenZenityIsMissing) {
  test::TempDir dir("dlg");
  // With an empty title the arguments start with --getsavefilename and the proposed name, so $2 is
  // that name.
  write_script(dir / "bin" / "kdialog", "printf '%s\\n' \"$2\"\n");  // echoes the proposed name
  ScriptedPath path(dir / "bin");
  ::setenv("PATH", (dir / "bin").c_str(), 1);  // no zenity; the script needs only builtins
  EXPECT_EQ(system_platform().file_dialog({DialogKind::SaveFile, "", {}, "/out/a.zip"}),
            std::vector<fs::path>{"/out/a.zip"});
}

TEST(Dialogs, OpenerGetsTheTargetAsOneArgument) {
  test::TempDir dir("dlg");
  // Appends one line per start (small appends do not interleave).
  write_script(dir / "bin" / "xdg-open",
               "printf '%s|%s\\n' \"$#\" \"$1\" >> \"$(dirname \"$0\")/log\"\n");
  ScriptedPath path(dir / "bin");
  ASSERT_TRUE(system_platform().open_with_default("/data/Rom Datenbank; rm -rf x"));
  // A target starting with a dash is passed as ./-n, so that xdg-open does not read it as an
  // option. The 1 in the log shows that each target arrived as a single argument, blanks and
  // semicolon included.
  ASSERT_TRUE(system_platform().open_with_default("-n"));
  std::string got;
  // open_with_default does not wait for the opener, so the log is polled for up to 300 times 10
  // ms, about 3 s. The two openers run independently, hence either order of lines is accepted
  // below.
  for (int i = 0; i < 300; ++i) {
    got = test::read_text(dir / "bin" / "log");
    if (std::count(got.begin(), got.end(), '\n') == 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(got == "1|/data/Rom Datenbank; rm -rf x\n1|./-n\n" ||
              got == "1|./-n\n1|/data/Rom Datenbank; rm -rf x\n")
      << got;
}

TEST(Dialogs, OpenerMissingIsAnError) {
  test::TempDir dir("dlg");
  ScriptedPath path(dir / "bin");
  ::setenv("PATH", (dir / "bin").c_str(), 1);
  // PATH now names only a folder without xdg-open, so an installed one cannot be found. The error
  // has to name the missing program.
  auto r = system_platform().open_with_default("/tmp");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("xdg-open"), std::string::npos);
}

TEST(Dialogs, ClipboardGoesThroughTheHook) {
  std::vector<std::string> got;
  set_desktop_hooks({{}, [&](const std::string& t) { got.push_back(t); }});
  system_platform().set_clipboard("Super Mario World");
  set_desktop_hooks({});
  // Without a hook the call does nothing, so got keeps its single entry.
  system_platform().set_clipboard("dropped without a hook");
  EXPECT_EQ(got, std::vector<std::string>{"Super Mario World"});
}

}  // namespace
}  // namespace orvel
