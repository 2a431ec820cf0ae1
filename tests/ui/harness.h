// Headless toolkit frames for GUI tests: a context with the program's fonts baked into its
// atlas and no renderer, a stand-in texture backend, and clicks fed through the mouse state.
//
//   orvel::test::UiHarness ui;                       // one per test
//   orvel::ActionList actions;
//   auto draw = [&] { ui.window([&] { welcome_screen(0, actions); }); };
//   ui.frame(draw);                                  // lays out, records the widgets
//   ASSERT_TRUE(ui.click("ROM importieren …", draw));  // hover, press, release: three frames
//   EXPECT_EQ(actions, orvel::ActionList{orvel::Action::ImportRoms{}});
//
// Widgets drawn with the helpers of app/widgets.h are recorded by their label each frame
// (ui.items(), ui.find()); a click aims at the centre of the recorded rectangle. Each frame
// advances the clock by `delta_time` seconds. Texts come out in the language of
// orvel::lang_english and colours in the look of orvel::dark_theme when the frame is drawn.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/fonts.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/texture.h"
#include "ui/widgets.h"

namespace orvel::test {

// What the stand-in texture backend was asked to do.
struct FakeTextures {
  uint32_t next = 1;
  std::vector<uint32_t> uploaded;
  std::vector<uint32_t> destroyed;
  std::vector<std::pair<uint32_t, uint32_t>> sizes;  // width, height per upload
};

inline FakeTextures& fake_textures() {
  static FakeTextures t;
  return t;
}

inline TextureBackend fake_texture_backend() {
  return {[](const uint8_t*, uint32_t w, uint32_t h) -> uint32_t {
            FakeTextures& t = fake_textures();
            t.uploaded.push_back(t.next);
            t.sizes.emplace_back(w, h);
            return t.next++;
          },
          [](uint32_t name) { fake_textures().destroyed.push_back(name); }};
}

class UiHarness {
 public:
  explicit UiHarness(ImVec2 display = ImVec2(1160, 760), float delta_time = 1.0f / 60.0f)
      : delta_time(delta_time) {
    ctx_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = display;
    set_display_scale(1.0f, 1.0f);
    build_font_atlas(*io.Fonts, 1.0f);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
    io.FontDefault = text_style(TextStyle::Body);
    apply_theme();
    set_texture_backend(fake_texture_backend());
    delete_released_textures();  // what earlier tests let go of
    fake_textures() = FakeTextures{};
    set_item_recorder(&items_);
  }
  ~UiHarness() {
    set_item_recorder(nullptr);
    ImGui::DestroyContext(ctx_);
  }
  UiHarness(const UiHarness&) = delete;
  UiHarness& operator=(const UiHarness&) = delete;

  // Runs one frame with `draw` between the toolkit's NewFrame and Render.
  void frame(const std::function<void()>& draw) {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = delta_time;
    io.MousePos = mouse_;
    io.MouseDown[0] = mouse_down_;
    if (fonts_need_rebuild()) {
      build_font_atlas(*io.Fonts, 1.0f);
      unsigned char* pixels = nullptr;
      int w = 0, h = 0;
      io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
      io.FontDefault = text_style(TextStyle::Body);
    }
    items_.clear();
    ImGui::NewFrame();
    draw();
    ImGui::Render();
  }

  // Draws `body` in a window that fills the display, without decoration.
  void window(const std::function<void()>& body, const char* name = "##test") {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    body();
    ImGui::End();
  }

  // Widgets recorded in the last frame.
  const std::vector<RecordedItem>& items() const { return items_; }
  const RecordedItem* find(std::string_view label) const {
    for (const RecordedItem& i : items_)
      if (i.label == label) return &i;
    return nullptr;
  }

  void move_mouse(ImVec2 pos) { mouse_ = pos; }
  void set_mouse_down(bool down) { mouse_down_ = down; }

  // Clicks the widget recorded under `label` in the last frame: a frame with the pointer over
  // it, one with the button pressed, one with it released. False when no such widget was
  // recorded (nothing is drawn then).
  bool click(std::string_view label, const std::function<void()>& draw) {
    const RecordedItem* item = find(label);
    if (!item) return false;
    click_at(ImVec2((item->min.x + item->max.x) * 0.5f, (item->min.y + item->max.y) * 0.5f), draw);
    return true;
  }
  void click_at(ImVec2 pos, const std::function<void()>& draw) {
    move_mouse(pos);
    set_mouse_down(false);
    frame(draw);
    set_mouse_down(true);
    frame(draw);
    set_mouse_down(false);
    frame(draw);
  }

  float delta_time;

 private:
  ImGuiContext* ctx_ = nullptr;
  std::vector<RecordedItem> items_;
  ImVec2 mouse_ = ImVec2(-1000, -1000);
  bool mouse_down_ = false;
};

}  // namespace orvel::test
