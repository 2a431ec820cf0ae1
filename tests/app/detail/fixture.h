// A detail panel in headless frames: a library in memory, the panel drawn from a fresh copy of
// the selected ROM each frame (as the central view does), and the frame's actions collected.
#pragma once

#include <imgui.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/actions.h"
#include "app/app.h"
#include "app/detail/panel.h"
#include "core/text.h"
#include "ui/harness.h"

namespace orvel::test {

struct LangGuard {
  bool saved = lang_english;
  explicit LangGuard(bool english) { lang_english = english; }
  ~LangGuard() { lang_english = saved; }
};

inline Hack make_hack(uint64_t id, std::string name, bool enabled = true, bool hidden = false,
                      uint8_t level = 0) {
  Hack h;
  h.id = id;
  h.name = std::move(name);
  h.format = "BPS";
  h.enabled = enabled;
  h.hidden = hidden;
  h.level = level;
  return h;
}

// Enter and Escape are keys 13 and 27 of the harness's key map.
inline constexpr int ENTER_KEY = 13;
inline constexpr int ESCAPE_KEY = 27;

struct PanelHarness {
  UiHarness ui{ImVec2(1160, 3200)};  // tall enough that nothing of the panel is clipped
  App app;
  ActionList actions;
  uint64_t rom_id = 0;
  std::function<void()> draw = [this] {
    ui.window([this] {
      if (const Rom* rom = find_rom(app.db, rom_id)) {
        const Rom copy = *rom;
        detail_panel(app, copy, actions);
      }
    });
  };

  PanelHarness() {
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = ENTER_KEY;
    ImGui::GetIO().KeyMap[ImGuiKey_Escape] = ESCAPE_KEY;
  }

  Rom& add_rom(uint64_t id, std::string name) {
    Rom r;
    r.id = id;
    r.name = std::move(name);
    r.crc32 = "00000000";
    app.db.roms.push_back(std::move(r));
    if (rom_id == 0) rom_id = id;
    return app.db.roms.back();
  }
  Rom& rom() { return *find_rom(app.db, rom_id); }

  void frame() { ui.frame(draw); }
  // Clicks the widget, then draws one more frame, so that the items recorded show the click's
  // effect.
  bool click(std::string_view label) {
    if (!ui.click(label, draw)) return false;
    frame();
    return true;
  }
  // The n-th (0-based) widget recorded under `label` in the last frame.
  const RecordedItem* nth(std::string_view label, size_t n) const {
    for (const RecordedItem& i : ui.items())
      if (i.label == label && n-- == 0) return &i;
    return nullptr;
  }
  bool click_nth(std::string_view label, size_t n) {
    const RecordedItem* item = nth(label, n);
    if (!item) return false;
    ui.click_at(centre(*item), draw);
    frame();
    return true;
  }
  static ImVec2 centre(const RecordedItem& i) {
    return ImVec2((i.min.x + i.max.x) * 0.5f, (i.min.y + i.max.y) * 0.5f);
  }
  // Clicks into a field and types `text` there.
  void type_into(std::string_view field, std::string_view text) {
    ASSERT_TRUE(click(field)) << field;
    for (char c : text) ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(c));
    frame();
  }
  void press(int key) {
    ImGui::GetIO().KeysDown[key] = true;
    frame();
    ImGui::GetIO().KeysDown[key] = false;
    frame();
  }
  void press_enter() { press(ENTER_KEY); }
  // A click on empty space of the window (right of everything, below the panel's end).
  void click_away() { ui.click_at(ImVec2(1150, 3150), draw); }
};

}  // namespace orvel::test
