#include "app/shell/progress_frame.h"

#include <GL/gl.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "app/handlers/progress.h"
#include "app/views/status_bar.h"
#include "ui/panels.h"
#include "ui/repaint.h"
#include "ui/style.h"

namespace orvel {

struct ProgressFrames::Kept {
  std::vector<ImDrawList*> lists;
  ImDrawData data;
  // The last step, with its texts owned, for the frame `done` opens.
  std::string task, item;
  ProgressStep step;

  void clear() {
    for (ImDrawList* l : lists) IM_DELETE(l);
    lists.clear();
    data.Clear();
  }
  ~Kept() { clear(); }
};

ProgressFrames::ProgressFrames(GLFWwindow* window) : window_(window), kept_(new Kept) {}

ProgressFrames::~ProgressFrames() { set_progress_frame_hooks({}); }

void ProgressFrames::install() {
  ProgressFrameHooks hooks;
  hooks.draw = [this](const ProgressStep& step) { draw(step); };
  hooks.done = [this] { done(); };
  set_progress_frame_hooks(std::move(hooks));
}

void ProgressFrames::keep(const ImDrawData& data) {
  kept_->clear();
  for (int i = 0; i < data.CmdListsCount; ++i)
    kept_->lists.push_back(data.CmdLists[i]->CloneOutput());
  kept_->data = data;
  kept_->data.CmdLists = kept_->lists.data();
}

void ProgressFrames::open_frame(const ProgressStep& step) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
  const Palette& pal = palette();
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const ImVec2 min = vp->Pos;
  const ImVec2 max(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y);
  const float status_top = max.y - status_bar_height();
  // The kept frame shows through, dimmed: nothing in it answers until the work is done.
  ImGui::GetBackgroundDrawList()->AddRectFilled(min, ImVec2(max.x, status_top),
                                                to_imgui(pal.surface.scaled(0.45f)));
  begin_panel("##status", ImVec2(min.x, status_top), max, pal.panel, 16, 7);
  progress_status_line(step, glfwWindowShouldClose(window_));
  end_panel();
}

void ProgressFrames::present() {
  int fw = 0, fh = 0;
  glfwGetFramebufferSize(window_, &fw, &fh);
  glViewport(0, 0, fw, fh);
  ImVec4 clear = to_imgui_vec4(palette().surface);
  glClearColor(clear.x, clear.y, clear.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  render_under();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glfwSwapBuffers(window_);
}

void ProgressFrames::draw(const ProgressStep& step) {
  // Answers the window system first: input, resizing, the close button, its "still alive?".
  glfwPollEvents();
  if (!active_) {
    if (under_pending_) {
      // A second operation in the same run of actions: the frame kept by the first stays.
      ImGui::EndFrame();
    } else {
      ImGui::Render();
      keep(*ImGui::GetDrawData());
    }
    active_ = true;
    under_pending_ = false;
    // Waiting for the display's refresh would hold the work up at every frame.
    glfwSwapInterval(0);
  }
  kept_->task = std::string(step.task);
  kept_->item = std::string(step.item);
  kept_->step = step;
  kept_->step.task = kept_->task;
  kept_->step.item = kept_->item;
  open_frame(step);
  ImGui::Render();
  under_pending_ = true;
  present();
  under_pending_ = false;
}

void ProgressFrames::done() {
  if (!active_) return;
  active_ = false;
  glfwSwapInterval(1);
  open_frame(kept_->step);
  under_pending_ = true;
  request_frame();
}

void ProgressFrames::render_under() {
  if (!under_pending_ || kept_->lists.empty()) return;
  // After a resize the kept frame no longer fits the window; the surface stands in for it.
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  if (kept_->data.DisplaySize.x == size.x && kept_->data.DisplaySize.y == size.y)
    ImGui_ImplOpenGL3_RenderDrawData(&kept_->data);
  if (!active_) {
    // The main loop's frame after the work: the next one is drawn afresh.
    under_pending_ = false;
    kept_->clear();
  }
}

}  // namespace orvel
