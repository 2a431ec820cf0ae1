// src/app/shell/: the program entry, the native window, the frame loop and what it caches
// between frames, and the central area.
//
// The native window: GLFW with an OpenGL 3.3 core context, the toolkit on top of it, and the
// main loop that waits for input while nothing moves.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/image.h"
#include "core/result.h"

namespace orvel {

struct WindowOptions {
  std::string title = "Orvel";
  std::string app_id = "Orvel";
  std::optional<Image> icon;                // RGBA; no icon of its own when none
  float width = 1160, height = 760;         // inner size, points
  float min_width = 860, min_height = 560;  // points
};

// The window icon at the sizes window systems ask for (16 to 256 pixels), scaled from the
// RGBA artwork. Empty when the artwork is not RGBA.
std::vector<Image> window_icon_sizes(const Image& artwork);

// Opens the window, builds the App with `create` once before the first frame, runs frames until
// the window closes, then runs the exit hook. Fails (with the window system's reason) when no
// window or OpenGL context can be had.
Result<void> run_window(const WindowOptions& options, std::vector<std::string> args,
                        const std::function<App(const StartContext&)>& create);

}  // namespace orvel
