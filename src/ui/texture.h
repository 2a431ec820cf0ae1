// Textures of decoded images for the toolkit. A `Texture` is a shared handle: the texture is
// released when the last handle goes. Its GPU object is deleted only after the frame in which
// it was released has been rendered, since that frame's draw lists may still use it.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace orvel {

// Where textures are created and deleted: the OpenGL context of the window, or a stand-in in
// tests (which records what it was given).
struct TextureBackend {
  // Creates a texture from `width` x `height` RGBA pixels (straight alpha, top row first) with
  // linear filtering, clamped edges and no mipmaps; returns its name, 0 on failure.
  uint32_t (*upload)(const uint8_t* rgba, uint32_t width, uint32_t height) = nullptr;
  void (*destroy)(uint32_t name) = nullptr;
};

void set_texture_backend(TextureBackend backend);
// The OpenGL implementation (needs a current context when used).
TextureBackend gl_texture_backend();

class TextureData {
 public:
  TextureData(std::string name, uint32_t gpu_name, uint32_t width, uint32_t height)
      : name_(std::move(name)), gpu_name_(gpu_name), width_(width), height_(height) {}
  ~TextureData();
  TextureData(const TextureData&) = delete;
  TextureData& operator=(const TextureData&) = delete;

  const std::string& name() const { return name_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t gpu_name() const { return gpu_name_; }
  ImTextureID id() const {
    return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(gpu_name_));
  }
  ImVec2 size() const { return ImVec2(static_cast<float>(width_), static_cast<float>(height_)); }

 private:
  std::string name_;
  uint32_t gpu_name_;
  uint32_t width_, height_;
};

using Texture = std::shared_ptr<const TextureData>;

// Uploads the pixels under `name`; nothing when there is no backend or the upload failed.
Texture make_texture(std::string name, std::span<const uint8_t> rgba, uint32_t width,
                     uint32_t height);

// Deletes the GPU objects of every texture released so far. The window shell calls this after
// each rendered frame and at shutdown.
void delete_released_textures();
// The number of released textures waiting for deletion.
size_t released_texture_count();

}  // namespace orvel
