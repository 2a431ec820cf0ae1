// Progress frames: while a long operation runs inside an action, its progress callback has the
// shell answer the window system and draw a frame now and then. The frame the action came
// from is shown as it was, dimmed, with the operation's progress in the status bar.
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
  // The operation returned: a toolkit frame is opened again for the main loop, holding the
  // last progress row, with the kept frame to be drawn under it once more.
  void done();
  // Between clearing and drawing a frame: the kept frame, when one is due (in the main loop
  // once, right after an operation).
  void render_under();

 private:
  struct Kept;
  void keep(const ImDrawData& data);
  void open_frame(const ProgressStep& step);
  void present();

  GLFWwindow* window_;
  std::unique_ptr<Kept> kept_;
  bool active_ = false;         // progress frames are being drawn
  bool under_pending_ = false;  // the main loop's next frame goes over the kept one
};

}  // namespace orvel
