/*
 * Uploads pixels through a replaceable pair of functions and defers deleting finished textures:
 * the last handle's destructor only queues the GPU name, and delete_released_textures later passes
 * the queue to the backend. A mutex guards the queue, not the backend. Until set_texture_backend
 * has supplied an upload function, make_texture returns null.
 */
#include "ui/texture.h"

#include <GL/gl.h>
#include <GL/glext.h>  // beyond OpenGL 1.1 on Windows

#include <mutex>
#include <vector>

namespace orvel {
namespace {

TextureBackend g_backend;
std::mutex g_released_mutex;
std::vector<uint32_t> g_released;

uint32_t gl_upload(const uint8_t* rgba, uint32_t width, uint32_t height) {
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) return 0;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows are read tightly packed, width * 4 bytes each; a row length left set by other code would
  // skew the image.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // Puts back the binding found on entry, so an upload between other GL calls does not change
  // their texture.
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &name);
    return 0;
  }
  return name;
}

void gl_destroy(uint32_t name) {
  GLuint n = name;
  glDeleteTextures(1, &n);
}

}  // namespace

void set_texture_backend(TextureBackend backend) { g_backend = backend; }

TextureBackend gl_texture_backend() { return {gl_upload, gl_destroy}; }

TextureData::~TextureData() {
  if (gpu_name_ == 0) return;
  std::lock_guard lock(g_released_mutex);
  g_released.push_back(gpu_name_);
}

Texture make_texture(std::string name, std::span<const uint8_t> rgba, uint32_t width,
                     uint32_t height) {
  // The backend gets a bare pointer without a length, so the span must match exactly: 2 x 3 pixels
  // need 24 bytes.
  if (!g_backend.upload || width == 0 || height == 0 ||
      rgba.size() != static_cast<size_t>(width) * height * 4)
    return nullptr;
  uint32_t gpu = g_backend.upload(rgba.data(), width, height);
  if (gpu == 0) return nullptr;
  return std::make_shared<const TextureData>(std::move(name), gpu, width, height);
}

void delete_released_textures() {
  std::vector<uint32_t> names;
  {
    std::lock_guard lock(g_released_mutex);
    // Swapping empties the queue under the lock and keeps the backend calls outside it, so a
    // destructor on another thread does not wait for them.
    names.swap(g_released);
  }
  if (!g_backend.destroy) return;
  for (uint32_t n : names) g_backend.destroy(n);
}

size_t released_texture_count() {
  std::lock_guard lock(g_released_mutex);
  return g_released.size();
}

}  // namespace orvel
