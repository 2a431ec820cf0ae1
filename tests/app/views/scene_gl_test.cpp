// The cartridge renderer on a real OpenGL 3.3 core context: a hidden window on a private X
// server (Mesa's software renderer), drawing into a framebuffer object whose pixels are read
// back.
#include <gtest/gtest.h>

#include "app/views/scene_gl_api.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <array>
#include <memory>
#include <utility>

#include "app/exit.h"
#include "core/image.h"
#include "helpers/virtual_display.h"

// The calls past OpenGL 1.1 that the test makes itself, loaded through GLFW as the program
// loads its own (Windows' opengl32 exports only OpenGL 1.1).
namespace gl3 {
// These stay null until load() has run, so none of the macros defined below may be called before
// GlWorld has made its context current.
PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
PFNGLISPROGRAMPROC IsProgram = nullptr;
PFNGLISBUFFERPROC IsBuffer = nullptr;
PFNGLISVERTEXARRAYPROC IsVertexArray = nullptr;
PFNGLUSEPROGRAMPROC UseProgram = nullptr;
// glfwGetProcAddress answers for the current context, so a context must be current on this thread
// when this runs.
void load() {
  GenFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(glfwGetProcAddress("glGenFramebuffers"));
  BindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(glfwGetProcAddress("glBindFramebuffer"));
  GenRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(glfwGetProcAddress("glGenRenderbuffers"));
  BindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(glfwGetProcAddress("glBindRenderbuffer"));
  RenderbufferStorage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(glfwGetProcAddress("glRenderbufferStorage"));
  FramebufferRenderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(glfwGetProcAddress("glFramebufferRenderbuffer"));
  CheckFramebufferStatus = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(glfwGetProcAddress("glCheckFramebufferStatus"));
  DeleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(glfwGetProcAddress("glDeleteFramebuffers"));
  DeleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(glfwGetProcAddress("glDeleteRenderbuffers"));
  IsProgram = reinterpret_cast<PFNGLISPROGRAMPROC>(glfwGetProcAddress("glIsProgram"));
  IsBuffer = reinterpret_cast<PFNGLISBUFFERPROC>(glfwGetProcAddress("glIsBuffer"));
  IsVertexArray = reinterpret_cast<PFNGLISVERTEXARRAYPROC>(glfwGetProcAddress("glIsVertexArray"));
  UseProgram = reinterpret_cast<PFNGLUSEPROGRAMPROC>(glfwGetProcAddress("glUseProgram"));
}
}  // namespace gl3
// From here on the usual GL spelling goes through the loaded pointers. OpenGL 1.1 calls such as
// glClear, glViewport and glReadPixels have no macro and are linked directly.
#define glGenFramebuffers gl3::GenFramebuffers
#define glBindFramebuffer gl3::BindFramebuffer
#define glGenRenderbuffers gl3::GenRenderbuffers
#define glBindRenderbuffer gl3::BindRenderbuffer
#define glRenderbufferStorage gl3::RenderbufferStorage
#define glFramebufferRenderbuffer gl3::FramebufferRenderbuffer
#define glCheckFramebufferStatus gl3::CheckFramebufferStatus
#define glDeleteFramebuffers gl3::DeleteFramebuffers
#define glDeleteRenderbuffers gl3::DeleteRenderbuffers
#define glIsProgram gl3::IsProgram
#define glIsBuffer gl3::IsBuffer
#define glIsVertexArray gl3::IsVertexArray
#define glUseProgram gl3::UseProgram

namespace orvel {
namespace {

// Edge of the square framebuffer in pixels. The sample points in the tests are fixed numbers
// chosen for 200, with (100, 100) as the centre, so they must move along with it.
constexpr int SIZE = 200;
// Given as bytes and divided by 255 for glClearColor, so an untouched pixel reads back as these
// same numbers. It is far from the body and cover colours, which lets a test tell "nothing drawn"
// from "drawn".
constexpr std::array<uint8_t, 3> BACKDROP = {10, 20, 30};

using Rgb = std::array<int, 3>;

// One display, context and framebuffer for the whole suite.
struct GlWorld {
  // Being a member, it is up before the constructor body runs and goes down only after the
  // destructor body has terminated GLFW.
  VirtualDisplay display;
  GLFWwindow* window = nullptr;
  GLuint fbo = 0, colour = 0, depth = 0;
  // The reason the setup stopped, empty on success. It is also empty when the display is not up,
  // since the display keeps its own reason.
  std::string why;

  // Stops at the first step that fails. The window then stays null unless only the framebuffer
  // check failed, and the destructor relies on that.
  GlWorld() {
    if (!display.up()) return;
    if (!glfwInit()) {
      why = "GLFW cannot start on the virtual display";
      return;
    }
    // Hints affect only windows created afterwards, so they come before glfwCreateWindow.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    // The window only supplies the context. Drawing goes into the framebuffer object, so 64x64
    // does not limit the 200x200 picture.
    window = glfwCreateWindow(64, 64, "scene", nullptr, nullptr);
    if (!window) {
      why = "no OpenGL 3.3 core context";
      return;
    }
    glfwMakeContextCurrent(window);
    gl3::load();
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, SIZE, SIZE);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    // Without a depth attachment the depth test would let every fragment pass, and faces would
    // cover each other in drawing order.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, SIZE, SIZE);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      why = "the framebuffer object is incomplete";
  }
  // The GL objects belong to the window's context, so they go before the window does. Without a
  // window the delete pointers were never loaded and must not be called.
  ~GlWorld() {
    if (window) {
      glDeleteFramebuffers(1, &fbo);
      glDeleteRenderbuffers(1, &colour);
      glDeleteRenderbuffers(1, &depth);
      glfwDestroyWindow(window);
    }
    // Also reached when GLFW was never started, where the call has no effect.
    glfwTerminate();
  }
};

GlWorld* g_world = nullptr;

// Uploads seen since the current test's SetUp, which resets the count.
int g_uploads = 0;
std::pair<GLsizei, GLsizei> g_upload_size;
// The replacements below are plain function pointers and cannot capture anything, so the real
// entries are kept in globals.
PFNGLSHADERSOURCEPROC g_real_source = nullptr;
void(APIENTRYP g_real_tex_image)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                                 const void*) = nullptr;

// Takes the place of the texture upload in the function table: it notes the call and its size,
// then passes it on, so the texture is really filled and the pixels can still be checked.
void APIENTRY counting_tex_image(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h,
                                 GLint border, GLenum format, GLenum type, const void* pixels) {
  ++g_uploads;
  g_upload_size = {w, h};
  g_real_tex_image(target, level, internal, w, h, border, format, type, pixels);
}

// Ignores the source it is given and hands the driver one null-terminated text that cannot
// compile, so the failure comes from the real compiler.
void APIENTRY broken_source(GLuint shader, GLsizei, const GLchar* const*, const GLint*) {
  const GLchar* text = "#version 330 core\nthis is no shader";
  g_real_source(shader, 1, &text, nullptr);
}

class SceneRenderer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { g_world = new GlWorld; }
  static void TearDownTestSuite() {
    delete g_world;
    g_world = nullptr;
  }

  void SetUp() override {
    // A missing display skips the test, while a display without a usable context fails it. The
    // display is asked first because `why` is empty in that case.
    if (!g_world->display.up()) GTEST_SKIP() << g_world->display.why();
    ASSERT_TRUE(g_world->why.empty()) << g_world->why;
    glfwMakeContextCurrent(g_world->window);
    auto api = load_scene_gl_api(glfwGetProcAddress);
    ASSERT_TRUE(api);
    gl = *api;
    // The real entry is saved before it is replaced. The other way round, counting_tex_image would
    // call itself without end.
    g_real_tex_image = gl.tex_image_2d;
    g_real_source = gl.shader_source;
    gl.tex_image_2d = counting_tex_image;
    g_uploads = 0;
    // Fresh shared state for each test, so its first paint has to create the objects and upload
    // the cover again.
    app.scene_gl = std::make_shared<SharedSceneGl>();
  }
  void TearDown() override {
    // TearDown also runs after SetUp has skipped or failed. Without a window there is no context
    // to delete anything in.
    if (!g_world || !g_world->window) return;
    GlFunctions del{gl.delete_program, gl.delete_vertex_arrays, gl.delete_buffers,
                    gl.delete_textures};
    exit_cleanup(app, &del);
  }

  // Clears to the backdrop colour and paints the whole framebuffer.
  void paint(const ScenePaint& p, GlRect viewport = {0, 0, SIZE, SIZE}) {
    glBindFramebuffer(GL_FRAMEBUFFER, g_world->fbo);
    // An enabled scissor test would limit glClear too and leave parts of the previous picture
    // standing.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, SIZE, SIZE);
    glClearColor(BACKDROP[0] / 255.0f, BACKDROP[1] / 255.0f, BACKDROP[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    paint_scene(*app.scene_gl, p, viewport, viewport, gl);
    glFinish();
  }
  // Reads from the bound framebuffer. GL counts y from the bottom, so (100, 140) lies in the upper
  // half of the picture and (100, 60) in the lower.
  static Rgb pixel(int x, int y) {
    uint8_t px[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2]};
  }
  // Allows 3 of 255 steps per channel for rounding in the shading.
  static void expect_colour(Rgb got, Rgb want, const char* where) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 3) << where << " channel " << i;
  }

  SceneGlApi gl;
  App app;
};

// A cover whose upper half is red and lower half blue.
std::shared_ptr<const Image> two_colour_cover(uint32_t width = 32, uint32_t height = 64) {
  Image img;
  img.width = width;
  img.height = height;
  // Widened to size_t before multiplying, so the product is not formed in 32 bits.
  img.pixels.resize(size_t{width} * height * 4);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = &img.pixels[(size_t{y} * width + x) * 4];
      // Row 0 is the top of the picture: with a height of 64, rows 0 to 31 are red and 32 to 63
      // blue.
      const bool upper = y < height / 2;
      p[0] = upper ? 220 : 40;
      p[1] = 40;
      p[2] = upper ? 40 : 220;
      p[3] = 255;
    }
  return std::make_shared<const Image>(std::move(img));
}

// Angles are in radians. A null cover leaves both the picture and its file name at their defaults,
// which is how the tests ask for a bare body.
ScenePaint paint_of(float yaw, float pitch, std::shared_ptr<const Image> cover,
                    std::string file = "1.png") {
  ScenePaint p;
  p.yaw = yaw;
  p.pitch = pitch;
  if (cover) {
    p.cover_image = std::move(cover);
    p.cover_file = std::move(file);
  }
  return p;
}

// At rest the front faces the camera, lit by 0.38 + 0.72 * 0.85 / |(0.35, 0.55, 0.85)| =
// 0.95131. Body (0.82, 0.82, 0.85) times that is (199, 199, 206).
constexpr Rgb BODY_LIT = {199, 199, 206};

TEST_F(SceneRenderer, FrontShowsTheCoverUprightAndTheBackTheBody) {
  const auto cover = two_colour_cover();
  paint(paint_of(0, 0, cover));
  // Red 220 -> 209, 40 -> 38 on the upper half; blue on the lower half.
  expect_colour(pixel(100, 140), {209, 38, 38}, "upper front");
  expect_colour(pixel(100, 60), {38, 38, 209}, "lower front");
  expect_colour(pixel(5, 5), {BACKDROP[0], BACKDROP[1], BACKDROP[2]}, "beside the box");
  // Painting must hand these switches back turned off, or they would affect whatever is drawn
  // next.
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

  // Half a turn: the back faces the camera, lit alike, in the body colour.
  paint(paint_of(3.14159265f, 0, cover));
  expect_colour(pixel(100, 140), BODY_LIT, "back");
  expect_colour(pixel(100, 60), BODY_LIT, "back");
  // Turned by 60 degrees the front still carries the label.
  paint(paint_of(1.05f, 0, cover));
  // Only the excess of red over blue is checked, since the light changes with the angle. The body
  // colour has slightly more blue than red and could not pass.
  const Rgb turned = pixel(100, 140);
  EXPECT_GT(turned[0], turned[2] + 60) << "label gone from the turned front";

  // Without a cover the front is the body colour too.
  paint(paint_of(0, 0, nullptr));
  expect_colour(pixel(100, 100), BODY_LIT, "front without cover");
}

TEST_F(SceneRenderer, TheLightShadesTheFaces) {
  // Tilted by 0.6 rad the top comes into view: its normal (0, 0.825, 0.565) catches more light
  // (1.0078) than the front's (0, -0.565, 0.825) (0.6425).
  paint(paint_of(0, 0.6f, nullptr));
  // Body colour times light: 0.82 * 0.6425 * 255 = 134 and 0.85 * 0.6425 * 255 = 139. For the top,
  // 0.82 * 1.0078 * 255 = 211.
  expect_colour(pixel(100, 100), {134, 134, 139}, "front");
  expect_colour(pixel(100, 165), {211, 211, 218}, "top");
}

TEST_F(SceneRenderer, CoverUploadedOnlyWhenItChanges) {
  const auto cover = two_colour_cover();
  paint(paint_of(0, 0, cover));
  paint(paint_of(0.3f, 0, cover));
  // The second paint differs only in its yaw, so the picture already uploaded serves again.
  EXPECT_EQ(g_uploads, 1);
  GLuint texture = 0;
  {
    // Held in a block of its own, so the lock is released before the next paint uses the same
    // shared state.
    std::lock_guard lock(app.scene_gl->mutex);
    ASSERT_TRUE(app.scene_gl->state.objects);
    texture = app.scene_gl->state.objects->cover_texture;
    // A box: 6 faces of 2 triangles with 3 corners each.
    EXPECT_EQ(app.scene_gl->state.objects->index_count, 36);
  }
  // The same name decoded anew (a replaced cover) and another cover: uploaded into the one
  // texture.
  paint(paint_of(0, 0, std::make_shared<const Image>(*cover)));
  paint(paint_of(0, 0, cover, "2.png"));
  // One upload from before, one for the new image object under the old name, and one for the new
  // name.
  EXPECT_EQ(g_uploads, 3);
  {
    std::lock_guard lock(app.scene_gl->mutex);
    EXPECT_EQ(app.scene_gl->state.objects->cover_texture, texture);
    EXPECT_EQ(app.scene_gl->state.objects->cover_key, "2.png");
  }
  // A picture that is not whole RGBA: no label (not the last ROM's cover), no upload, key
  // unchanged.
  Image broken = *cover;
  // 32x64 RGBA needs 8192 bytes, so 7 cannot be a whole picture.
  broken.pixels.resize(7);
  paint(paint_of(0, 0, std::make_shared<const Image>(broken), "3.png"));
  EXPECT_EQ(g_uploads, 3);
  expect_colour(pixel(100, 140), BODY_LIT, "broken picture");
  std::lock_guard lock(app.scene_gl->mutex);
  EXPECT_EQ(app.scene_gl->state.objects->cover_key, "2.png");
}

TEST_F(SceneRenderer, APictureGoesUpInItsOwnSize) {
  paint(paint_of(0, 0, two_colour_cover(512, 1024)));
  EXPECT_EQ(g_uploads, 1);
  // The size is the one passed to the GL call, so scaling the picture beforehand would show here.
  EXPECT_EQ(g_upload_size, std::make_pair(GLsizei{512}, GLsizei{1024}));
  expect_colour(pixel(100, 140), {209, 38, 38}, "upper front");
  expect_colour(pixel(100, 60), {38, 38, 209}, "lower front");

  paint(paint_of(0, 0, two_colour_cover(), "2.png"));
  EXPECT_EQ(g_upload_size, std::make_pair(GLsizei{32}, GLsizei{64}));
}

TEST_F(SceneRenderer, FailedCreationDrawsNothingAndIsTriedAgain) {
  // A copy, so `gl` keeps the working entry for the second attempt.
  SceneGlApi broken = gl;
  broken.shader_source = broken_source;
  glBindFramebuffer(GL_FRAMEBUFFER, g_world->fbo);
  glClearColor(BACKDROP[0] / 255.0f, BACKDROP[1] / 255.0f, BACKDROP[2] / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Called directly because paint() always passes the intact table.
  paint_scene(*app.scene_gl, paint_of(0, 0, nullptr), {0, 0, SIZE, SIZE}, {0, 0, SIZE, SIZE},
              broken);
  expect_colour(pixel(100, 100), {BACKDROP[0], BACKDROP[1], BACKDROP[2]}, "after a failed build");
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  {
    std::lock_guard lock(app.scene_gl->mutex);
    // No half-built objects may stay behind: the empty state is what the next paint starts from.
    EXPECT_FALSE(app.scene_gl->state.objects);
  }
  paint(paint_of(0, 0, nullptr));
  expect_colour(pixel(100, 100), BODY_LIT, "next paint");
}

TEST_F(SceneRenderer, DrawsOnlyInsideTheStageAndTheExitHookDeletesItsObjects) {
  // A stage in the lower-left quarter, half of it clipped away.
  glBindFramebuffer(GL_FRAMEBUFFER, g_world->fbo);
  glViewport(0, 0, SIZE, SIZE);
  glClearColor(BACKDROP[0] / 255.0f, BACKDROP[1] / 255.0f, BACKDROP[2] / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The stage is 100x100 and the clip keeps x below 50. Both x = 45 and x = 55 are close to the
  // stage's centre, so only the clip can explain the difference between them.
  paint_scene(*app.scene_gl, paint_of(0, 0, nullptr), {0, 0, 100, 100}, {0, 0, 50, 100}, gl);
  expect_colour(pixel(45, 50), BODY_LIT, "inside");
  expect_colour(pixel(55, 50), {BACKDROP[0], BACKDROP[1], BACKDROP[2]}, "clipped half");
  expect_colour(pixel(150, 150), {BACKDROP[0], BACKDROP[1], BACKDROP[2]}, "outside");

  // Painted with a cover this time, so there is also a texture whose deletion can be checked.
  paint(paint_of(0, 0, two_colour_cover()));
  SceneGl::Objects objects;
  {
    std::lock_guard lock(app.scene_gl->mutex);
    // The names are copied out because the cleanup empties the state, and they are still needed to
    // ask GL about them afterwards.
    objects = *app.scene_gl->state.objects;
  }
  ASSERT_TRUE(glIsProgram(objects.program));
  ASSERT_TRUE(glIsTexture(objects.cover_texture));
  GlFunctions del{gl.delete_program, gl.delete_vertex_arrays, gl.delete_buffers,
                  gl.delete_textures};
  glUseProgram(0);  // as the toolkit leaves it after its frame; a program in use lives on
  exit_cleanup(app, &del);
  EXPECT_FALSE(app.scene_gl->state.objects);
  EXPECT_FALSE(glIsProgram(objects.program));
  EXPECT_FALSE(glIsTexture(objects.cover_texture));
  EXPECT_FALSE(glIsBuffer(objects.vertex_buffer));
  EXPECT_FALSE(glIsVertexArray(objects.vertex_array));
}

}  // namespace
}  // namespace orvel
