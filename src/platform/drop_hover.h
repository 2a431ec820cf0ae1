// Files dragged from another program over the window, before they are dropped. The window
// shell reports drops but not this hover, so it is read from the window system's own
// drag-and-drop protocol: on X11 its messages to our window, on Windows a drop target.
#pragma once

#include <memory>

struct GLFWwindow;

namespace orvel {

class DropHover {
 public:
  virtual ~DropHover() = default;
  // True while files are dragged over the window, not yet dropped or taken away again.
  virtual bool files_hovering() = 0;
  // True once after files_hovering changed; the shell draws a frame for it. The messages of
  // a drag wake the shell's wait themselves.
  virtual bool take_change() = 0;
  // The user clicked, scrolled or typed in the window: whatever drag there was has ended
  // (while one runs its source holds the pointer and the keyboard).
  virtual void input_seen() = 0;
};

// Watches `window` for dragged files; GUI thread. Where the window system gives no drag
// messages to read, the watcher never reports a hover.
std::unique_ptr<DropHover> watch_drop_hover(GLFWwindow* window);

// The watcher that never reports a hover.
std::unique_ptr<DropHover> no_drop_hover();

}  // namespace orvel
