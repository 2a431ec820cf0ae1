#include "platform/process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/desktop.h"
#include "platform/dialogs.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

// The test folder: a name with a space and non-ASCII letters, as emulator folders have.
class WindowsProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           (L"orvel proc \u00e4\u65e5 " + std::to_wstring(GetCurrentProcessId()));
    fs::create_directories(dir_ / L"work dir");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static fs::path echo() { return fs::path(ORVEL_ECHO_ARGS).make_preferred(); }
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

std::string utf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

std::string bracketed(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& a : args) out += "[" + a + "]\n";
  return out;
}

TEST_F(WindowsProcess, ArgumentsArriveAsGivenInTheWorkingFolder) {
  const std::vector<std::string> cases = {"plain",
                                          "",
                                          "two words",
                                          "say \"hi\"",
                                          "\"",
                                          "C:\\My Games\\",
                                          "a\\\"b",
                                          "a\\\\\"b c",
                                          "\\\\server\\share\\",
                                          "Zelda \u00e4 \u65e5\u672c \U0001F3AE",
                                          "tab\there",
                                          "x&calc|y",
                                          "%PATH%",
                                          "--opt=1"};
  const fs::path out = dir_ / L"out.txt";
  std::vector<std::string> args = {utf8(out)};
  args.insert(args.end(), cases.begin(), cases.end());
  auto child = start_process(echo(), args, dir_ / L"work dir");
  ASSERT_TRUE(child) << child.error();
  EXPECT_EQ(child->wait(), static_cast<int>(cases.size()));
  const std::string text = read(out);
  EXPECT_EQ(text, utf8(dir_ / L"work dir") + "\n" + bracketed(cases));
}

TEST_F(WindowsProcess, BatchFilesRunThroughCmdWithTheirArguments) {
  const fs::path script = dir_ / L"start emu.bat";
  {
    std::ofstream bat(script, std::ios::binary);
    bat << "@\"" << utf8(echo()) << "\" %*\r\n@exit /b %errorlevel%\r\n";
  }
  const fs::path out = dir_ / L"bat.txt";
  // A % is left out: Wine's cmd.exe reads the line that keeps it from expanding differently from
  // Windows' own (the text is checked in the command-line tests).
  const std::vector<std::string> cases = {"a b", "x&calc", "1^2", "(x)", "k=v", "\u00e4 b"};
  std::vector<std::string> args = {utf8(out)};
  args.insert(args.end(), cases.begin(), cases.end());
  auto child = start_process(script, args, std::nullopt);
  ASSERT_TRUE(child) << child.error();
  EXPECT_EQ(child->wait(), static_cast<int>(cases.size()));
  const std::string text = read(out);
  EXPECT_NE(text.find(bracketed(cases)), std::string::npos) << text;

  EXPECT_FALSE(start_process(script, {"line\nbreak"}, std::nullopt));
}

TEST_F(WindowsProcess, FailuresGiveTheSystemText) {
  auto missing = start_process(dir_ / L"nothing.exe", {}, std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().empty());
  EXPECT_EQ(capture_output({utf8(dir_ / L"nothing.exe")}, std::chrono::seconds(2)),
            std::nullopt);

  // A file that is no program: the system's text names it where it says "%1".
  {
    std::ofstream(dir_ / L"broken.exe", std::ios::binary) << "MZ";
  }
  auto broken = start_process(dir_ / L"broken.exe", {}, std::nullopt);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().find("%1"), std::string::npos) << broken.error();
  EXPECT_NE(broken.error().find("broken.exe"), std::string::npos) << broken.error();
}

TEST(WindowsDesktop, ExecutablePathAndProgramSearch) {
  auto self = executable_path();
  ASSERT_TRUE(self);
  EXPECT_TRUE(fs::exists(*self));
  EXPECT_EQ(self->filename(), L"orvel_platform_tests.exe");
  // Found on PATH with an extension from PATHEXT, as cmd.exe finds it.
  auto cmd = find_program("cmd");
  ASSERT_TRUE(cmd);
  EXPECT_TRUE(fs::exists(*cmd));
  EXPECT_FALSE(find_program("surely-no-such-program-here"));
}

// The apps' theme setting of the user, set the Windows way (by this process, and by `reg add` as
// a user would); the watcher sees a change made by another process at once (its interval is far
// longer than the test).
TEST(WindowsDesktop, ThemeFollowsTheUsersSettingAndItsChanges) {
  const wchar_t* path = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  auto set = [&](DWORD v) {
    RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v);
  };
  set(1);
  EXPECT_EQ(system_theme(), SystemTheme::Light);
  set(0);
  EXPECT_EQ(system_theme(), SystemTheme::Dark);
  {
    std::atomic<int> changes{0};
    SystemThemeWatcher watcher([&] { ++changes; }, std::chrono::hours(1));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!watcher.current() && std::chrono::steady_clock::now() < until) Sleep(10);
    EXPECT_EQ(watcher.current(), SystemTheme::Dark);
    auto reg = find_program("reg");
    ASSERT_TRUE(reg);
    auto child = start_process(
        *reg,
        {"add", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", "/v",
         "AppsUseLightTheme", "/t", "REG_DWORD", "/d", "1", "/f"},
        std::nullopt);
    ASSERT_TRUE(child) << child.error();
    EXPECT_EQ(child->wait(), 0);
    while (watcher.current() != SystemTheme::Light && std::chrono::steady_clock::now() < until)
      Sleep(10);
    EXPECT_EQ(watcher.current(), SystemTheme::Light);
    // The first answer and the change were told, so the window draws them at once.
    EXPECT_EQ(changes.load(), 2);
    set(0);
    while (watcher.current() != SystemTheme::Dark && std::chrono::steady_clock::now() < until)
      Sleep(10);
    EXPECT_EQ(watcher.current(), SystemTheme::Dark);
  }
  RegDeleteValueW(key, L"AppsUseLightTheme");
  EXPECT_EQ(system_theme(), std::nullopt);
  RegCloseKey(key);
}

}  // namespace
}  // namespace orvel
