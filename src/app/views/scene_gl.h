// The 3D view's hook into the toolkit's painting: the paint callback that draws the cartridge
// with OpenGL inside the stage while the toolkit renders the frame. This header needs no GL;
// the renderer itself is in scene_gl_api.h.
#pragma once

#include <imgui.h>

#include "app/app.h"

namespace orvel {

// Covers larger than this a side are scaled down to fit before they go to the GPU: OpenGL 3.3
// guarantees textures this large, and a huge scan holds no more than 4 MiB of pixels there.
inline constexpr uint32_t SCENE_COVER_SIDE = 1024;

// How OpenGL entry points are found (glfwGetProcAddress has this form).
using GlProc = void (*)();
using GlLoader = GlProc (*)(const char* name);

// Window shell: where the renderer loads its GL functions, once a context is current. Without
// a loader the paint callback draws nothing.
void set_scene_gl_loader(GlLoader loader);

// Adds the cartridge to `dl` over the stage `paint.stage`: stores `paint` as this frame's in
// `shared` and adds the paint callback, clipped to the stage, followed by the toolkit's reset
// of its own GL state.
void add_scene_callback(ImDrawList* dl, SharedSceneGl& shared, ScenePaint paint);

}  // namespace orvel
