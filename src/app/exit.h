// The exit hook: stores what was changed but not saved and frees the 3D view's GPU objects
// while the OpenGL context still exists.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include "app/app.h"

namespace orvel {

// The OpenGL functions the exit hook calls, as the window shell loaded them.
struct GlFunctions {
  PFNGLDELETEPROGRAMPROC delete_program = nullptr;
  PFNGLDELETEVERTEXARRAYSPROC delete_vertex_arrays = nullptr;
  PFNGLDELETEBUFFERSPROC delete_buffers = nullptr;
  void (*delete_textures)(GLsizei, const GLuint*) = nullptr;
};

// Stops the linked-file checker; commits pending notes; saves the library when a framing change is
// unsaved (db_dirty or icon_adjusting); then, with `gl` given, deletes the 3D view's objects unless
// its lock was marked broken. Failures are not reported.
void exit_cleanup(App& app, const GlFunctions* gl);

}  // namespace orvel
