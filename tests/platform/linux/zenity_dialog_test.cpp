// The real desktop dialogs on a virtual X server: zenity is started by the dialog layer and
// driven with xdotool the way a user would (type a path, press Enter).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "helpers/temp_dir.h"
#include "helpers/virtual_display.h"
#include "platform/dialogs.h"
#include "platform/process.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool run(const std::vector<std::string>& argv) {
  auto program = find_program(argv[0]);
  if (!program) return false;
  auto child = start_process_reading_output(*program,
                                            std::vector<std::string>(argv.begin() + 1, argv.end()));
  if (!child) return false;
  char buf[256];
  while (::read(child->output_fd, buf, sizeof buf) > 0) {
  }
  ::close(child->output_fd);
  return child->process.wait() == 0;
}

// Plays the user: waits for the dialog window, types `text` (when any) and presses Enter.
// When no window shows or the dialog does not close after that, it ends the display, so a
// stuck dialog fails the test instead of hanging it (a screenshot of it is left in `shot`).
std::thread drive_dialog(const std::string& title, const std::string& text, VirtualDisplay& x,
                         std::atomic<bool>& done, fs::path shot) {
  return std::thread([title, text, &x, &done, shot] {
    // Waits until `until` holds or the dialog closed; false when the time ran out.
    auto wait_for = [&](std::chrono::seconds limit, auto&& until) {
      const auto deadline = std::chrono::steady_clock::now() + limit;
      while (!done && !until()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(100ms);
      }
      return true;
    };
    auto give_up = [&] {
      run({"import", "-window", "root", shot.string()});
      ::kill(static_cast<pid_t>(x.server_id()), SIGTERM);
    };
    if (!wait_for(30s, [&] {
          return run({"xdotool", "search", "--onlyvisible", "--name", title});
        }))
      return give_up();
    if (done) return;
    std::this_thread::sleep_for(500ms);  // let the chooser load its folder and take the focus
    if (!text.empty()) {
      // The location field completes names inline while the cursor stands at its end, and
      // completions racing with typed keys garble the path. So the path is typed in front of
      // a placeholder character, which is removed afterwards.
      run({"xdotool", "key", "ctrl+l"});
      std::this_thread::sleep_for(500ms);
      run({"xdotool", "type", "#"});
      run({"xdotool", "key", "Home"});
      run({"xdotool", "type", "--delay", "50", text});
      run({"xdotool", "key", "End", "BackSpace"});
    }
    std::this_thread::sleep_for(500ms);
    run({"xdotool", "key", "Return"});
    if (!wait_for(15s, [] { return false; })) give_up();
  });
}

// Where a stuck dialog is pictured, for the one who reads the failure.
fs::path stuck_shot() {
  return fs::path(ORVEL_BINARY_DIR) /
         (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png");
}

class ZenityDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!find_program("zenity") || !find_program("xdotool"))
      GTEST_SKIP() << "zenity or xdotool is not installed";
    if (!display_.up()) GTEST_SKIP() << "no X server could start: " << display_.why();
    // The dialog remembers recent files and settings: keep them out of the user's home.
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      const char* old = std::getenv(var);
      saved_.emplace_back(var, old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(var, (xdg_.path() / var).c_str(), 1);
    }
  }
  void TearDown() override {
    for (auto& [var, old] : saved_)
      if (old)
        ::setenv(var, old->c_str(), 1);
      else
        ::unsetenv(var);
  }
  VirtualDisplay display_;
  test::TempDir xdg_{"zenity_xdg"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(ZenityDialog, TypedPathIsReturnedAndTheWindowIsKeptAlive) {
  test::TempDir dir("zenity");
  const fs::path file = dir / "Pick me [1].SFC";
  test::write_text(file, "x");
  int pumps = 0;
  set_desktop_hooks({[&] { ++pumps; }, {}});
  std::atomic<bool> done = false;
  std::thread user = drive_dialog("Orvel dialog test", file.string(), display_, done, stuck_shot());
  auto chosen = system_platform().file_dialog(
      {DialogKind::OpenFiles, "Orvel dialog test", {{"ROMs", {"sfc", "smc"}}, {"All", {"*"}}}, ""});
  done = true;
  user.join();
  set_desktop_hooks({});
  EXPECT_EQ(chosen, std::vector<fs::path>{file});
  EXPECT_GT(pumps, 0);
}

TEST_F(ZenityDialog, SaveDialogProposesTheName) {
  test::TempDir dir("zenity");
  // The dialog starts in the working folder; the proposed name is filled in.
  const fs::path old = fs::current_path();
  fs::current_path(dir.path());
  std::atomic<bool> done = false;
  std::thread user = drive_dialog("Orvel save test", "", display_, done, stuck_shot());
  auto chosen = system_platform().file_dialog(
      {DialogKind::SaveFile, "Orvel save test", {{"ZIP", {"zip"}}}, "Orvel-backup-slim.zip"});
  done = true;
  user.join();
  fs::current_path(old);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].filename(), "Orvel-backup-slim.zip");
}

}  // namespace
}  // namespace orvel
