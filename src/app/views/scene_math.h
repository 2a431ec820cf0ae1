// The 3D cartridge as plain arithmetic, free of the toolkit and of OpenGL: the box mesh, the
// column-major matrices the renderer uploads, the light of a face, where the paint callback's
// viewport lies in the framebuffer, and how the view turns the cartridge and steps through the
// ROMs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvel {

// A 4 x 4 matrix stored column after column.
using Mat4 = std::array<float, 16>;

struct Vec3f {
  float x = 0, y = 0, z = 0;
};

// One vertex as the renderer uploads it: position, normal, texture coordinate (32 bytes).
struct SceneVertex {
  float pos[3];
  float normal[3];
  float uv[2];
};
static_assert(sizeof(SceneVertex) == 32);

struct SceneMesh {
  std::vector<SceneVertex> vertices;
  std::vector<uint32_t> indices;
};

// Appends four vertices (corner k with the normal and texture coordinate k) and the two
// triangles b, b+1, b+2 and b, b+2, b+3, where b is the vertex count before the call.
void push_quad(SceneMesh& mesh, const std::array<Vec3f, 4>& corners, Vec3f normal,
               const std::array<std::array<float, 2>, 4>& uv);

// The cartridge: a box 1.44 x 1.6 x 0.32 around the origin, its six faces in the order front
// (carrying the cover, (0, 0) at its top-left corner), back, right, left, top, bottom.
SceneMesh cartridge_mesh();

// A x B.
Mat4 mat4_mul(const Mat4& a, const Mat4& b);
Mat4 rotation_y(float angle);
Mat4 rotation_x(float angle);
Mat4 translation(float x, float y, float z);
// The perspective of the stage: a vertical field of view of 38 degrees, near plane 0.1, far
// plane 100; the aspect is width / height (a height below 1 counts as 1), at least 0.1.
Mat4 scene_projection(float width, float height);

struct SceneMatrices {
  Mat4 model;
  Mat4 mvp;
};
// The cartridge turned by yaw (about the vertical axis) after pitch (about the horizontal
// axis), 3.4 units in front of the camera, seen through a viewport of width x height pixels.
SceneMatrices scene_matrices(float yaw, float pitch, float width, float height);

// The fixed light: a direction towards the upper right front.
inline constexpr Vec3f SCENE_LIGHT{0.35f, 0.55f, 0.85f};
// The body colour of the cartridge.
inline constexpr Vec3f SCENE_BODY{0.82f, 0.82f, 0.85f};
// How bright a face with this (turned) normal is lit: 0.38 ambient plus up to 0.72 of the
// light falling on it, so at most 1.1.
float face_light(Vec3f normal);

// A rectangle of the framebuffer in pixels, its origin at the bottom left.
struct GlRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const GlRect&) const = default;
};
// A rectangle of the toolkit's coordinates (`min_x`..`max_y`, origin at the top left of the
// display) in framebuffer pixels, for a display at `display_x`, `display_y` of height
// `display_h` drawn at `scale_x` x `scale_y` pixels per unit.
GlRect framebuffer_rect(float min_x, float min_y, float max_x, float max_y, float display_x,
                        float display_y, float display_h, float scale_x, float scale_y);

// The view's turn in radians and its limits.
inline constexpr float SCENE_PITCH_LIMIT = 1.2f;
inline constexpr float SCENE_TURN_SPEED = 0.45f;  // radians per second while not dragged

struct SceneTurn {
  float yaw = 0.5f;
  float pitch = -0.15f;
};
// A frame of the cartridge: dragged by (dx, dy) pixels it follows the pointer (the pitch within
// ±1.2); otherwise it turns on by itself at SCENE_TURN_SPEED for `step` seconds. A yaw past a
// full turn is brought back by one turn; a negative yaw is left as it is.
void turn_scene(SceneTurn& turn, bool dragged, float dx, float dy, float step);

// The shown index after this frame's arrow keys: Right steps to the next ROM while there is
// one, then Left to the previous while there is one.
size_t scene_key_step(size_t focus, size_t n, bool right, bool left);

}  // namespace orvel
