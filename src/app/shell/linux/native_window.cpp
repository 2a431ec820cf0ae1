#include "app/shell/native_window.h"

namespace orvel {

// Nothing on Linux asks for it: dialogs are programs of their own, the icon comes from GLFW.
void* native_window(GLFWwindow*) { return nullptr; }

}  // namespace orvel
