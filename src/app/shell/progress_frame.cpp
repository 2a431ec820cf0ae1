#include "app/shell/progress_frame.h"

#include <GL/gl.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <chrono>
#include <vector>

#include "app/handlers/progress.h"
#include "app/views/status_bar.h"
#include "ui/panels.h"
#include "ui/repaint.h"
#include "ui/style.h"

namespace orvel {

namespace {

// While the work runs the dimmed frame answers nothing, so what is pressed, typed or scrolled
// then must not reach the toolkit, which would act on it in the first frame after the work.
// Releases still go through: a key or button held when the work began is not left held.
GLFWmousebuttonfun g_button = nullptr;
GLFWkeyfun g_key = nullptr;
GLFWscrollfun g_scroll = nullptr;
GLFWcharfun g_char = nullptr;

void releases_only(GLFWwindow* w, int button, int action, int mods) {
  if (action == GLFW_RELEASE && g_button) g_button(w, button, action, mods);
}
void key_releases_only(GLFWwindow* w, int key, int scancode, int action, int mods) {
  if (action == GLFW_RELEASE && g_key) g_key(w, key, scancode, action, mods);
}
void no_scroll(GLFWwindow*, double, double) {}
void no_char(GLFWwindow*, unsigned) {}

void hold_input(GLFWwindow* window) {
  g_button = glfwSetMouseButtonCallback(window, releases_only);
  g_key = glfwSetKeyCallback(window, key_releases_only);
  g_scroll = glfwSetScrollCallback(window, no_scroll);
  g_char = glfwSetCharCallback(window, no_char);
}

void release_input(GLFWwindow* window) {
  glfwSetMouseButtonCallback(window, g_button);
  glfwSetKeyCallback(window, g_key);
  glfwSetScrollCallback(window, g_scroll);
  glfwSetCharCallback(window, g_char);
}

}  // namespace

struct ProgressFrames::Kept {
  std::vector<ImDrawList*> lists;
  ImDrawData data;
  ImGuiContext* context = nullptr;  // the progress row's own, sharing the fonts
  std::chrono::steady_clock::time_point last;

  void clear() {
    for (ImDrawList* l : lists) IM_DELETE(l);
    lists.clear();
    data.Clear();
  }
  ~Kept() {
    clear();
    if (context) ImGui::DestroyContext(context);
  }
};

ProgressFrames::ProgressFrames(GLFWwindow* window) : window_(window), kept_(new Kept) {}

ProgressFrames::~ProgressFrames() {
  set_progress_frame_hooks({});
  if (active_) release_input(window_);
}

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

void ProgressFrames::progress_frame(const ProgressStep& step) {
  ImGuiContext* main = ImGui::GetCurrentContext();
  const ImGuiIO& main_io = ImGui::GetIO();
  if (!kept_->context) kept_->context = ImGui::CreateContext(main_io.Fonts);
  const ImGuiStyle style = ImGui::GetStyle();
  ImFont* const font = main_io.FontDefault;
  const float font_scale = main_io.FontGlobalScale;

  ImGui::SetCurrentContext(kept_->context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.FontDefault = font;
  io.FontGlobalScale = font_scale;
  ImGui::GetStyle() = style;
  int w = 0, h = 0, fw = 0, fh = 0;
  glfwGetWindowSize(window_, &w, &h);
  glfwGetFramebufferSize(window_, &fw, &fh);
  io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
  if (w > 0 && h > 0)
    io.DisplayFramebufferScale = ImVec2(static_cast<float>(fw) / w, static_cast<float>(fh) / h);
  const auto now = std::chrono::steady_clock::now();
  const float dt = std::chrono::duration<float>(now - kept_->last).count();
  io.DeltaTime = dt > 0.0f && dt < 1.0f ? dt : 1.0f / 60.0f;
  kept_->last = now;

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
  ImGui::Render();
  ImDrawData* row = ImGui::GetDrawData();
  // The renderer's state belongs to the main context.
  ImGui::SetCurrentContext(main);

  glViewport(0, 0, fw, fh);
  ImVec4 clear = to_imgui_vec4(palette().surface);
  glClearColor(clear.x, clear.y, clear.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // After a resize the kept frame no longer fits the window; the surface stands in for it.
  if (kept_->data.DisplaySize.x == io.DisplaySize.x &&
      kept_->data.DisplaySize.y == io.DisplaySize.y)
    ImGui_ImplOpenGL3_RenderDrawData(&kept_->data);
  ImGui_ImplOpenGL3_RenderDrawData(row);
  glfwSwapBuffers(window_);
}

void ProgressFrames::draw(const ProgressStep& step) {
  if (!active_) hold_input(window_);
  // Answers the window system first: input, resizing, the close button, its "still alive?".
  glfwPollEvents();
  if (!active_) {
    // A second operation in the same run of actions finds the frame kept by the first.
    if (!taken_) {
      ImGui::Render();
      keep(*ImGui::GetDrawData());
      taken_ = true;
    }
    active_ = true;
    // Waiting for the display's refresh would hold the work up at every frame.
    glfwSwapInterval(0);
  }
  progress_frame(step);
}

void ProgressFrames::done() {
  if (!active_) return;
  active_ = false;
  release_input(window_);
  glfwSwapInterval(1);
  request_frame();
}

void ProgressFrames::render_kept() {
  if (!taken_) return;
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  if (kept_->data.DisplaySize.x == size.x && kept_->data.DisplaySize.y == size.y)
    ImGui_ImplOpenGL3_RenderDrawData(&kept_->data);
  kept_->clear();
  taken_ = false;
}

}  // namespace orvel
