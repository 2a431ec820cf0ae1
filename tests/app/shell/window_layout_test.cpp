// The whole window drawn at its smallest and default sizes: nothing of the detail panel passes
// its right edge, a new selection opens the panel at its top, and the floating windows keep
// fitting their content.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <string_view>

#include "app/shell/frame.h"
#include "core/text.h"
#include "ui/harness.h"

namespace orvel {
namespace {

const ImVec2 MIN_WINDOW(860, 560);

// Switches the global language for one scope. The initializer of saved runs before the constructor
// body, so it still catches the old value. Declared ahead of the harness and the App, the guard is
// destroyed after them.
struct LangGuard {
  bool saved = lang_english;
  explicit LangGuard(bool english) { lang_english = english; }
  ~LangGuard() { lang_english = saved; }
};

// A ROM whose every text is longer than a narrow panel.
Rom long_rom(uint64_t id) {
  Rom r;
  r.id = id;
  r.system = System::Snes;
  r.name = "Super Metroid – Redesign Complete Edition with Every Optional Patch (Japan, USA)";
  r.group = "Metroid Series – Collected Redesigns, Randomizers and Translations for Every Region";
  r.tags = {"metroidvania", "randomizer-community-edition-with-a-tag-longer-than-the-panel"};
  r.internal_title = "SUPER METROID        ";
  r.region = "USA, Japan";
  r.map_mode = "LoROM (Mode 20, SlowROM, Prüfsumme korrekt, Kopierheader 512 Byte)";
  // 3145728 bytes of data (3 MiB) plus the 512 of the copier header flagged below.
  r.size = 3146240;
  r.crc32 = "D63ED5F8";
  r.has_copier_header = true;
  r.checksum_ok = true;
  HackSet set;
  // Offsets of 100 and 200 keep the ids of ROM, set and hack apart: ROM 2 gets set 102 and hack
  // 202.
  set.id = id + 100;
  set.name = "Abenteuer";
  Hack h;
  h.id = id + 200;
  h.name = "Redesign";
  h.format = "IPS";
  set.hacks.push_back(h);
  r.hack_sets.push_back(set);
  r.active_set = set.id;
  return r;
}

// Searches for a part of the name, because ImGui builds a child window's name from its parent's
// and adds a hash after the label. Null until the panel has been drawn once.
ImGuiWindow* detail_window() {
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (std::string_view(w->Name).find("##detail") != std::string_view::npos) return w;
  return nullptr;
}

TEST(MinimumWindow, NothingOfTheDetailPanelPassesItsRightEdge) {
  for (bool english : {false, true}) {
    LangGuard lang(english);
    test::UiHarness ui(MIN_WINDOW);
    App app;
    app.db.roms.push_back(long_rom(1));
    app.selected = 1;
    app.status = std::string(300, 'x');
    Frame frame;
    auto draw = [&] { frame_update(app, frame); };
    // ImGui lays out scroll bars and automatic sizes from what the previous frame measured, so
    // positions need a few frames to settle.
    for (int i = 0; i < 3; ++i) ui.frame(draw);
    ImGuiWindow* detail = detail_window();
    ASSERT_NE(detail, nullptr);
    // WorkRect ends before the padding and the vertical scroll bar, which makes it a stricter
    // limit than the window's outer edge.
    const float left = detail->Pos.x, top = detail->Pos.y, right = detail->WorkRect.Max.x;
    size_t checked = 0;
    for (const RecordedItem& item : ui.items()) {
      // Tooltips float over the panel, and items starting left of it or above it belong to other
      // areas of the window.
      if (item.label.starts_with("tooltip: ") || item.min.x < left || item.min.y < top) continue;
      ++checked;
      EXPECT_LE(item.max.x, right + 0.5f) << "\"" << item.label << "\" english=" << english;
    }
    // Without a lower bound the loop would also pass if the filter left nothing to check.
    EXPECT_GT(checked, 30u);
    // The name gives way to its rename button, and the long status ends in "…" in the window.
    const std::string rename = english ? "Rename" : "Umbenennen";
    EXPECT_NE(ui.find(rename), nullptr);
    for (const RecordedItem& item : ui.items())
      if (item.label.find("xxxx") != std::string::npos) {
        EXPECT_TRUE(item.label.ends_with("…"));
        EXPECT_LE(item.max.x, MIN_WINDOW.x);
      }
  }
}

// The scroll position belongs to the ImGui window and not to the ROM, so it would carry over to
// the next selection unless the panel resets it.
TEST(DetailPanel, ANewSelectionOpensAtTheTop) {
  test::UiHarness ui(MIN_WINDOW);
  App app;
  app.db.roms.push_back(long_rom(1));
  app.db.roms.push_back(long_rom(2));
  app.selected = 1;
  Frame frame;
  auto draw = [&] { frame_update(app, frame); };
  ui.frame(draw);
  ui.frame(draw);
  // The request takes effect when the window next begins and is limited to the scrollable height,
  // so the content must reach at least 400 pixels beyond the view.
  ImGui::SetScrollY(detail_window(), 400);
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_FLOAT_EQ(detail_window()->Scroll.y, 400);  // the same ROM keeps its place
  app.selected = 2;
  ui.frame(draw);
  EXPECT_FLOAT_EQ(detail_window()->Scroll.y, 0);
  ImGui::SetScrollY(detail_window(), 300);
  ui.frame(draw);
  // ROM 1 was left at 400 and ROM 2 stands at 300; neither offset may come back.
  app.selected = 1;
  ui.frame(draw);
  EXPECT_FLOAT_EQ(detail_window()->Scroll.y, 0);
}

// ImGui keeps windows that are no longer drawn, so Active is checked too. Matching only the end
// leaves the title before ### free to change with the language.
ImGuiWindow* window_named(std::string_view id) {
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (std::string_view(w->Name).ends_with(id) && w->Active) return w;
  return nullptr;
}

// `n` emulators of the first system, each with a line of notes.
void add_emulators(App& app, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    Emulator e;
    e.id = 10 + i;
    e.name = fmt("emulator {}", i);
    e.path = "/nowhere/emu";
    e.notes = "Fullscreen, with the shader preset the community recommends";
    app.db.emulators.push_back(e);
  }
}

// Whether the window shows all of its content without a scroll bar.
bool fits(const ImGuiWindow* w) { return !w->ScrollbarY && w->ContentSize.y > 0; }

TEST(FloatingWindows, KeepFittingTheirContentUntilResizedByHand) {
  struct Case {
    const char* id;
    std::function<void(App&)> open, grow;
  };
  const Case cases[] = {
      {"###dat", [](App& app) { app.show_dat = true; },
       [](App& app) {
         // Collections loaded while the window is open: statistics and list appear.
         for (int i = 0; i < 4; ++i) {
           app.dat_collections.push_back(DatCollection{.file = fmt("collection-{}.dat", i),
                                                       .name = fmt("Nintendo - Collection {}", i),
                                                       .count = 10});
           app.dat_index.insert(static_cast<uint32_t>(i + 1), "Game");
         }
       }},
      {"###emulators", [](App& app) { app.show_emulators = true; },
       [](App& app) { add_emulators(app, 2); }},  // still room for them
  };
  for (const Case& c : cases) {
    test::UiHarness ui(ImVec2(1160, 760));
    App app;
    for (uint64_t id = 1; id <= 3; ++id) app.db.roms.push_back(long_rom(id));
    c.open(app);
    Frame frame;
    auto draw = [&] { frame_update(app, frame); };
    for (int i = 0; i < 3; ++i) ui.frame(draw);
    ImGuiWindow* w = window_named(c.id);
    ASSERT_NE(w, nullptr) << c.id;
    const float opened = w->Size.y;
    EXPECT_TRUE(fits(w)) << c.id;
    c.grow(app);
    for (int i = 0; i < 3; ++i) ui.frame(draw);
    EXPECT_GT(w->Size.y, opened) << c.id;
    EXPECT_TRUE(fits(w)) << c.id;
    EXPECT_LE(w->Pos.y + w->Size.y, 760.0f) << c.id;

    // A height set by hand stays.
    ImGui::SetWindowSize(w, ImVec2(w->Size.x, 250));
    for (int i = 0; i < 3; ++i) ui.frame(draw);
    EXPECT_FLOAT_EQ(w->Size.y, 250) << c.id;
  }
}

// The status line tells failures and the top bar holds the menus: a floating window covers
// neither, however tall its content grows or wherever it is dragged.
TEST(FloatingWindows, KeepBetweenTheTopBarAndTheStatusBar) {
  const char* ids[] = {"###emulators", "###covers"};
  for (const char* id : ids) {
    test::UiHarness ui(MIN_WINDOW);
    App app;
    app.show_emulators = std::string_view(id) == "###emulators";
    if (!app.show_emulators) {
      app.db.roms.push_back(long_rom(1));
      app.cover_browser = CoverBrowser{.rom_id = 1};
    }
    add_emulators(app, 12);  // more than the smallest window has room for
    Frame frame;
    auto draw = [&] { frame_update(app, frame); };
    for (int i = 0; i < 4; ++i) ui.frame(draw);
    if (app.cover_browser) {  // the name list arrives once the picker is open
      app.cover_names.emplace();
      for (int i = 0; i < 40; ++i) app.cover_names->push_back(fmt("Cover name {}", i));
      ++app.cover_names_version;
      for (int i = 0; i < 4; ++i) ui.frame(draw);
    }
    ImGuiWindow* w = window_named(id);
    ImGuiWindow* top = ImGui::FindWindowByName("##top");
    ImGuiWindow* status = ImGui::FindWindowByName("##status");
    ASSERT_TRUE(w && top && status) << id;
    const float area_top = top->Pos.y + top->Size.y, area_bottom = status->Pos.y;
    auto inside = [&] {
      return w->Pos.y >= area_top - 0.5f && w->Pos.y + w->Size.y <= area_bottom + 0.5f;
    };
    EXPECT_TRUE(inside()) << id << " " << w->Pos.y << "+" << w->Size.y;

    // Dragged down over the status bar, then up over the top bar: it comes back to the edge.
    for (float y : {area_bottom - 20, 0.0f}) {
      ImGui::SetWindowPos(w, ImVec2(w->Pos.x, y));
      for (int i = 0; i < 2; ++i) ui.frame(draw);
      EXPECT_TRUE(inside()) << id << " dragged to " << y << ": " << w->Pos.y << "+" << w->Size.y;
    }
  }
}

}  // namespace
}  // namespace orvel
