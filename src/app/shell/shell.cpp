#include "app/shell/shell.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/exit.h"
#include "app/shell/frame.h"
#include "app/shell/native_window.h"
#include "app/shell/progress_frame.h"
#include "app/views/scene_gl.h"
#include "core/utf8path.h"
#include "covers/workers.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/drop_hover.h"
#include "ui/fonts.h"
#include "ui/images.h"
#include "ui/panels.h"
#include "ui/repaint.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/texture.h"

namespace orvel {
namespace {

std::string g_glfw_error;

void on_glfw_error(int, const char* text) { g_glfw_error = text ? text : ""; }

struct LoopState {
  std::vector<std::filesystem::path> dropped;
  int frames_due = 3;  // frames still to draw: input needs a frame or two to settle
  bool input = true;   // input arrived since the last frame
  DropHover* hover = nullptr;
  bool scale_changed = false;
  WindowOptions const* options = nullptr;
};

LoopState& loop_of(GLFWwindow* w) { return *static_cast<LoopState*>(glfwGetWindowUserPointer(w)); }

void wake(GLFWwindow* w) {
  loop_of(w).frames_due = std::max(loop_of(w).frames_due, 3);
  loop_of(w).input = true;
}

// The names come as UTF-8 on every system.
void on_drop(GLFWwindow* w, int count, const char** paths) {
  for (int i = 0; i < count; ++i)
    if (paths[i] && *paths[i]) loop_of(w).dropped.push_back(path_from_utf8(paths[i]));
  wake(w);
}
// No drag is under way while the window gets clicks, wheel turns or keys: a drag's source holds
// them. (Pointer motion comes during a drag too: the shell reports the drag's position so.)
void input_seen(GLFWwindow* w) {
  if (loop_of(w).hover) loop_of(w).hover->input_seen();
}
void on_cursor(GLFWwindow* w, double, double) { wake(w); }
void on_button(GLFWwindow* w, int, int, int) {
  input_seen(w);
  wake(w);
}
void on_scroll(GLFWwindow* w, double, double) {
  input_seen(w);
  wake(w);
}
void on_key(GLFWwindow* w, int, int, int, int) {
  input_seen(w);
  wake(w);
}
void on_char(GLFWwindow* w, unsigned) { wake(w); }
void on_focus(GLFWwindow* w, int) { wake(w); }
void on_enter(GLFWwindow* w, int) { wake(w); }
void on_size(GLFWwindow* w, int, int) { wake(w); }
void on_refresh(GLFWwindow* w) { wake(w); }
void on_content_scale(GLFWwindow* w, float, float) {
  loop_of(w).scale_changed = true;
  wake(w);
}

void post_empty_event() { glfwPostEmptyEvent(); }

using Clock = std::chrono::steady_clock;

// Frames that only animate come at most this often. The swap waits for the display where it
// can (swap interval 1); where it does not (a virtual display, some drivers), nothing else
// would keep an animation from drawing as fast as the processor allows.
constexpr auto ANIMATION_FRAME = std::chrono::microseconds(1'000'000 / 60);

// Waits, handling events meanwhile, until `at` or until input arrives.
void wait_for_animation_frame(const LoopState& loop, Clock::time_point at) {
  for (auto now = Clock::now(); now < at && !loop.input; now = Clock::now())
    glfwWaitEventsTimeout(std::chrono::duration<double>(at - now).count());
}

// The toolkit blinks the cursor of the active text field (shown for 0.8 s of every 1.2 s, and
// steadily for a moment after each key); without input no frame would come for the blink.
void request_caret_blink_frame() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (!g.IO.ConfigInputTextCursorBlink || g.ActiveId == 0 || g.InputTextState.ID != g.ActiveId)
    return;
  const float anim = g.InputTextState.CursorAnim;
  float wait = 0.8f - anim;
  if (anim > 0.0f) {
    const float phase = std::fmod(anim, 1.2f);
    wait = phase <= 0.8f ? 0.8f - phase : 1.2f - phase;
  }
  request_frame_after(
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(wait + 0.01f)));
}

// With ORVEL_FRAME_LOG set to a file path, every drawn frame appends one line to that file:
// the steady clock in microseconds. The window smoke test counts idle frames with it and the
// start-up benchmark times the first frame; nothing else reads it.
class FrameLog {
 public:
  FrameLog() {
    if (const char* path = std::getenv("ORVEL_FRAME_LOG"); path && *path)
      file_ = std::fopen(path, "w");
  }
  ~FrameLog() {
    if (file_) std::fclose(file_);
  }
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;
  void drawn() {
    if (!file_) return;
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch());
    std::fprintf(file_, "%lld\n", static_cast<long long>(us.count()));
    std::fflush(file_);
  }

 private:
  std::FILE* file_ = nullptr;
};

// The display's scale: pixels per point, and pixels per window coordinate.
std::pair<float, float> display_scale(GLFWwindow* window) {
  float sx = 1, sy = 1;
  glfwGetWindowContentScale(window, &sx, &sy);
  int ww = 0, wh = 0, fw = 0, fh = 0;
  glfwGetWindowSize(window, &ww, &wh);
  glfwGetFramebufferSize(window, &fw, &fh);
  float fb = ww > 0 && fw > 0 ? static_cast<float>(fw) / static_cast<float>(ww) : 1.0f;
  return {sx > 0 ? sx : 1.0f, fb > 0 ? fb : 1.0f};
}

void apply_size_limits(GLFWwindow* window, const WindowOptions& o) {
  // Limits are in window coordinates: points times toolkit units per point.
  glfwSetWindowSizeLimits(window, static_cast<int>(std::lround(px(o.min_width))),
                          static_cast<int>(std::lround(px(o.min_height))), GLFW_DONT_CARE,
                          GLFW_DONT_CARE);
}

void rebuild_fonts() {
  ImGuiIO& io = ImGui::GetIO();
  build_font_atlas(*io.Fonts, pixel_scale());
  io.FontGlobalScale = font_global_scale();
  io.FontDefault = text_style(TextStyle::Body);
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
}

GlFunctions load_gl_functions() {
  GlFunctions gl;
  gl.delete_program =
      reinterpret_cast<PFNGLDELETEPROGRAMPROC>(glfwGetProcAddress("glDeleteProgram"));
  gl.delete_vertex_arrays =
      reinterpret_cast<PFNGLDELETEVERTEXARRAYSPROC>(glfwGetProcAddress("glDeleteVertexArrays"));
  gl.delete_buffers =
      reinterpret_cast<PFNGLDELETEBUFFERSPROC>(glfwGetProcAddress("glDeleteBuffers"));
  gl.delete_textures = glDeleteTextures;
  return gl;
}

}  // namespace

std::vector<Image> window_icon_sizes(const Image& artwork) {
  std::vector<Image> out;
  if (artwork.channels != 4 || artwork.width == 0 || artwork.height == 0) return out;
  for (uint32_t side : {16u, 24u, 32u, 48u, 64u, 128u, 256u}) {
    auto [w, h] = fit_in_square(artwork.width, artwork.height, side);
    out.push_back(w == artwork.width && h == artwork.height ? artwork
                                                            : resize_thumbnail(artwork, w, h));
  }
  return out;
}

Result<void> run_window(const WindowOptions& options, std::vector<std::string> args,
                        const std::function<App(const StartContext&)>& create) {
  glfwSetErrorCallback(on_glfw_error);
  if (!glfwInit()) return fail(g_glfw_error.empty() ? "cannot initialise GLFW" : g_glfw_error);

  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, options.app_id.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.app_id.c_str());
  GLFWwindow* window =
      glfwCreateWindow(static_cast<int>(options.width), static_cast<int>(options.height),
                       options.title.c_str(), nullptr, nullptr);
  if (!window) {
    std::string why = g_glfw_error.empty() ? "cannot create the window" : g_glfw_error;
    glfwTerminate();
    return fail(why);
  }
  LoopState loop;
  loop.options = &options;
  glfwSetWindowUserPointer(window, &loop);
  std::unique_ptr<DropHover> hover = watch_drop_hover(window);
  loop.hover = hover.get();

  // The program file's own icon where it has one (Windows), at the window's DPI sizes; it is
  // set again when the window's content scale changes.
  void* native = native_window(window);
  if (!set_window_icon_from_program(native) && options.icon) {
    std::vector<Image> sizes = window_icon_sizes(*options.icon);
    std::vector<GLFWimage> images;
    for (Image& img : sizes)
      images.push_back(
          {static_cast<int>(img.width), static_cast<int>(img.height), img.pixels.data()});
    if (!images.empty()) glfwSetWindowIcon(window, static_cast<int>(images.size()), images.data());
  }

  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);

  // Our callbacks first: the toolkit's backend chains to them.
  glfwSetDropCallback(window, on_drop);
  glfwSetCursorPosCallback(window, on_cursor);
  glfwSetMouseButtonCallback(window, on_button);
  glfwSetScrollCallback(window, on_scroll);
  glfwSetKeyCallback(window, on_key);
  glfwSetCharCallback(window, on_char);
  glfwSetWindowFocusCallback(window, on_focus);
  glfwSetCursorEnterCallback(window, on_enter);
  glfwSetFramebufferSizeCallback(window, on_size);
  glfwSetWindowRefreshCallback(window, on_refresh);
  glfwSetWindowContentScaleCallback(window, on_content_scale);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  set_texture_backend(gl_texture_backend());
  set_scene_gl_loader(glfwGetProcAddress);
  set_frame_waker(post_empty_event);
  // While a file dialog is open the window answers the window system without drawing.
  set_desktop_hooks(
      {[] { glfwPollEvents(); },
       [window](const std::string& text) { glfwSetClipboardString(window, text.c_str()); },
       native});

  auto [content, fb] = display_scale(window);
  set_display_scale(content, fb);
  apply_size_limits(window, options);

  std::optional<App> app;
  {
    // Long actions draw progress frames of their own (closing the window meanwhile waits for
    // them: the loop below ends only once the action has returned).
    ProgressFrames progress_frames(window);
    progress_frames.install();
    // A change of the desktop's theme is drawn at once when the window follows it.
    SystemThemeWatcher watcher(request_frame_from_any_thread);
    StartContext ctx;
    ctx.args = std::move(args);
    ctx.executable = executable_path();
    ctx.ui_language_german = ui_language_is_german();
    ctx.system_theme = [] { return system_theme(); };
    app.emplace(create(ctx));

    FrameLog frame_log;
    // The time someone asked for a frame at (request_frame_after) during the last frame.
    std::optional<Clock::time_point> deadline;
    Clock::time_point last_frame;
    while (!glfwWindowShouldClose(window)) {
      // Idle, the loop sleeps until input, a repaint request or the time asked for.
      if (loop.frames_due > 0) {
        glfwPollEvents();
        if (!loop.input) wait_for_animation_frame(loop, last_frame + ANIMATION_FRAME);
      } else if (deadline) {
        const double wait = std::chrono::duration<double>(*deadline - Clock::now()).count();
        if (wait > 0)
          glfwWaitEventsTimeout(wait);
        else
          glfwPollEvents();
      } else {
        glfwWaitEvents();
      }
      if (glfwWindowShouldClose(window)) break;
      // Woken by an event no callback cares about, or by a wake-up without a request: the
      // picture would be the same, so nothing is drawn.
      const bool hover_changed = hover->take_change();
      const bool requested = take_frame_request() || hover_changed;
      const bool due = deadline && Clock::now() >= *deadline;
      if (loop.frames_due == 0 && !requested && !due && !loop.scale_changed &&
          !fonts_need_rebuild())
        continue;

      if (loop.scale_changed) {
        loop.scale_changed = false;
        auto [c, f] = display_scale(window);
        if (c != pixel_scale() || c / f != ui_scale()) {
          set_display_scale(c, f);
          apply_theme();
          apply_size_limits(window, options);
          rebuild_fonts();
          set_window_icon_from_program(native);
        }
      }
      if (fonts_need_rebuild()) rebuild_fonts();

      last_frame = Clock::now();
      loop.input = false;
      ImGui_ImplOpenGL3_NewFrame();
      ImGui_ImplGlfw_NewFrame();
      ImGui::NewFrame();
      Frame frame;
      frame.dropped = std::move(loop.dropped);
      loop.dropped.clear();
      frame.system_theme = watcher.current();
      frame.files_hovering = hover->files_hovering();
      frame_update(*app, frame);
      // A long action may have ended this frame already for its progress frames.
      const bool taken = progress_frames.took_frame();
      if (!taken) ImGui::Render();
      if (layout_settling()) request_frame();

      int fw = 0, fh = 0;
      glfwGetFramebufferSize(window, &fw, &fh);
      glViewport(0, 0, fw, fh);
      ImVec4 clear = to_imgui_vec4(palette().surface);
      glClearColor(clear.x, clear.y, clear.z, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      if (taken)
        progress_frames.render_kept();
      else
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
      glfwSwapBuffers(window);
      frame_log.drawn();
      delete_released_textures();

      if (loop.frames_due > 0) --loop.frames_due;
      if (take_frame_request() || fonts_need_rebuild())
        loop.frames_due = std::max(loop.frames_due, 1);
      request_caret_blink_frame();
      deadline = take_frame_deadline();
    }

    // A cover job still waiting for the network ends now, not when its time-out runs out.
    stop_cover_jobs(std::chrono::seconds(2));
    GlFunctions gl = load_gl_functions();
    exit_cleanup(*app, &gl);
    app.reset();
  }
  delete_released_textures();
  set_frame_waker(nullptr);
  set_desktop_hooks({});
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  loop.hover = nullptr;
  hover.reset();  // it reads the window system's connection, which closes below
  glfwDestroyWindow(window);
  glfwTerminate();
  return {};
}

}  // namespace orvel
