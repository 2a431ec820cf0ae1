// Progress frames on a real window (a hidden one on a private X server): the windows of the
// frame a long action came from keep their place, size and focus once the action is over.
#include "app/shell/progress_frame.h"

#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <thread>

#include "app/handlers/progress.h"
#include "helpers/virtual_display.h"
#include "ui/fonts.h"
#include "ui/scale.h"

namespace orvel {
namespace {

class ProgressWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.up()) GTEST_SKIP() << display_.why();
    if (!glfwInit()) GTEST_SKIP() << "GLFW cannot start on the virtual display";
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window_ = glfwCreateWindow(800, 600, "progress", nullptr, nullptr);
    if (!window_) GTEST_SKIP() << "no OpenGL 3.3 core context";
    glfwMakeContextCurrent(window_);
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ASSERT_TRUE(build_font_atlas(*ImGui::GetIO().Fonts, pixel_scale()));
    // The toolkit's own window callbacks, as in the program: input made during the work
    // reaches it through them.
    ImGui_ImplGlfw_InitForOpenGL(window_, true);
    ImGui_ImplOpenGL3_Init("#version 330 core");
  }
  void TearDown() override {
    if (!window_) return;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window_);
    glfwTerminate();
  }

  // One frame as the shell draws it; `work` runs where the frame's actions run.
  template <class Work>
  void frame(ProgressFrames& progress, Work work) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse_;
    if (drive_button_) io.MouseDown[0] = down_;
    ImGui::NewFrame();
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(300, 200), ImGuiCond_Appearing);
    ImGui::Begin("Emulators###floating");
    ImGui::InputText("##note", note_, sizeof note_);
    field_ = ImGui::GetItemID();
    field_centre_ = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                           (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
    ImGui::End();
    work();
    const bool taken = progress.took_frame();
    if (!taken) ImGui::Render();
    if (taken)
      progress.render_kept();
    else
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window_);
  }

  VirtualDisplay display_;
  GLFWwindow* window_ = nullptr;
  char note_[64] = "";
  ImVec2 mouse_{-1, -1};
  bool down_ = false;
  bool drive_button_ = true;  // else the button is as the window callbacks left it
  ImGuiID field_ = 0;
  ImVec2 field_centre_;
};

TEST_F(ProgressWindow, WindowsKeepTheirPlaceSizeAndFocusAfterALongAction) {
  ProgressFrames progress(window_);
  int drawn = 0;
  ProgressFrameHooks hooks;
  hooks.draw = [&](const ProgressStep& step) {
    ++drawn;
    progress.draw(step);
  };
  hooks.done = [&] { progress.done(); };
  set_progress_frame_hooks(hooks);

  for (int i = 0; i < 3; ++i) frame(progress, [] {});
  // The user moved and widened the window and clicked into its field.
  frame(progress, [] {
    ImGui::SetWindowPos("Emulators###floating", ImVec2(40, 50));
    ImGui::SetWindowSize("Emulators###floating", ImVec2(420, 260));
  });
  frame(progress, [] {});
  mouse_ = field_centre_;
  down_ = true;
  frame(progress, [] {});
  down_ = false;
  frame(progress, [] {});
  ASSERT_EQ(ImGui::GetCurrentContext()->ActiveId, field_);

  // A long action: progress frames are drawn while it runs, then it returns.
  int main_frames = 0;
  frame(progress, [&] {
    const int before = ImGui::GetFrameCount();
    BusyWork work;
    ASSERT_TRUE(work.progress());
    for (uint64_t step = 0; step <= 5; ++step) {
      std::this_thread::sleep_for(std::chrono::milliseconds(45));
      work.progress()({"Backup", "roms/1.sfc", step, 5, 0, 0});
    }
    main_frames = ImGui::GetFrameCount() - before;
  });
  EXPECT_GE(drawn, 3);
  EXPECT_EQ(main_frames, 0);
  for (int i = 0; i < 3; ++i) frame(progress, [] {});

  const ImGuiWindow* w = ImGui::FindWindowByName("Emulators###floating");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Pos.x, 40);
  EXPECT_EQ(w->Pos.y, 50);
  EXPECT_EQ(w->Size.x, 420);
  EXPECT_EQ(w->Size.y, 260);
  EXPECT_EQ(ImGui::GetCurrentContext()->ActiveId, field_);
  set_progress_frame_hooks({});
}

TEST_F(ProgressWindow, WhatIsPressedTypedOrScrolledWhileTheWorkRunsIsNotActedOnAfterIt) {
  ProgressFrames progress(window_);
  ProgressFrameHooks hooks;
  hooks.draw = [&](const ProgressStep& step) { progress.draw(step); };
  hooks.done = [&] { progress.done(); };
  set_progress_frame_hooks(hooks);
  int clicks = 0;
  ImVec2 button_centre;
  const auto button = [&] {
    ImGui::SetNextWindowPos(ImVec2(500, 400));
    ImGui::Begin("Buttons");
    clicks += ImGui::Button("Remove") ? 1 : 0;
    button_centre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                           (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
    ImGui::End();
  };
  // Input as the window system delivers it: through the callbacks installed on the window.
  const auto press = [&](int action) {
    GLFWmousebuttonfun cb = glfwSetMouseButtonCallback(window_, nullptr);
    glfwSetMouseButtonCallback(window_, cb);
    if (cb) cb(window_, GLFW_MOUSE_BUTTON_LEFT, action, 0);
  };
  const auto key = [&](int action) {
    GLFWkeyfun cb = glfwSetKeyCallback(window_, nullptr);
    glfwSetKeyCallback(window_, cb);
    if (cb) cb(window_, GLFW_KEY_LEFT_SHIFT, 0, action, 0);
  };
  const auto type = [&](unsigned c) {
    GLFWcharfun cb = glfwSetCharCallback(window_, nullptr);
    glfwSetCharCallback(window_, cb);
    if (cb) cb(window_, c);
  };
  const auto scroll = [&] {
    GLFWscrollfun cb = glfwSetScrollCallback(window_, nullptr);
    glfwSetScrollCallback(window_, cb);
    if (cb) cb(window_, 0, -3);
  };

  for (int i = 0; i < 3; ++i) frame(progress, button);
  // The note field holds the keyboard, Shift is held down, the pointer rests on the button.
  mouse_ = field_centre_;
  down_ = true;
  frame(progress, button);
  down_ = false;
  frame(progress, button);
  ASSERT_EQ(ImGui::GetCurrentContext()->ActiveId, field_);
  key(GLFW_PRESS);
  mouse_ = button_centre;
  drive_button_ = false;

  frame(progress, [&] {
    button();
    BusyWork work;
    for (uint64_t step = 0; step <= 3; ++step) {
      std::this_thread::sleep_for(std::chrono::milliseconds(45));  // a progress frame each step
      work.progress()({"Backup", "roms/1.sfc", step, 3, 0, 0});
      if (step == 1) {
        type('x');
        scroll();
        press(GLFW_PRESS);
        press(GLFW_RELEASE);
        key(GLFW_RELEASE);
      }
    }
  });
  EXPECT_EQ(ImGui::GetIO().MouseWheel, 0.0f);
  for (int i = 0; i < 3; ++i) frame(progress, button);

  EXPECT_EQ(clicks, 0);
  EXPECT_STREQ(note_, "");
  EXPECT_FALSE(ImGui::GetIO().KeysDown[GLFW_KEY_LEFT_SHIFT]);  // the release did reach it
  // Once the work is over, input reaches the toolkit again.
  type('y');
  frame(progress, button);
  EXPECT_STREQ(note_, "y");
  set_progress_frame_hooks({});
}

}  // namespace
}  // namespace orvel
