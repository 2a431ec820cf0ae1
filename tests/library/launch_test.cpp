/*
 * Checks how an argument template becomes an argument list, then starts real helper programs to
 * see what reaches them. RecordingEmulator notes the arguments and working folder it was started
 * with, and take_record hands them back for comparison. A relative program path counts from the
 * folder that holds the data folder, which is why the tests place their programs beside
 * RomDatenbank. A patched copy passed as the last argument is deleted after the emulator ends, but
 * stays if the start fails.
 */
#include "library/launch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/text.h"
#include "core/utf8path.h"
#include "helpers/recording_emulator.h"
#include "helpers/temp_dir.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Spaces and tabs separate arguments, a newline does not. Quotes group text and vanish, even
// inside a word: a"b c"d gives "ab cd". An unclosed quote runs to the end, a backslash escapes
// nothing, and an empty quoted argument is dropped. The ROM path goes in after splitting, so its
// own space does not break it apart, and it is appended when the template has no {rom}.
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
  EXPECT_TRUE(split_argument_template("  ").empty());
  EXPECT_EQ(split_argument_template("a\"b c\"d"), Args{"ab cd"});
}

using test::RecordingEmulator;
using test::wait_until;

// Whether `arg` names `want` (the same path text, separators aside).
bool names_path(std::string_view arg, const fs::path& want) {
  return path_from_utf8(arg).lexically_normal() == want.lexically_normal();
}

TEST(Launch, RelativeProgramRunsInItsFolderWithAnAbsoluteRomPath) {
  test::TempDir dir("launch");
  fs::path data = dir / "RomDatenbank";
  fs::create_directories(data / "tmp");
  // Names beyond ASCII go through to the system as they are.
  RecordingEmulator emu(dir / "Emus/Süper Emu 日本");
  Emulator e;
  // Relative to the folder holding the data folder.
  e.path = "Emus/Süper Emu 日本/" + utf8_from_path(emu.program().filename());
  e.args = "-L \"core x.so\" --rom={rom}";
  // The ROM given relative to the current folder arrives as an absolute path.
  fs::path old_cwd = fs::current_path();
  // The current folder belongs to the whole process, so it is put back before the first assertion,
  // which could leave the test early.
  fs::current_path(dir.path());
  auto r = launch_emulator(data, e, path_from_utf8("roms/1__Gäme.sfc"), std::nullopt);
  fs::current_path(old_cwd);
  ASSERT_TRUE(r) << r.error();
  auto seen = emu.take_record();
  ASSERT_TRUE(seen);
  EXPECT_TRUE(fs::equivalent(seen->folder, emu.folder())) << utf8_from_path(seen->folder);
  ASSERT_EQ(seen->args.size(), 3u);
  EXPECT_EQ(seen->args[0], "-L");
  EXPECT_EQ(seen->args[1], "core x.so");
  ASSERT_TRUE(seen->args[2].starts_with("--rom=")) << seen->args[2];
  const std::string rom = seen->args[2].substr(6);
  EXPECT_TRUE(path_from_utf8(rom).is_absolute()) << rom;
  EXPECT_TRUE(names_path(rom, dir / "roms/1__Gäme.sfc")) << rom;
}

TEST(Launch, TestCopyLivesAsLongAsTheEmulator) {
  test::TempDir dir("launch");
  fs::path data = dir / "RomDatenbank";
  RecordingEmulator emu(dir / "emu", {.hold = true});
  fs::path copy = data / "tmp" / "Game__test1.sfc";
  test::write_text(copy, "patched");
  Emulator e;
  e.path = utf8_from_path(emu.program());
  // The copy is passed twice: once as the ROM to open and once as the file to delete when the
  // emulator ends.
  ASSERT_TRUE(launch_emulator(data, e, copy, copy));
  auto seen = emu.take_record();
  ASSERT_TRUE(seen);
  EXPECT_TRUE(fs::equivalent(seen->folder, emu.folder()));
  EXPECT_EQ(seen->args, Args{utf8_from_path(copy)});
  // Gives a deletion that comes too early time to show up. After quit the test polls instead,
  // since the copy goes some time after the program ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(fs::exists(copy)) << "the copy must stay while the emulator runs";
  emu.quit();
  EXPECT_TRUE(wait_until([&] { return !fs::exists(copy); }));
}

TEST(Launch, MissingOrUnstartableProgramsAreReportedAndKeepTheCopy) {
  lang_english = true;
  test::TempDir dir("launch");
  fs::path data = dir / "RomDatenbank";
  fs::path copy = data / "tmp" / "x__test1.sfc";
  test::write_text(copy, "patched");
  Emulator e;
  // An empty path, a missing file and a folder get the same message, as none of them names a
  // program file.
  for (const std::string& path : Args{"", "missing.exe", utf8_from_path(dir / "RomDatenbank")}) {
    e.path = path;
    auto r = launch_emulator(data, e, copy, copy);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "The linked emulator file is missing.");
    EXPECT_FALSE(start_emulator_alone(data, path));
  }
  // This file exists, so it passes the check for a missing program and fails at the start itself,
  // which adds the system's reason to the message.
  test::write_unstartable_program(dir / "notexec.exe");
  e.path = "notexec.exe";
  auto r = launch_emulator(data, e, copy, copy);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Could not start the emulator: " + test::unstartable_program_reason("notexec.exe"));
  EXPECT_TRUE(fs::exists(copy));
  // Error texts are built in the language set at the time of the call, so the same failure now
  // reads in German.
  lang_english = false;
  auto de = start_emulator_alone(data, "notexec.exe");
  ASSERT_FALSE(de);
  EXPECT_EQ(de.error(),
            "Emulator konnte nicht gestartet werden: " + test::unstartable_program_reason("notexec.exe"));
}

TEST(Launch, EmulatorAloneGetsNoArguments) {
  test::TempDir dir("launch");
  RecordingEmulator emu(dir / "e");
  ASSERT_TRUE(start_emulator_alone(dir / "RomDatenbank", utf8_from_path(emu.program())));
  auto seen = emu.take_record();
  ASSERT_TRUE(seen);
  EXPECT_TRUE(fs::equivalent(seen->folder, emu.folder()));
  EXPECT_EQ(seen->args, Args{});
}

}  // namespace
}  // namespace orvel
