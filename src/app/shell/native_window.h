// The system's handle of the GLFW window, for the desktop layer (dialog owner, window icon):
// the HWND on Windows, nothing elsewhere.
#pragma once

struct GLFWwindow;

namespace orvel {

void* native_window(GLFWwindow* window);

}  // namespace orvel
