/*
 * Hands out the Win32 window handle behind a GLFW window.
 */
#include "app/shell/native_window.h"

#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

namespace orvel {

void* native_window(GLFWwindow* window) { return glfwGetWin32Window(window); }

}  // namespace orvel
