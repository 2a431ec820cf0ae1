#ifndef _WIN32
#include "platform/dialogs.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/process.h"

namespace orvel {
namespace {

DesktopHooks g_hooks;

// How often the window is given a chance to answer the window system while a dialog is open.
constexpr int PUMP_INTERVAL_MS = 30;
// More than any list of chosen paths; a runaway program is cut off there.
constexpr size_t MAX_DIALOG_OUTPUT = size_t{64} << 20;

void pump() {
  if (g_hooks.pump_events) g_hooks.pump_events();
}

// Runs the dialog program and collects what it prints, keeping the window responsive.
// None when it could not start or did not end with success (a cancel ends with 1).
std::optional<std::string> run_dialog_program(const std::filesystem::path& program,
                                              const std::vector<std::string>& args) {
  auto child = start_process_reading_output(program, args);
  if (!child) return std::nullopt;
  std::string out;
  char buf[4096];
  bool overflow = false;
  for (;;) {
    pollfd p{child->output_fd, POLLIN, 0};
    int r = ::poll(&p, 1, PUMP_INTERVAL_MS);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) {
      pump();
      continue;
    }
    ssize_t n = ::read(child->output_fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    if (out.size() + static_cast<size_t>(n) > MAX_DIALOG_OUTPUT) {
      overflow = true;
      break;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(child->output_fd);
  // The program ends right after closing its output; a dialog that keeps running after a
  // broken read is still waited for, with the window kept alive meanwhile.
  std::optional<int> code = child->process.wait();
  if (overflow || code != 0) return std::nullopt;
  return out;
}

class LinuxPlatform final : public Platform {
 public:
  std::vector<std::filesystem::path> file_dialog(const DialogRequest& request) override {
    std::optional<std::string> out;
    if (auto zenity = find_program("zenity")) {
      out = run_dialog_program(*zenity, zenity_arguments(request));
    } else if (auto kdialog = find_program("kdialog")) {
      out = run_dialog_program(*kdialog, kdialog_arguments(request));
    }
    if (!out) return {};
    return parse_dialog_output(*out, request.kind);
  }

  std::expected<void, std::string> open_with_default(const std::string& target) override {
    auto opener = find_program("xdg-open");
    if (!opener) return std::unexpected("xdg-open: " + std::string(std::strerror(ENOENT)));
    // A target that starts with '-' would be read as an option.
    std::string arg = target.starts_with('-') ? "./" + target : target;
    auto child = start_process(*opener, {arg}, std::nullopt);
    if (!child) return std::unexpected(child.error());
    child->detach();  // reaped on a thread of its own when the handler ends
    return {};
  }

  void set_clipboard(const std::string& text) override {
    if (g_hooks.set_clipboard) g_hooks.set_clipboard(text);
  }
};

}  // namespace

Platform& system_platform() {
  static LinuxPlatform platform;
  return platform;
}

void set_desktop_hooks(DesktopHooks hooks) { g_hooks = std::move(hooks); }

}  // namespace orvel
#endif
