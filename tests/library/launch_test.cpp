/*
 * Checks how an argument template becomes an argument list and how an emulator process is started,
 * using real child processes. A shell script plays the emulator and records its working folder and
 * arguments in a file, which the tests wait for because launching returns while the child is still
 * running. The same script can be held open to show that a temporary ROM copy outlives the launch
 * call and goes away after the emulator exits.
 */
#include "library/launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "core/text.h"
#include "helpers/temp_dir.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

TEST(ArgumentTemplate, SplitsAndPutsTheRomIn) {
  const std::string rom = "/roms/a b.sfc";
  struct Case {
    std::string tmpl;
    Args want;
  } cases[] = {
      {"{rom}", {rom}},
      {"-L \"cores/snes 9x.dll\" {rom}", {"-L", "cores/snes 9x.dll", rom}},
      {"--fullscreen", {"--fullscreen", rom}},
      {"", {rom}},
      {" \t  ", {rom}},
      {"\"\"", {rom}},
      {"--a={rom} --b=\"{rom}\"", {"--a=" + rom, "--b=" + rom}},
      {"a\"b c\"d", {"ab cd", rom}},
      {"\"-x {rom}", {"-x " + rom}},
      {"a\nb {rom}", {"a\nb", rom}},
      {"a\\\" b\"", {"a\\ b", rom}},
      {"{rom}{rom}", {rom + rom}},
      {"\t-v\t\t{rom}  ", {"-v", rom}},
      {"x \"\" y", {"x", "y", rom}},
  };
  for (const Case& c : cases) EXPECT_EQ(emulator_arguments(c.tmpl, rom), c.want) << c.tmpl;
  // Splitting alone adds no ROM, so a blank template gives an empty list here.
  EXPECT_TRUE(split_argument_template("  ").empty());
  EXPECT_EQ(split_argument_template("a\"b c\"d"), Args{"ab cd"});
}

// A stand-in emulator: writes its working folder and arguments to record.txt beside itself,
// then waits for a file "quit" to appear (so a test can hold it open).
fs::path make_fake_emulator(const fs::path& dir, bool hold = false) {
  fs::create_directories(dir);
  fs::path script = dir / "emu.sh";
  // The record is written under a temporary name and then renamed, so a test that sees record.txt
  // can read it in full. Brackets around each argument make its borders visible, for example when
  // it contains spaces.
  std::string body =
      "#!/bin/sh\n"
      "here=$(dirname \"$0\")\n"
      "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$here/record.tmp\"\n"
      "mv \"$here/record.tmp\" \"$here/record.txt\"\n";
  if (hold) body += "while [ ! -e \"$here/quit\" ]; do sleep 0.02; done\n";
  test::write_text(script, body);
  // The script needs the execute bit to be started as a program.
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

// Polls every 10 ms for up to about 10 seconds and returns as soon as the condition holds. The
// limit turns a child that does not respond into a failed test instead of a hang.
bool wait_for(const std::function<bool()>& cond) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(Launch, RelativeProgramRunsInItsFolderWithAnAbsoluteRomPath) {
  test::TempDir dir("launch");
  fs::path data = dir / "RomDatenbank";
  fs::create_directories(data / "tmp");
  fs::path emu_dir = dir / "Emus" / "Super Emu";
  make_fake_emulator(emu_dir);
  Emulator e;
  e.path = "Emus/Super Emu/emu.sh";  // relative to the folder holding the data folder
  e.args = "-L \"core x.so\" --rom={rom}";
  // The ROM given relative to the current folder arrives as an absolute path.
  fs::path old_cwd = fs::current_path();
  fs::current_path(dir.path());
  auto r = launch_emulator(data, e, "roms/1__Game.sfc", std::nullopt);
  // The working folder belongs to the whole process, so it is restored before the first ASSERT,
  // which could leave the test early.
  fs::current_path(old_cwd);
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(wait_for([&] { return fs::exists(emu_dir / "record.txt"); }));
  EXPECT_EQ(test::read_text(emu_dir / "record.txt"),
            emu_dir.string() +
                "\n[-L]\n[core x.so]\n[--rom=" + (dir / "roms/1__Game.sfc").string() + "]\n");
}

TEST(Launch, TestCopyLivesAsLongAsTheEmulator) {
  test::TempDir dir("launch");
  fs::path data = dir / "RomDatenbank";
  fs::path emu_dir = dir / "emu";
  // Holding the script open keeps the process alive for the check that the copy still exists;
  // otherwise it could exit first.
  fs::path script = make_fake_emulator(emu_dir, /*hold=*/true);
  fs::path copy = data / "tmp" / "Game__test1.sfc";
  test::write_text(copy, "patched");
  Emulator e;
  e.path = script.string();
  ASSERT_TRUE(launch_emulator(data, e, copy, copy));
  ASSERT_TRUE(wait_for([&] { return fs::exists(emu_dir / "record.txt"); }));
  EXPECT_EQ(test::read_text(emu_dir / "record.txt"),
            emu_dir.string() + "\n[" + copy.string() + "]\n");
  // Gives a deletion that comes too early time to show up before the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(fs::exists(copy)) << "the copy must stay while the emulator runs";
  test::write_text(emu_dir / "quit", "");
  EXPECT_TRUE(wait_for([&] { return !fs::exists(copy); }));
}

TEST(Launch, MissingOrUnstartableProgramsAreReportedAndKeepTheCopy) {
  lang_english = true;
  test::TempDir dir("launch");
  fs::path data = dir / "RomDatenbank";
  fs::path copy = data / "tmp" / "x__test1.sfc";
  test::write_text(copy, "patched");
  Emulator e;
  // An empty path, an absent file and a directory all count as a missing emulator file, in both
  // launch functions.
  for (const std::string& path : Args{"", "missing.exe", (dir / "RomDatenbank").string()}) {
    e.path = path;
    auto r = launch_emulator(data, e, copy, copy);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "The linked emulator file is missing.");
    EXPECT_FALSE(start_emulator_alone(data, path));
  }
  // This file exists but has no execute bit, so the failure comes from the system when starting
  // it, not from the check for a missing file.
  test::write_text(dir / "notexec.exe", "MZ");
  e.path = "notexec.exe";
  auto r = launch_emulator(data, e, copy, copy);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Could not start the emulator: Permission denied");
  EXPECT_TRUE(fs::exists(copy));
  // The flag selects the language of the program's own text; the system's reason after the colon
  // stays the same.
  lang_english = false;
  auto de = start_emulator_alone(data, "notexec.exe");
  ASSERT_FALSE(de);
  EXPECT_EQ(de.error(), "Emulator konnte nicht gestartet werden: Permission denied");
}

TEST(Launch, EmulatorAloneGetsNoArguments) {
  test::TempDir dir("launch");
  fs::path script = make_fake_emulator(dir / "e");
  ASSERT_TRUE(start_emulator_alone(dir / "RomDatenbank", script.string()));
  ASSERT_TRUE(wait_for([&] { return fs::exists(dir / "e" / "record.txt"); }));
  // The working folder is the sole line, with no bracketed argument after it: the ROM that
  // emulator_arguments would append is absent here.
  EXPECT_EQ(test::read_text(dir / "e" / "record.txt"), (dir / "e").string() + "\n");
}

}  // namespace
}  // namespace orvel
