/*
 * Draws the cartridge with OpenGL while the toolkit renders its own frame. add_scene_callback
 * stores the paint in the shared state and queues a callback; when the draw list is rendered, that
 * callback copies the paint out, converts the stage to framebuffer pixels and calls paint_scene.
 * GL functions, shaders, buffers and the cover texture are all made on demand from there, because
 * they need a current context. The mutex in SharedSceneGl guards both the stored paint and the GL
 * objects.
 */
#include "app/views/scene_gl.h"

#include <algorithm>
#include <exception>
#include <string>

#include "app/views/scene_gl_api.h"

namespace orvel {
namespace {

// Attribute locations 0, 1 and 2 must match the vertex_attrib_pointer calls in create_objects, and
// the uniform names the lookups there. aNormal.z is passed on unturned, so the fragment shader can
// still tell the front face at any yaw or pitch.
constexpr const char* VERTEX_SOURCE = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
uniform mat4 uModel;
out vec3 vNormal;
out vec2 vUv;
out float vFront;
void main() {
  vNormal = mat3(uModel) * aNormal;
  vUv = aUv;
  vFront = aNormal.z;
  gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

// The label belongs to the front face of the box (its own normal along +z), whichever way the
// box is turned; every other face is the body colour.
constexpr const char* FRAGMENT_SOURCE = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
in float vFront;
out vec4 FragColor;
uniform sampler2D uTex;
uniform int uHasTex;
uniform vec3 uBaseColor;
uniform vec3 uLightDir;
void main() {
  vec3 n = normalize(vNormal);
  float diff = max(dot(n, normalize(uLightDir)), 0.0);
  float light = 0.38 + 0.72 * diff;
  vec3 colour = (uHasTex == 1 && vFront > 0.5) ? texture(uTex, vUv).rgb : uBaseColor;
  FragColor = vec4(colour * light, 1.0);
}
)";

// One loader and one function table serve every SharedSceneGl. g_api_tried keeps a failed load
// from being repeated on each frame; only set_scene_gl_loader clears it.
GlLoader g_loader = nullptr;
std::optional<SceneGlApi> g_api;
bool g_api_tried = false;

template <class F>
bool load(GlLoader loader, F& slot, const char* name) {
  // The loader returns one generic function pointer type, so the slot's own type must be the true
  // signature of the function called `name`.
  slot = reinterpret_cast<F>(loader(name));
  return slot != nullptr;
}

// A vertex-array function under its core name or an older extension's.
template <class F>
bool load_vertex_array(GlLoader loader, F& slot, const std::string& name) {
  // The empty suffix goes first so that the core name wins: glBindVertexArray, then
  // glBindVertexArrayAPPLE, then glBindVertexArrayOES.
  for (const char* suffix : {"", "APPLE", "OES"})
    if (load(loader, slot, (name + suffix).c_str())) return true;
  return false;
}

// Deletes what a failed creation attempt made.
struct Attempt {
  const SceneGlApi& gl;
  GLuint program = 0, vertex_array = 0, vertex_buffer = 0, index_buffer = 0;
  // Set once the names have passed to SceneGl::Objects. Until then an early return or an exception
  // deletes them through the destructor, which skips names still 0.
  bool kept = false;
  ~Attempt() {
    if (kept) return;
    if (index_buffer) gl.delete_buffers(1, &index_buffer);
    if (vertex_buffer) gl.delete_buffers(1, &vertex_buffer);
    if (vertex_array) gl.delete_vertex_arrays(1, &vertex_array);
    if (program) gl.delete_program(program);
  }
};

// Compiles one shader and attaches it to `program`; false when it cannot be created or does not
// compile. The shader object is released on both outcomes, so the caller has only the program to
// clean up.
bool attach_shader(const SceneGlApi& gl, GLuint program, GLenum kind, const char* source) {
  const GLuint shader = gl.create_shader(kind);
  if (shader == 0) return false;
  gl.shader_source(shader, 1, &source, nullptr);
  gl.compile_shader(shader);
  GLint ok = GL_FALSE;
  gl.get_shader_iv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) gl.attach_shader(program, shader);
  gl.delete_shader(shader);  // an attached shader lives on with the program
  return ok == GL_TRUE;
}

// The linker may drop a uniform that does not affect the output, and its location is then -1. That
// is no error here: draw_locked just skips setting it.
std::optional<int32_t> uniform(const SceneGlApi& gl, GLuint program, const char* name) {
  const GLint at = gl.get_uniform_location(program, name);
  if (at < 0) return std::nullopt;
  return at;
}

// Builds the program and the box's buffers, or gives none and leaves nothing behind, since each
// early return runs ~Attempt. draw_locked then tries again at the next paint.
std::optional<SceneGl::Objects> create_objects(const SceneGlApi& gl) {
  Attempt a{gl};
  a.program = gl.create_program();
  if (a.program == 0) return std::nullopt;
  if (!attach_shader(gl, a.program, GL_VERTEX_SHADER, VERTEX_SOURCE) ||
      !attach_shader(gl, a.program, GL_FRAGMENT_SHADER, FRAGMENT_SOURCE))
    return std::nullopt;
  gl.link_program(a.program);
  GLint linked = GL_FALSE;
  gl.get_program_iv(a.program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) return std::nullopt;

  const SceneMesh mesh = cartridge_mesh();
  gl.gen_vertex_arrays(1, &a.vertex_array);
  gl.gen_buffers(1, &a.vertex_buffer);
  gl.gen_buffers(1, &a.index_buffer);
  if (a.vertex_array == 0 || a.vertex_buffer == 0 || a.index_buffer == 0) return std::nullopt;
  // The vertex array is bound first because it records the element buffer binding and the
  // attribute setup that follow; draw_locked later binds only this one object.
  gl.bind_vertex_array(a.vertex_array);
  gl.bind_buffer(GL_ARRAY_BUFFER, a.vertex_buffer);
  gl.buffer_data(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(SceneVertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
  gl.bind_buffer(GL_ELEMENT_ARRAY_BUFFER, a.index_buffer);
  gl.buffer_data(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = sizeof(SceneVertex);
  // Each pointer call captures the buffer bound to GL_ARRAY_BUFFER at that moment, so the vertex
  // buffer must still be bound. Within the 32-byte stride the offsets are 0, 12 and 24.
  gl.vertex_attrib_pointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(SceneVertex, pos)));
  gl.vertex_attrib_pointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(SceneVertex, normal)));
  gl.vertex_attrib_pointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(SceneVertex, uv)));
  for (GLuint i = 0; i < 3; ++i) gl.enable_vertex_attrib_array(i);
  // Unbound so that later element buffer bindings do not change the recorded one.
  gl.bind_vertex_array(0);

  SceneGl::Objects o;
  o.program = a.program;
  o.vertex_array = a.vertex_array;
  o.vertex_buffer = a.vertex_buffer;
  o.index_buffer = a.index_buffer;
  o.index_count = static_cast<int32_t>(mesh.indices.size());
  o.u_mvp = uniform(gl, a.program, "uMvp");
  o.u_model = uniform(gl, a.program, "uModel");
  o.u_has_tex = uniform(gl, a.program, "uHasTex");
  o.u_base_color = uniform(gl, a.program, "uBaseColor");
  o.u_light_dir = uniform(gl, a.program, "uLightDir");
  // From here `o` owns the names; without this line the destructor would delete the objects just
  // returned.
  a.kept = true;
  return o;
}

// Whether both share one control block, without locking the weak pointer. The weak pointer keeps
// that block alive, so a new image at a freed image's address is not mistaken for the old one.
bool same_image(const std::weak_ptr<const Image>& a, const std::shared_ptr<const Image>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

// Brings the texture up to the paint's cover; whether the front shows it.
bool update_cover(SceneGl::Objects& o, const ScenePaint& paint, const SceneGlApi& gl) {
  if (!paint.cover_image) return false;
  // The usual case: same file and same image, so nothing is uploaded. A changed image under the
  // same file name still goes on to the upload.
  if (o.cover_texture != 0 && paint.cover_file == o.cover_key &&
      same_image(o.cover_image, paint.cover_image))
    return true;
  const Image& image = *paint.cover_image;
  // tex_image_2d reads width x height x 4 bytes from the pointer, so a shorter buffer would be
  // read past its end. For 1024 x 1024 that is 4,194,304 bytes; size_t keeps the product from
  // wrapping in 32 bits.
  if (image.width == 0 || image.height == 0 || image.channels != 4 ||
      image.pixels.size() != size_t{image.width} * image.height * 4)
    return false;
  if (o.cover_texture == 0) {
    GLuint name = 0;
    gl.gen_textures(1, &name);
    if (name == 0) return false;
    o.cover_texture = name;
  }
  // Rows go up top row first, so with (0, 0) at the front's top-left corner the label stands
  // upright.
  gl.bind_texture(GL_TEXTURE_2D, o.cover_texture);
  gl.tex_image_2d(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(image.width),
                  static_cast<GLsizei>(image.height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  image.pixels.data());
  gl.tex_parameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  gl.tex_parameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.tex_parameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.tex_parameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The minifying filter reads mipmaps; without the smaller levels the texture would be
  // incomplete. They must be rebuilt after each upload.
  gl.generate_mipmap(GL_TEXTURE_2D);
  // Recorded only after the upload, so these two fields describe what the texture holds.
  o.cover_key = paint.cover_file;
  o.cover_image = paint.cover_image;
  return true;
}

// The caller must hold the mutex of the SharedSceneGl that `state` belongs to. Uniforms apply to
// the program in use, so use_program precedes them.
void draw_locked(SceneGl& state, const ScenePaint& paint, GlRect viewport, const SceneGlApi& gl) {
  if (!state.objects) state.objects = create_objects(gl);
  if (!state.objects) return;
  SceneGl::Objects& o = *state.objects;
  const bool has_texture = update_cover(o, paint, gl);
  const SceneMatrices m = scene_matrices(paint.yaw, paint.pitch, static_cast<float>(viewport.width),
                                         static_cast<float>(viewport.height));
  gl.use_program(o.program);
  if (o.u_mvp) gl.uniform_matrix4fv(*o.u_mvp, 1, GL_FALSE, m.mvp.data());
  if (o.u_model) gl.uniform_matrix4fv(*o.u_model, 1, GL_FALSE, m.model.data());
  if (o.u_has_tex) gl.uniform1i(*o.u_has_tex, has_texture ? 1 : 0);
  if (o.u_base_color) gl.uniform3f(*o.u_base_color, SCENE_BODY.x, SCENE_BODY.y, SCENE_BODY.z);
  if (o.u_light_dir) gl.uniform3f(*o.u_light_dir, SCENE_LIGHT.x, SCENE_LIGHT.y, SCENE_LIGHT.z);
  if (has_texture) {
    // uTex is never set and so keeps its initial value 0, which means texture unit 0.
    gl.active_texture(GL_TEXTURE0);
    gl.bind_texture(GL_TEXTURE_2D, o.cover_texture);
  }
  gl.bind_vertex_array(o.vertex_array);
  gl.draw_elements(GL_TRIANGLES, o.index_count, GL_UNSIGNED_INT, nullptr);
  gl.bind_vertex_array(0);
}

// The function table, loaded at the first call after a loader is set; nullptr without a loader or
// after a failed load.
const SceneGlApi* scene_api() {
  if (!g_api_tried && g_loader) {
    g_api_tried = true;
    g_api = load_scene_gl_api(g_loader);
  }
  return g_api ? &*g_api : nullptr;
}

// The toolkit calls this while it renders the frame, with the stage as the clip rectangle.
void scene_draw_callback(const ImDrawList*, const ImDrawCmd* cmd) {
  auto* shared = static_cast<SharedSceneGl*>(cmd->UserCallbackData);
  const SceneGlApi* gl = scene_api();
  const ImDrawData* dd = ImGui::GetDrawData();
  if (!shared || !gl || !dd) return;
  ScenePaint paint;
  {
    // The lock covers only the copy, because paint_scene takes the same mutex itself.
    std::lock_guard lock(shared->mutex);
    paint = shared->paint;
  }
  auto to_fb = [&](float x0, float y0, float x1, float y1) {
    return framebuffer_rect(x0, y0, x1, y1, dd->DisplayPos.x, dd->DisplayPos.y, dd->DisplaySize.y,
                            dd->FramebufferScale.x, dd->FramebufferScale.y);
  };
  // The viewport is the whole stage and the scissor the clip rectangle, so a partly hidden stage
  // cuts the cartridge off instead of squeezing it.
  const GlRect viewport = to_fb(paint.stage[0], paint.stage[1], paint.stage[2], paint.stage[3]);
  const ImVec4 c = cmd->ClipRect;
  paint_scene(*shared, paint, viewport, to_fb(c.x, c.y, c.z, c.w), *gl);
}

}  // namespace

std::optional<SceneGlApi> load_scene_gl_api(GlLoader loader) {
  if (!loader) return std::nullopt;
  SceneGlApi a;
  // The chain stops at the first missing function. A returned table therefore has every entry set,
  // and the renderer calls them without null checks.
  const bool ok =
      load(loader, a.viewport, "glViewport") && load(loader, a.scissor, "glScissor") &&
      load(loader, a.enable, "glEnable") && load(loader, a.disable, "glDisable") &&
      load(loader, a.clear, "glClear") && load(loader, a.gen_textures, "glGenTextures") &&
      load(loader, a.delete_textures, "glDeleteTextures") &&
      load(loader, a.bind_texture, "glBindTexture") &&
      load(loader, a.tex_parameteri, "glTexParameteri") &&
      load(loader, a.tex_image_2d, "glTexImage2D") &&
      load(loader, a.draw_elements, "glDrawElements") &&
      load(loader, a.active_texture, "glActiveTexture") &&
      load(loader, a.generate_mipmap, "glGenerateMipmap") &&
      load(loader, a.create_program, "glCreateProgram") &&
      load(loader, a.delete_program, "glDeleteProgram") &&
      load(loader, a.create_shader, "glCreateShader") &&
      load(loader, a.delete_shader, "glDeleteShader") &&
      load(loader, a.shader_source, "glShaderSource") &&
      load(loader, a.compile_shader, "glCompileShader") &&
      load(loader, a.get_shader_iv, "glGetShaderiv") &&
      load(loader, a.attach_shader, "glAttachShader") &&
      load(loader, a.link_program, "glLinkProgram") &&
      load(loader, a.get_program_iv, "glGetProgramiv") &&
      load(loader, a.use_program, "glUseProgram") &&
      load(loader, a.get_uniform_location, "glGetUniformLocation") &&
      load(loader, a.uniform_matrix4fv, "glUniformMatrix4fv") &&
      load(loader, a.uniform1i, "glUniform1i") && load(loader, a.uniform3f, "glUniform3f") &&
      load_vertex_array(loader, a.gen_vertex_arrays, "glGenVertexArrays") &&
      load_vertex_array(loader, a.delete_vertex_arrays, "glDeleteVertexArrays") &&
      load_vertex_array(loader, a.bind_vertex_array, "glBindVertexArray") &&
      load(loader, a.gen_buffers, "glGenBuffers") &&
      load(loader, a.delete_buffers, "glDeleteBuffers") &&
      load(loader, a.bind_buffer, "glBindBuffer") && load(loader, a.buffer_data, "glBufferData") &&
      load(loader, a.vertex_attrib_pointer, "glVertexAttribPointer") &&
      load(loader, a.enable_vertex_attrib_array, "glEnableVertexAttribArray");
  if (!ok) return std::nullopt;
  return a;
}

void paint_scene(SharedSceneGl& shared, const ScenePaint& paint, GlRect viewport, GlRect scissor,
                 const SceneGlApi& gl) {
  gl.viewport(viewport.x, viewport.y, viewport.width, viewport.height);
  gl.enable(GL_SCISSOR_TEST);
  // Set before the clear, which the scissor limits: depth outside the visible stage stays
  // untouched.
  gl.scissor(scissor.x, scissor.y, scissor.width, scissor.height);
  gl.enable(GL_DEPTH_TEST);
  gl.clear(GL_DEPTH_BUFFER_BIT);  // the backdrop already painted stays
  {
    std::lock_guard lock(shared.mutex);
    if (!shared.broken) {
      try {
        draw_locked(shared.state, paint, viewport, gl);
      } catch (const std::exception&) {
        // Objects half made or half changed are not trusted again, not even to be deleted.
        shared.broken = true;
      }
    }
  }
  // Reached after a failed or skipped draw too, so the tests are off in every case.
  gl.disable(GL_DEPTH_TEST);
  gl.disable(GL_SCISSOR_TEST);
}

// Drops the old table and the memory of a failed load; the next paint loads through the new
// loader.
void set_scene_gl_loader(GlLoader loader) {
  g_loader = loader;
  g_api.reset();
  g_api_tried = false;
}

void add_scene_callback(ImDrawList* dl, SharedSceneGl& shared, ScenePaint paint) {
  // Read before `paint` is moved from below.
  const ImVec2 min(paint.stage[0], paint.stage[1]), max(paint.stage[2], paint.stage[3]);
  {
    std::lock_guard lock(shared.mutex);
    shared.paint = std::move(paint);
  }
  dl->PushClipRect(min, max, true);
  // Only the address of `shared` is queued, so it must outlive the rendering of this frame. It
  // holds one paint: a second call before rendering replaces the first one's.
  dl->AddCallback(scene_draw_callback, &shared);
  dl->PopClipRect();
  // The scene leaves its own program and viewport set; this has the backend restore its state
  // before the toolkit's next commands.
  dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

}  // namespace orvel
