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

std::unique_ptr<DropHover> watch_drop_hover(GLFWwindow* window) {
  Display* display = window ? glfwGetX11Display() : nullptr;
  if (!display) return no_drop_hover();
  return watch_xdnd(display, glfwGetX11Window(window));
}

}  // namespace orvel
