/*
 * Supplies the numbers behind the 3D view: geometry, matrices, lighting, pixel rectangles and
 * input steps. The functions keep no state; results depend on the arguments and constants alone.
 * Matrices act on column vectors, so in a product the right-hand factor applies first, and
 * scene_matrices builds on that to rotate, move and project the box. turn_scene supplies the
 * angles it takes.
 */
#include "app/views/scene_math.h"

#include <algorithm>
#include <cmath>

namespace orvel {
namespace {

constexpr Mat4 IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

void push_quad(SceneMesh& mesh, const std::array<Vec3f, 4>& corners, Vec3f normal,
               const std::array<std::array<float, 2>, 4>& uv) {
  // Taken before the vertices are added: for the second face b is 4, giving indices 4, 5, 6 and 4,
  // 6, 7.
  const uint32_t b = static_cast<uint32_t>(mesh.vertices.size());
  for (size_t k = 0; k < 4; ++k)
    mesh.vertices.push_back(SceneVertex{{corners[k].x, corners[k].y, corners[k].z},
                                        {normal.x, normal.y, normal.z},
                                        {uv[k][0], uv[k][1]}});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(b + i);
}

SceneMesh cartridge_mesh() {
  // Half extents. Faces do not share vertices, since each corner needs a separate normal per face:
  // 24 vertices and 36 indices in all.
  constexpr float X = 0.72f, Y = 0.8f, Z = 0.16f;
  using UV = std::array<std::array<float, 2>, 4>;
  constexpr UV NONE = {};
  SceneMesh m;
  // Corners run clockwise seen from outside, on this and the other faces. GL's default front is
  // counter-clockwise, so culling back faces under that default would remove the visible sides.
  push_quad(m, {Vec3f{-X, Y, Z}, Vec3f{X, Y, Z}, Vec3f{X, -Y, Z}, Vec3f{-X, -Y, Z}}, {0, 0, 1},
            UV{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
  push_quad(m, {Vec3f{X, Y, -Z}, Vec3f{-X, Y, -Z}, Vec3f{-X, -Y, -Z}, Vec3f{X, -Y, -Z}}, {0, 0, -1},
            NONE);
  push_quad(m, {Vec3f{X, Y, Z}, Vec3f{X, Y, -Z}, Vec3f{X, -Y, -Z}, Vec3f{X, -Y, Z}}, {1, 0, 0},
            NONE);
  push_quad(m, {Vec3f{-X, Y, -Z}, Vec3f{-X, Y, Z}, Vec3f{-X, -Y, Z}, Vec3f{-X, -Y, -Z}}, {-1, 0, 0},
            NONE);
  push_quad(m, {Vec3f{-X, Y, -Z}, Vec3f{X, Y, -Z}, Vec3f{X, Y, Z}, Vec3f{-X, Y, Z}}, {0, 1, 0},
            NONE);
  push_quad(m, {Vec3f{-X, -Y, Z}, Vec3f{X, -Y, Z}, Vec3f{X, -Y, -Z}, Vec3f{-X, -Y, -Z}}, {0, -1, 0},
            NONE);
  return m;
}

Mat4 mat4_mul(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (size_t j = 0; j < 4; ++j)
    for (size_t k = 0; k < 4; ++k)
      for (size_t r = 0; r < 4; ++r) out[j * 4 + r] += a[k * 4 + r] * b[j * 4 + k];
  return out;
}

// A positive angle turns the front towards +x: at a quarter turn the normal (0, 0, 1) becomes (1,
// 0, 0), so dragging right swings the front right.
Mat4 rotation_y(float a) {
  const float c = std::cos(a), s = std::sin(a);
  Mat4 m = IDENTITY;
  m[0] = c;   // row 0, column 0
  m[8] = s;   // row 0, column 2
  m[2] = -s;  // row 2, column 0
  m[10] = c;
  return m;
}

// A positive angle tips the front downwards: (0, 0, 1) becomes (0, -s, c).
Mat4 rotation_x(float a) {
  const float c = std::cos(a), s = std::sin(a);
  Mat4 m = IDENTITY;
  m[5] = c;   // row 1, column 1
  m[9] = -s;  // row 1, column 2
  m[6] = s;   // row 2, column 1
  m[10] = c;
  return m;
}

Mat4 translation(float x, float y, float z) {
  Mat4 m = IDENTITY;
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}

Mat4 scene_projection(float width, float height) {
  const float aspect = std::max(width / std::max(height, 1.0f), 0.1f);
  constexpr float F = 2.904211f;  // 1 / tan(19 degrees)
  Mat4 m{};
  m[0] = F / aspect;
  m[5] = F;
  // From near 0.1 and far 100: -100.1 / 99.9 here and -20 / 99.9 in m[14]. The -1 in m[11] makes w
  // the distance in front of the camera, 3.4 for the box centre.
  m[10] = -1.002002f;
  m[11] = -1.0f;
  m[14] = -0.2002002f;
  return m;
}

SceneMatrices scene_matrices(float yaw, float pitch, float width, float height) {
  SceneMatrices out;
  out.model = mat4_mul(rotation_y(yaw), rotation_x(pitch));
  out.mvp =
      mat4_mul(scene_projection(width, height), mat4_mul(translation(0, 0, -3.4f), out.model));
  return out;
}

float face_light(Vec3f n) {
  const float nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  const Vec3f l = SCENE_LIGHT;
  const float ll = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
  // Returns the ambient part alone, avoiding a division by zero. The formula and its constants
  // mirror the fragment shader and must change together; an unturned front face gets about 0.95.
  if (nl == 0.0f) return 0.38f;
  const float diff = std::max((n.x * l.x + n.y * l.y + n.z * l.z) / (nl * ll), 0.0f);
  return 0.38f + 0.72f * diff;
}

GlRect framebuffer_rect(float min_x, float min_y, float max_x, float max_y, float display_x,
                        float display_y, float display_h, float scale_x, float scale_y) {
  const float left = std::floor((min_x - display_x) * scale_x);
  const float right = std::floor((max_x - display_x) * scale_x);
  const float top = std::floor((min_y - display_y) * scale_y);
  const float bottom = std::floor((max_y - display_y) * scale_y);
  const float fb_h = std::floor(display_h * scale_y);
  GlRect r;
  r.x = static_cast<int>(left);
  // Flips the origin from top to bottom. With height 600 and scale 2, y from 100 to 300 gives
  // bottom 600 of 1200, so y is 600 and the height 400.
  r.y = static_cast<int>(fb_h - bottom);
  r.width = static_cast<int>(std::max(0.0f, right - left));
  r.height = static_cast<int>(std::max(0.0f, bottom - top));
  return r;
}

void turn_scene(SceneTurn& t, bool dragged, float dx, float dy, float step) {
  if (dragged) {
    t.yaw += 0.01f * dx;
    t.pitch = std::clamp(t.pitch + 0.01f * dy, -SCENE_PITCH_LIMIT, SCENE_PITCH_LIMIT);
  } else {
    t.yaw += SCENE_TURN_SPEED * step;
  }
  constexpr float TURN = 6.2831855f;
  if (t.yaw > TURN) t.yaw -= TURN;
}

size_t scene_key_step(size_t focus, size_t n, bool right, bool left) {
  // Written as focus + 1 < n so that n = 0 cannot wrap. With both keys down, index 2 of 5 goes to
  // 3 and back, while the last index moves to 3.
  if (right && focus + 1 < n) ++focus;
  if (left && focus > 0) --focus;
  return focus;
}

}  // namespace orvel
