/*
 * Checks the arithmetic behind the 3D view with plain numbers, without drawing a frame: box mesh,
 * matrices, light, viewport rectangle, turning and key steps. The matrix tests send points through
 * apply and compare them by expect_vec, so layout and multiplication order are tested by their
 * effect on a point. The clamping and wrapping rules are tested from tables whose rows hold the
 * input beside the expected result.
 */
#include "app/views/scene_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace orvel {
namespace {

// Column-major: row r of column k sits at m[k * 4 + r], so a translation occupies m[12] to m[14].
// A fourth component of 1 makes v a point that translations move, 0 a direction they leave alone.
std::array<float, 4> apply(const Mat4& m, std::array<float, 4> v) {
  std::array<float, 4> out{};
  for (size_t r = 0; r < 4; ++r)
    for (size_t k = 0; k < 4; ++k) out[r] += m[k * 4 + r] * v[k];
  return out;
}

void expect_vec(std::array<float, 4> got, std::array<float, 4> want) {
  // An absolute tolerance, because a quarter turn in float leaves a cosine of about 4e-8 instead
  // of 0.
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << "component " << i;
}

TEST(SceneMesh, SixFacesOfTheBox) {
  const SceneMesh m = cartridge_mesh();
  // Four corners for each of six faces: corners are not shared between faces, as each face needs
  // its own normal. Two triangles per face give the 36 indices.
  ASSERT_EQ(m.vertices.size(), 24u);
  ASSERT_EQ(m.indices.size(), 36u);
  const float normals[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  const float extent[3] = {0.72f, 0.8f, 0.16f};
  for (uint32_t f = 0; f < 6; ++f) {
    // Face f owns vertices 4f to 4f + 3 and indices 6f to 6f + 5. Face 2 starts at 8, so its
    // triangles are 8, 9, 10 and 8, 10, 11.
    const uint32_t b = 4 * f;
    const uint32_t want[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(m.indices[6 * f + k], want[k]) << "face " << f;
    for (uint32_t v = b; v < b + 4; ++v) {
      const SceneVertex& x = m.vertices[v];
      // The size check above ignores signs, so a corner on the opposite side would pass it. The
      // dot product of normal and position catches that: on the +x face a corner at x = -0.72
      // gives -0.72 instead of 0.72.
      float along = 0, size = 0;
      for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(x.normal[a], normals[f][a]) << "face " << f;
        EXPECT_FLOAT_EQ(std::fabs(x.pos[a]), extent[a]) << "face " << f;
        along += x.normal[a] * x.pos[a];
        size += std::fabs(x.normal[a]) * extent[a];
      }
      EXPECT_FLOAT_EQ(along, size) << "face " << f << " corner off its side";
      // Texture coordinates vary on the front face alone; the other five hold (0, 0) at each
      // corner.
      if (f > 0) {
        EXPECT_EQ(x.uv[0], 0.0f);
        EXPECT_EQ(x.uv[1], 0.0f);
      }
    }
  }
  // The front: (0, 0) at its top-left corner, (1, 1) at its bottom-right.
  EXPECT_EQ(m.vertices[0].pos[0], -0.72f);
  EXPECT_EQ(m.vertices[0].pos[1], 0.8f);
  EXPECT_EQ(m.vertices[0].uv[0], 0.0f);
  EXPECT_EQ(m.vertices[0].uv[1], 0.0f);
  EXPECT_EQ(m.vertices[2].pos[0], 0.72f);
  EXPECT_EQ(m.vertices[2].pos[1], -0.8f);
  EXPECT_EQ(m.vertices[2].uv[0], 1.0f);
  EXPECT_EQ(m.vertices[2].uv[1], 1.0f);
}

TEST(SceneMatrices, ProductsColumnMajor) {
  constexpr float QUARTER = std::numbers::pi_v<float> / 2;
  // Turned first, then moved: x goes to -z, then by (1, 2, 3).
  expect_vec(apply(mat4_mul(translation(1, 2, 3), rotation_y(QUARTER)), {1, 0, 0, 1}),
             {1, 2, 2, 1});
  // The other way round the move is turned as well.
  expect_vec(apply(mat4_mul(rotation_y(QUARTER), translation(1, 2, 3)), {1, 0, 0, 1}),
             {3, 2, -2, 1});
  expect_vec(apply(rotation_x(QUARTER), {0, 1, 0, 0}), {0, 0, 1, 0});

  // The centre of the front face at rest lies on the axis, 3.24 in front of the camera.
  const SceneMatrices rest = scene_matrices(0, 0, 400, 200);
  const std::array<float, 4> clip = apply(rest.mvp, {0, 0, 0.16f, 1});
  EXPECT_NEAR(clip[0], 0, 1e-6);
  EXPECT_NEAR(clip[1], 0, 1e-6);
  // The fourth clip component is the distance in front of the camera, since p[11] is -1. With the
  // front at z = 0.16, the camera is 3.24 + 0.16 = 3.4 from the centre of the box.
  EXPECT_NEAR(clip[3], 3.24f, 1e-5);
  // The top edge at 0.8 lands at 2.904211 * 0.8 / 3.24 of the half height.
  const std::array<float, 4> top = apply(rest.mvp, {0, 0.8f, 0.16f, 1});
  // Dividing by the fourth component gives the position on screen, here about 0.717.
  EXPECT_NEAR(top[1] / top[3], 2.904211f * 0.8f / 3.24f, 1e-5);
  // Half a turn shows the back: its normal faces the camera.
  const SceneMatrices back = scene_matrices(std::numbers::pi_v<float>, 0, 400, 200);
  expect_vec(apply(back.model, {0, 0, -1, 0}), {0, 0, 1, 0});
}

// The height counts as at least 1, so 300 x 0 gives an aspect of 300 and no division by zero. The
// aspect itself is held at 0.1 or more: 5 x 100 would be 0.05. Width affects p[0] alone.
TEST(SceneMatrices, ProjectionAspect) {
  constexpr float F = 2.904211f;
  struct Case {
    float width, height, aspect;
  } cases[] = {{400, 200, 2}, {300, 0, 300}, {100, 0.5f, 100}, {1, 100, 0.1f}, {5, 100, 0.1f}};
  for (const Case& c : cases) {
    const Mat4 p = scene_projection(c.width, c.height);
    EXPECT_FLOAT_EQ(p[0], F / c.aspect) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(p[5], F);
    EXPECT_FLOAT_EQ(p[10], -1.002002f);
    EXPECT_FLOAT_EQ(p[11], -1);
    EXPECT_FLOAT_EQ(p[14], -0.2002002f);
    EXPECT_FLOAT_EQ(p[15], 0);
  }
}

TEST(SceneLight, AmbientPlusDiffuse) {
  EXPECT_NEAR(face_light(SCENE_LIGHT), 1.1f, 1e-6);  // brightest: colours may saturate
  // Diffuse light is 0.72 times the cosine between normal and light, added to 0.38 ambient. Here
  // the cosine is 0.85 / 1.0712 = 0.7935, for about 0.951 in total. Faces turned away get a cosine
  // of 0, not a negative one, and keep the ambient part.
  EXPECT_NEAR(face_light({0, 0, 1}), 0.38f + 0.72f * 0.85f / std::sqrt(1.1475f), 1e-6);
  EXPECT_FLOAT_EQ(face_light({0, 0, -1}), 0.38f);
  EXPECT_FLOAT_EQ(face_light({-1, 0, 0}), 0.38f);
}

// The toolkit counts y downwards and GL upwards, so the rectangle's lower edge at 250 becomes 500
// - 250 = 250 from the bottom. The display origin is subtracted before the scale is applied, and
// an empty stage keeps a height of 0.
TEST(SceneViewport, ToolkitRectangleInFramebufferPixels) {
  // A display 500 units high; the stage 200 x 200 at (100, 50).
  EXPECT_EQ(framebuffer_rect(100, 50, 300, 250, 0, 0, 500, 1, 1), (GlRect{100, 250, 200, 200}));
  EXPECT_EQ(framebuffer_rect(100, 50, 300, 250, 0, 0, 500, 2, 2), (GlRect{200, 500, 400, 400}));
  EXPECT_EQ(framebuffer_rect(110, 60, 310, 260, 10, 10, 500, 1, 1), (GlRect{100, 250, 200, 200}));
  EXPECT_EQ(framebuffer_rect(100, 50, 300, 50, 0, 0, 500, 1, 1), (GlRect{100, 450, 200, 0}));
}

// A drag adds 0.01 rad per point and holds the pitch within 1.2 either way; without one the yaw
// grows by 0.45 * step and dx and dy are ignored. A yaw above a full turn loses one turn: 6.28 +
// 0.0225 = 6.3025 becomes about 0.0193. Exactly one full turn stays.
TEST(SceneTurn, DragAutoTurnAndWrap) {
  struct Case {
    SceneTurn before;
    bool dragged;
    float dx, dy, step;
    SceneTurn after;
  } cases[] = {
      {{0.5f, -0.15f}, true, 10, 5, 0.016f, {0.6f, -0.1f}},  // no turn of its own meanwhile
      {{0.5f, 0}, true, 0, -1000, 0.016f, {0.5f, -1.2f}},    // dragged up a long way
      {{0.5f, 0}, true, 0, 1000, 0.016f, {0.5f, 1.2f}},
      {{0.5f, 0.3f}, false, 50, 50, 0.05f, {0.5225f, 0.3f}},  // 0.45 rad/s
      {{6.28f, 0}, false, 0, 0, 0.05f, {6.3025f - 6.2831855f, 0}},
      {{-10, 0}, true, -100, 0, 0.016f, {-11, 0}},  // negative yaw is not wrapped
      {{6.2831855f, 0}, true, 0, 0, 0.016f, {6.2831855f, 0}},
  };
  for (const Case& c : cases) {
    SceneTurn t = c.before;
    turn_scene(t, c.dragged, c.dx, c.dy, c.step);
    EXPECT_NEAR(t.yaw, c.after.yaw, 1e-5) << c.before.yaw << " " << c.dx;
    EXPECT_NEAR(t.pitch, c.after.pitch, 1e-6) << c.before.pitch << " " << c.dy;
  }
}

// Right is applied before left, each held within the list. At 4 of 5 with both pressed, right
// stays at 4 and left goes to 3; the reverse order would end at 4.
TEST(SceneTurn, ArrowKeysStepWithinTheList) {
  struct Case {
    size_t focus, n;
    bool right, left;
    size_t after;
  } cases[] = {
      {2, 5, true, false, 3}, {2, 5, false, true, 1}, {2, 5, true, true, 2}, {4, 5, true, false, 4},
      {4, 5, true, true, 3},  {0, 5, false, true, 0}, {0, 1, true, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scene_key_step(c.focus, c.n, c.right, c.left), c.after)
        << c.focus << " of " << c.n << " " << c.right << c.left;
}

}  // namespace
}  // namespace orvel
