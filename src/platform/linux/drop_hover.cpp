#include "platform/drop_hover.h"

#include <X11/Xlib.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "platform/linux/xdnd.h"

// GLFW's native access for X11, declared here as glfw3native.h declares it: that header also
// wants the headers of X extensions this program does not use.
extern "C" {
Display* glfwGetX11Display(void);
Window glfwGetX11Window(GLFWwindow* window);
}

namespace orvel {
namespace {

// Without an X11 window there are no drag messages to read.
class NoDropHover final : public DropHover {
 public:
  bool files_hovering() override { return false; }
  bool take_change() override { return false; }
  void input_seen() override {}
};

}  // namespace

std::unique_ptr<DropHover> watch_drop_hover(GLFWwindow* window) {
  Display* display = window ? glfwGetX11Display() : nullptr;
  if (!display) return std::make_unique<NoDropHover>();
  return watch_xdnd(display, glfwGetX11Window(window));
}

}  // namespace orvel
