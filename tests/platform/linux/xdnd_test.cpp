#include "platform/linux/xdnd.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "helpers/virtual_display.h"
#include "platform/process.h"

// Last: its macros (None, Bool, Status, ...) would clash with the names above.
#include <X11/Xlib.h>

namespace orvel {
namespace {

// A window of our own on a private X server, whose events are read as the window shell
// reads them; the drag comes from the test helper, a separate client as a file manager is.
struct Target {
  Display* display = nullptr;
  Window window = 0;
  std::unique_ptr<DropHover> hover;
  Target() {
    display = XOpenDisplay(nullptr);
    if (!display) return;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    hover = watch_xdnd(display, window);
  }
  ~Target() {
    hover.reset();
    if (display) XCloseDisplay(display);
  }
  void read_events() {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
    }
  }
};

// Runs the helper against the target and records every hover change the shell would see; a
// hover shown only after the helper said it left is marked so. With `click_while_over` the
// window gets a click once the drag is over it (the helper has said "over").
std::vector<std::string> drag(Target& t, std::vector<std::string> options,
                              bool click_while_over = false) {
  auto python = find_program("python3");
  if (!python) return {"no python3"};
  std::vector<std::string> args = {ORVEL_SOURCE_DIR "/tests/smoke/xdnd_source.py",
                                   std::to_string(t.window), "0.4"};
  args.insert(args.end(), options.begin(), options.end());
  auto helper = start_process_reading_output(*python, args);
  if (!helper) return {"helper: " + helper.error()};
  std::vector<std::string> seen;
  std::string printed;
  bool ended = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto after_end = give_up;
  while (std::chrono::steady_clock::now() < std::min(give_up, after_end)) {
    pollfd fds[] = {{ConnectionNumber(t.display), POLLIN, 0}, {helper->output_fd, POLLIN, 0}};
    ::poll(fds, ended ? 1 : 2, 20);
    t.read_events();
    if (!ended && (fds[1].revents & (POLLIN | POLLHUP))) {
      char buf[64];
      const ssize_t n = ::read(helper->output_fd, buf, sizeof buf);
      if (n > 0) {
        printed.append(buf, static_cast<size_t>(n));
      } else {
        ended = true;
        after_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
      }
    }
    if (t.hover->take_change()) {
      const bool left = printed.find("left") != std::string::npos;
      seen.push_back(t.hover->files_hovering() ? (left ? "hover after left" : "hover") : "gone");
    }
    if (click_while_over && t.hover->files_hovering() &&
        printed.find("over") != std::string::npos) {
      t.hover->input_seen();
      seen.push_back(t.hover->files_hovering() ? "still hovering after the click" : "click");
      click_while_over = false;
    }
  }
  ::close(helper->output_fd);
  helper->process.wait();
  return seen;
}

TEST(Xdnd, FilesHoverFromEnterToLeave) {
  VirtualDisplay x;
  if (!x.up()) GTEST_SKIP() << x.why();
  Target t;
  ASSERT_TRUE(t.display);
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> seen;
  } cases[] = {
      {{}, {"hover", "gone"}},
      // The types stand in the source's list, read once the messages are through.
      {{"--many-types"}, {"hover", "gone"}},
      // Dragged text is no file: no overlay.
      {{"--text"}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drag(t, c.options), c.seen) << (c.options.empty() ? "" : c.options[0]);
    EXPECT_FALSE(t.hover->files_hovering());
  }
}

// A drag whose end the window missed (its source crashed) ends with the next click.
TEST(Xdnd, InputInTheWindowEndsTheHover) {
  VirtualDisplay x;
  if (!x.up()) GTEST_SKIP() << x.why();
  Target t;
  ASSERT_TRUE(t.display);
  // The click ends it at once (the shell then draws once for it); the later Leave changes
  // nothing more.
  EXPECT_EQ(drag(t, {}, true), (std::vector<std::string>{"hover", "click", "gone"}));
}

}  // namespace
}  // namespace orvel
