#include "platform/drop_hover.h"

namespace orvel {

// Files dropped on the window arrive through the window shell; the hover before the drop is
// not read on Windows yet (it needs a drop target of our own, which would take the drops over
// from the shell too).
std::unique_ptr<DropHover> watch_drop_hover(GLFWwindow*) { return no_drop_hover(); }

}  // namespace orvel
