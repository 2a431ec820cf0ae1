// The cartridge renderer on OpenGL 3.3 core: the GL functions it calls, loaded by name, and the
// paint that draws the box with the cover on its front into the current framebuffer.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <optional>

#include "app/app.h"
#include "app/views/scene_gl.h"
#include "app/views/scene_math.h"

namespace orvel {

// The GL functions of the renderer. Tests may replace single entries to watch or break them.
struct SceneGlApi {
  void(APIENTRYP viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
  void(APIENTRYP scissor)(GLint, GLint, GLsizei, GLsizei) = nullptr;
  void(APIENTRYP enable)(GLenum) = nullptr;
  void(APIENTRYP disable)(GLenum) = nullptr;
  void(APIENTRYP clear)(GLbitfield) = nullptr;
  void(APIENTRYP gen_textures)(GLsizei, GLuint*) = nullptr;
  void(APIENTRYP delete_textures)(GLsizei, const GLuint*) = nullptr;
  void(APIENTRYP bind_texture)(GLenum, GLuint) = nullptr;
  void(APIENTRYP tex_parameteri)(GLenum, GLenum, GLint) = nullptr;
  void(APIENTRYP tex_image_2d)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                               const void*) = nullptr;
  void(APIENTRYP draw_elements)(GLenum, GLsizei, GLenum, const void*) = nullptr;
  PFNGLACTIVETEXTUREPROC active_texture = nullptr;
  PFNGLGENERATEMIPMAPPROC generate_mipmap = nullptr;
  PFNGLCREATEPROGRAMPROC create_program = nullptr;
  PFNGLDELETEPROGRAMPROC delete_program = nullptr;
  PFNGLCREATESHADERPROC create_shader = nullptr;
  PFNGLDELETESHADERPROC delete_shader = nullptr;
  PFNGLSHADERSOURCEPROC shader_source = nullptr;
  PFNGLCOMPILESHADERPROC compile_shader = nullptr;
  PFNGLGETSHADERIVPROC get_shader_iv = nullptr;
  PFNGLATTACHSHADERPROC attach_shader = nullptr;
  PFNGLLINKPROGRAMPROC link_program = nullptr;
  PFNGLGETPROGRAMIVPROC get_program_iv = nullptr;
  PFNGLUSEPROGRAMPROC use_program = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC get_uniform_location = nullptr;
  PFNGLUNIFORMMATRIX4FVPROC uniform_matrix4fv = nullptr;
  PFNGLUNIFORM1IPROC uniform1i = nullptr;
  PFNGLUNIFORM3FPROC uniform3f = nullptr;
  PFNGLGENVERTEXARRAYSPROC gen_vertex_arrays = nullptr;
  PFNGLDELETEVERTEXARRAYSPROC delete_vertex_arrays = nullptr;
  PFNGLBINDVERTEXARRAYPROC bind_vertex_array = nullptr;
  PFNGLGENBUFFERSPROC gen_buffers = nullptr;
  PFNGLDELETEBUFFERSPROC delete_buffers = nullptr;
  PFNGLBINDBUFFERPROC bind_buffer = nullptr;
  PFNGLBUFFERDATAPROC buffer_data = nullptr;
  PFNGLVERTEXATTRIBPOINTERPROC vertex_attrib_pointer = nullptr;
  PFNGLENABLEVERTEXATTRIBARRAYPROC enable_vertex_attrib_array = nullptr;
};

// Every function of the table from `loader`; the vertex-array functions also under their
// older extension names. None when one cannot be found.
std::optional<SceneGlApi> load_scene_gl_api(GlLoader loader);

// One paint of the cartridge into the current framebuffer: `viewport` is the stage in
// framebuffer pixels and `scissor` the part of it that may be drawn. Creates the GL objects in
// `shared` on first use (and after a failed attempt), uploads the cover when it changed, draws
// the box lit by the fixed light, and leaves the depth and scissor tests off.
void paint_scene(SharedSceneGl& shared, const ScenePaint& paint, GlRect viewport, GlRect scissor,
                 const SceneGlApi& gl);

}  // namespace orvel
