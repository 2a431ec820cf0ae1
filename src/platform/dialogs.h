// What the program asks of the desktop beyond processes: native file dialogs, opening a file,
// folder or web page with the desktop's default handler, and the clipboard. One interface with
// the desktop's implementation (zenity, else kdialog, and xdg-open on Linux) and a scripted one
// in the tests, so the dispatcher never talks to the desktop directly.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

enum class DialogKind : uint8_t { OpenFile, OpenFiles, PickFolder, SaveFile };

// One entry of a dialog's file-type list: its display name and extensions without the dot,
// matched ignoring case; "*" stands for every file.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;

  bool operator==(const FileFilter&) const = default;
};

struct DialogRequest {
  DialogKind kind = DialogKind::OpenFile;
  std::string title;                // empty: the dialog's own title
  std::vector<FileFilter> filters;  // offered in this order
  std::string proposed_name;        // save dialogs: the file name filled in

  bool operator==(const DialogRequest&) const = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Shows a modal dialog and returns when it closes: the chosen paths in the dialog's order
  // (at most one except for OpenFiles). Empty when the user cancelled or the dialog failed.
  // No dialog starts in a chosen folder.
  virtual std::vector<std::filesystem::path> file_dialog(const DialogRequest& request) = 0;

  // Opens a file, a folder or a web address with the desktop's default handler, without
  // waiting for it. Error: the reason the handler could not be started.
  virtual std::expected<void, std::string> open_with_default(const std::string& target) = 0;

  // Puts a text on the system clipboard.
  virtual void set_clipboard(const std::string& text) = 0;
};

// The desktop's implementation, one per process.
Platform& system_platform();

// What the window shell lends the desktop implementation, so that this layer stays free of the
// GUI toolkit: work to run repeatedly while a dialog is open (answering the window system,
// without drawing), the clipboard writer, and the system's handle of the program's window,
// which owns the Windows dialogs. Any may be empty. GUI thread only.
struct DesktopHooks {
  std::function<void()> pump_events;
  std::function<void(const std::string&)> set_clipboard;
  void* owner_window = nullptr;
};
void set_desktop_hooks(DesktopHooks hooks);

// The pieces of the Linux dialogs, kept apart so they can be checked without a desktop.

// A glob that matches the extension in any case: "sfc" -> "*.[sS][fF][cC]"; "*" stays "*".
std::string case_insensitive_pattern(std::string_view extension);
// The argument vectors (without the program) of zenity and kdialog for a request. Their
// output lists one chosen path per line.
std::vector<std::string> zenity_arguments(const DialogRequest& request);
std::vector<std::string> kdialog_arguments(const DialogRequest& request);
// The chosen paths in a dialog program's output: one per line, empty lines dropped, at most
// one unless `kind` is OpenFiles.
std::vector<std::filesystem::path> parse_dialog_output(std::string_view output, DialogKind kind);

}  // namespace orvel
