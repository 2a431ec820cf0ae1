// Progress frames: while a long operation runs inside an action, its progress callback has the
// shell answer the window system and draw a frame now and then. The frame the action came
// from is shown as it was, dimmed, with the operation's progress in the status bar. The
// progress row is laid out in a toolkit context of its own, so that the main context sees no
// frame in which its windows were not drawn (they would lose their place, size and focus).
// Presses, typing and the wheel meanwhile are dropped: the dimmed frame does not answer them.
#pragma once

#include <memory>

#include "core/progress.h"

struct GLFWwindow;
struct ImDrawData;

namespace orvel {

class ProgressFrames {
 public:
  explicit ProgressFrames(GLFWwindow* window);
  ~ProgressFrames();
  ProgressFrames(const ProgressFrames&) = delete;
  ProgressFrames& operator=(const ProgressFrames&) = delete;

  // Installs itself as the progress frame hooks of the actions; removes them again when gone.
  void install();

  // One progress frame. The toolkit frame open when the operation started is ended here the
  // first time and kept, to be drawn under every progress frame.
  void draw(const ProgressStep& step);
  // The operation returned: normal frames resume after the main loop has shown the kept frame.
  void done();
  // Whether the main loop's current toolkit frame was ended by progress frames: it must not be
  // ended again; render_kept shows it instead.
  bool took_frame() const { return taken_; }
  // Between clearing and swapping, once after an operation: the kept frame as it was.
  void render_kept();

 private:
  struct Kept;
  void keep(const ImDrawData& data);
  void progress_frame(const ProgressStep& step);

  GLFWwindow* window_;
  std::unique_ptr<Kept> kept_;
  bool active_ = false;  // progress frames are being drawn
  bool taken_ = false;   // the main loop's toolkit frame was ended and kept
};

}  // namespace orvel
