// The native file dialogs on the X display Wine draws on, driven with xdotool the way a user
// would: focus the dialog, type a path, press keys. Finding the windows is done here, from the
// inside, since the dialog and its questions carry the same title.
#include <windows.h>
// windows.h defines these two as nothing; our code uses them as names.
#undef near
#undef far

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "helpers/programs.h"
#include "helpers/temp_dir.h"
#include "platform/dialogs.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The platform layer stands below the text seam of the core: its tests convert for themselves.
fs::path path_from_utf8(const std::string& s) { return test::utf8_path(s); }
std::string utf8_from_path(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// The visible windows of this process with the title (any title when it is empty).
std::vector<HWND> windows_titled(const std::wstring& title) {
  struct Search {
    const std::wstring* title;
    std::vector<HWND> found;
  } search{&title, {}};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        wchar_t text[256];
        if (pid == GetCurrentProcessId() && IsWindowVisible(w) &&
            (s->title->empty() || (GetWindowTextW(w, text, 256) > 0 && *s->title == text)))
          s->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A user at the keyboard: each step waits for the number of windows it expects (the dialog,
// or the dialog and its question), gives the newest of them the keyboard and types. When the
// windows do not come or the dialog does not close, the user gives up: the screen is pictured
// in `shot` and every window of the process is cancelled, so a stuck dialog fails the test
// instead of hanging it.
class User {
 public:
  User(std::string title, fs::path shot) : title_(std::move(title)), shot_(std::move(shot)) {}
  ~User() { finish(); }

  // Waits until `windows` windows of the title show, then types `text` (when any) over what
  // the newest one's field holds and presses `keys` one after the other.
  User& step(int windows, std::string text, std::vector<std::string> keys) {
    steps_.push_back({windows, std::move(text), std::move(keys)});
    return *this;
  }
  void start() {
    thread_ = std::thread([this] { run(); });
  }
  // Called once the dialog returned: waits for the user and tells what went wrong, if anything
  // (a dialog that returned before every step found its window did not ask what it should).
  std::string finish() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    if (failure_.empty() && reached_ < steps_.size())
      return "the dialog returned before step " + std::to_string(reached_ + 1);
    return failure_;
  }

 private:
  struct Step {
    int windows;
    std::string text;
    std::vector<std::string> keys;
  };

  static bool xdotool(const std::vector<std::string>& args) {
    // Started as given: a typed path must not be turned into its Unix form.
    static const auto program = test::tool_command({"xdotool"});
    return program && test::run_unix_program(program->first, args, std::nullopt) == 0;
  }
  std::vector<HWND> windows() const { return windows_titled(path_from_utf8(title_).wstring()); }
  // The newest window: the one that owns none of the others (a question is owned by its dialog).
  HWND newest(const std::vector<HWND>& found) const {
    for (HWND w : found) {
      bool owns = false;
      for (HWND other : found) owns = owns || GetWindow(other, GW_OWNER) == w;
      if (!owns) return w;
    }
    return nullptr;
  }
  bool wait_for(std::chrono::seconds limit, const std::function<bool()>& until) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done_ && !until()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(100ms);
    }
    return !done_;
  }
  void fail(const std::string& why) {
    {
      std::lock_guard lock(mutex_);
      failure_ = why;
    }
    test::run_program({"import", "-window", "root", utf8_from_path(shot_)});
    // Cancels whatever this process shows until the dialog has returned.
    while (!done_) {
      for (HWND w : windows_titled(L"")) {
        PostMessageW(w, WM_COMMAND, IDNO, 0);
        PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
      }
      std::this_thread::sleep_for(200ms);
    }
  }
  void run() {
    for (size_t i = 0; i < steps_.size(); ++i) {
      const Step& s = steps_[i];
      HWND target = nullptr;
      if (!wait_for(30s, [&] {
            auto found = windows();
            if (static_cast<int>(found.size()) != s.windows) return false;
            target = newest(found);
            return target != nullptr;
          }))
        return done_ ? void() : fail("step " + std::to_string(i + 1) + ": no window to type into");
      ++reached_;
      std::this_thread::sleep_for(500ms);  // let it take its first focus and draw
      // Without a window manager the X focus does not follow a new window: the user clicks it.
      const auto x_window =
          reinterpret_cast<uintptr_t>(GetPropW(target, L"__wine_x11_whole_window"));
      if (x_window) xdotool({"windowfocus", "--sync", std::to_string(x_window)});
      std::this_thread::sleep_for(300ms);
      if (!s.text.empty()) {
        // Replaces what the field holds (the save dialog's proposed name).
        xdotool({"key", "End", "shift+Home"});
        xdotool({"type", "--delay", "30", s.text});
      }
      for (const std::string& key : s.keys) {
        std::this_thread::sleep_for(300ms);
        xdotool({"key", key});
      }
    }
    if (!wait_for(15s, [] { return false; }) && !done_) fail("the dialog did not close");
  }

  std::string title_;
  fs::path shot_;
  std::vector<Step> steps_;
  std::thread thread_;
  std::atomic<bool> done_ = false;
  std::atomic<size_t> reached_ = 0;  // steps whose window showed
  std::mutex mutex_;
  std::string failure_;
};

class WindowsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::under_wine() || !test::have_program("xdotool"))
      GTEST_SKIP() << "the dialogs are typed into with xdotool, which runs beside Wine only";
    games_ = fs::temp_directory_path() /
             path_from_utf8("orvel dialog " + std::to_string(GetCurrentProcessId())) /
             path_from_utf8("Spiele \xC3\xA4");
    fs::create_directories(games_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!games_.empty()) fs::remove_all(games_.parent_path(), ec);
  }
  // Where a stuck dialog is pictured, for the one who reads the failure.
  static fs::path shot() {
    return fs::path(std::wstring(L"Z:") + path_from_utf8(ORVEL_BINARY_DIR).wstring()) /
           path_from_utf8(
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               ".png");
  }
  fs::path file(const std::string& name, const std::string& text) {
    const fs::path p = games_ / path_from_utf8(name);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path games_;
};

const std::vector<FileFilter> ROMS = {{"SNES", {"sfc", "smc"}}, {"Alle", {"*"}}};

TEST_F(WindowsDialog, OpenReturnsTheTypedPathWithItsLetters) {
  const fs::path rom = file("Zelda \xC3\xA4 [1].SFC", "x");
  User user(
      "Orvel \xC3\xB6"
      "ffnen",
      shot());
  user.step(1, utf8_from_path(rom), {"Return"}).start();
  auto chosen = system_platform().file_dialog({DialogKind::OpenFile,
                                               "Orvel \xC3\xB6"
                                               "ffnen",
                                               ROMS, ""});
  EXPECT_EQ(user.finish(), "");
  EXPECT_EQ(chosen, std::vector<fs::path>{rom});
}

TEST_F(WindowsDialog, OpenFilesReturnsEveryNameInTheirOrder) {
  const fs::path a = file("B \xE6\x97\xA5\xE6\x9C\xAC.sfc", "b"), b = file("A \xC3\xA9.smc", "a");
  User user("Orvel mehrere", shot());
  user.step(1, "\"" + utf8_from_path(a) + "\" \"" + utf8_from_path(b) + "\"", {"Return"}).start();
  auto chosen = system_platform().file_dialog({DialogKind::OpenFiles, "Orvel mehrere", ROMS, ""});
  EXPECT_EQ(user.finish(), "");
  EXPECT_EQ(chosen, (std::vector<fs::path>{a, b}));
}

// "No" to the question keeps the dialog open and the file as it was; "Yes" returns the path
// (writing it is left to the caller).
TEST_F(WindowsDialog, SaveAsksBeforeAnExistingFileIsReplaced) {
  const fs::path existing = file("Sicherung \xC3\xA4.zip", "old");
  User user("Orvel sichern", shot());
  user.step(1, utf8_from_path(existing), {"Return"})
      .step(2, "", {"Tab", "space"})  // the question: "No"
      .step(1, "", {"Return"})        // the dialog again: save once more
      .step(2, "", {"space"})         // the question: "Yes", which has the focus
      .start();
  auto chosen = system_platform().file_dialog(
      {DialogKind::SaveFile, "Orvel sichern", {{"ZIP", {"zip"}}}, "Orvel-backup.zip"});
  EXPECT_EQ(user.finish(), "");
  EXPECT_EQ(chosen, std::vector<fs::path>{existing});
  EXPECT_EQ(read(existing), "old");
}

// A new name without an extension gets the first filter's.
TEST_F(WindowsDialog, SaveOfANewNameAsksNothingAndAddsTheExtension) {
  User user("Orvel neu", shot());
  user.step(1, utf8_from_path(games_ / path_from_utf8("Neu \xF0\x9F\x8E\xAE")), {"Return"}).start();
  auto chosen = system_platform().file_dialog(
      {DialogKind::SaveFile, "Orvel neu", {{"ZIP", {"zip"}}}, "Orvel-backup.zip"});
  EXPECT_EQ(user.finish(), "");
  EXPECT_EQ(chosen, std::vector<fs::path>{games_ / path_from_utf8("Neu \xF0\x9F\x8E\xAE.zip")});
}

TEST_F(WindowsDialog, CancelledDialogsReturnNothing) {
  for (DialogKind kind : {DialogKind::OpenFile, DialogKind::SaveFile}) {
    User user("Orvel abbrechen", shot());
    user.step(1, "", {"Escape"}).start();
    auto chosen = system_platform().file_dialog({kind, "Orvel abbrechen", ROMS, "x.sfc"});
    EXPECT_EQ(user.finish(), "");
    EXPECT_TRUE(chosen.empty());
  }
}

}  // namespace
}  // namespace orvel
