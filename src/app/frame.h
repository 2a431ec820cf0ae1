// One frame of the main window.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "app/actions.h"
#include "app/app.h"
#include "platform/desktop.h"

namespace orvel {

// What the window shell reports for one frame.
struct Frame {
  std::vector<std::filesystem::path> dropped;  // files dropped onto the window, in order
  std::optional<SystemTheme> system_theme;     // the desktop's current preference
  bool files_hovering = false;                 // files dragged over the window, not dropped
};

// Draws the frame from `app` and collects the frame's actions in `actions` (the paths dropped
// in this frame first, as one Action::ImportPaths).
void frame_update(App& app, Frame& frame, ActionList& actions);
// The same, with the frame's own action list.
void frame_update(App& app, Frame& frame);

}  // namespace orvel
