// A private X server for tests that need a display: Xvfb on a display number it picks
// itself, with DISPLAY pointing at it while the object lives. Under Wine the Windows tests draw
// on the X display Wine was started on (the test stage gives it one): nothing is started.
#pragma once

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/process.h"

namespace orvel {

// A private Xvfb on a display number the server picks itself; DISPLAY points at it meanwhile.
#ifdef _WIN32
class VirtualDisplay {
 public:
  void stop() {}
  bool up() const { return true; }
  const std::string& why() const { return why_; }

 private:
  std::string why_;
};
#else
class VirtualDisplay {
 public:
  VirtualDisplay() {
    auto xvfb = find_program("Xvfb");
    if (!xvfb) {
      why_ = "Xvfb is not installed";
      return;
    }
    auto child = start_process_reading_output(
        *xvfb, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (!child) {
      why_ = "Xvfb did not start: " + child.error();
      return;
    }
    server_ = std::move(child->process);
    std::string number;
    char c;
    // The server writes its display number and a line end once it accepts clients.
    while (::read(child->output_fd, &c, 1) == 1 && c != '\n') number += c;
    ::close(child->output_fd);
    if (number.empty()) {
      why_ = "Xvfb ended without a display";
      return;
    }
    if (const char* d = std::getenv("DISPLAY")) old_display_ = d;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus to wait for
    ::setenv("GDK_BACKEND", "x11", 1);
    up_ = true;
  }
  ~VirtualDisplay() { stop(); }

  // Ends the server: any client still waiting on it (a stuck dialog) fails and returns.
  void stop() {
    if (!server_.valid()) return;
    ::kill(static_cast<pid_t>(server_.id()), SIGTERM);
    server_.wait();
    if (old_display_)
      ::setenv("DISPLAY", old_display_->c_str(), 1);
    else
      ::unsetenv("DISPLAY");
  }

  bool up() const { return up_; }
  const std::string& why() const { return why_; }
  long server_id() const { return server_.id(); }

 private:
  ChildProcess server_;
  bool up_ = false;
  std::string why_;
  std::optional<std::string> old_display_;
};
#endif

}  // namespace orvel
