/*
 * Shutdown goes from disk to GPU: notes and library are written before the first return that
 * depends on OpenGL, so a missing function table or a broken scene lock costs only GPU objects and
 * no edits.
 */
#include "app/exit.h"

#include "app/shell/frame_caches.h"
#include "library/store.h"

namespace orvel {

void exit_cleanup(App& app, const GlFunctions* gl) {
  if (app.caches) app.caches->links.stop();
  commit_notes(app);
  if (app.db_dirty || app.icon_adjusting) (void)save_database(app.paths.db_json, app.db);
  if (!gl || !app.scene_gl) return;
  std::lock_guard lock(app.scene_gl->mutex);
  if (app.scene_gl->broken) return;
  // Taken out and reset under the lock, so the shared state no longer holds names about to be
  // deleted.
  std::optional<SceneGl::Objects> objects = std::move(app.scene_gl->state.objects);
  app.scene_gl->state.objects.reset();
  if (!objects) return;
  GLuint name = objects->program;
  if (gl->delete_program) gl->delete_program(name);
  name = objects->vertex_array;
  if (gl->delete_vertex_arrays) gl->delete_vertex_arrays(1, &name);
  if (gl->delete_buffers) {
    name = objects->vertex_buffer;
    gl->delete_buffers(1, &name);
    name = objects->index_buffer;
    gl->delete_buffers(1, &name);
  }
  if (objects->cover_texture != 0 && gl->delete_textures) {
    name = objects->cover_texture;
    gl->delete_textures(1, &name);
  }
}

}  // namespace orvel
