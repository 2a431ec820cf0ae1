// The drop hover of an X11 window, read from the XDND messages a drag source sends to it.
#pragma once

#include <memory>

#include "platform/drop_hover.h"

typedef struct _XDisplay Display;

namespace orvel {

// Watches the XDND messages to `window` as `display` reads them off the connection, before
// whoever processes events (the window shell) sees them; so nothing is taken from the queue
// and the shell's own drop handling is untouched. One watcher per display at a time.
std::unique_ptr<DropHover> watch_xdnd(Display* display, unsigned long window);

}  // namespace orvel
