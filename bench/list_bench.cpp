// Whole frames of the list view over a library of 20,000 ROMs of one system that looks used:
// tags on a third of them, some favourites, covers on a fifth (thumbnails), linked files, hacks.
// Plain, while searching, while typing, grouped with collapsed groups, and scrolled to the
// middle of the list.
//
//   cmake -S . -B build -DORVEL_BENCH=ON && cmake --build build --target list_bench
//   build/bench/list_bench
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "app/app.h"
#include "app/shell/frame.h"
#include "app/shell/frame_caches.h"
#include "core/fileio.h"
#include "core/image.h"
#include "core/text.h"
#include "core/unicode.h"
#include "library/paths.h"
#include "library/tags.h"
#include "ui/fonts.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/texture.h"

namespace orvel {
namespace {

// Runs ImGui without a window or a GPU: the display size, time step and mouse position are fixed,
// and textures go to a stub. The constructor makes the context and bakes the fonts, which must
// exist before the first NewFrame. After that, each call of frame() is one complete frame around
// the given draw function.
class Headless {
 public:
  Headless() {
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Stops ImGui from reading or writing its ini file, so window state from an earlier run cannot
    // change the measured layout.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1160, 760);
    set_display_scale(1.0f, 1.0f);
    // Upload ignores the pixels and hands out 1 for each texture, and release does nothing. Image
    // decoding can still show in the timings, but no transfer to a graphics card does.
    set_texture_backend(
        {[](const uint8_t*, uint32_t, uint32_t) -> uint32_t { return 1; }, [](uint32_t) {}});
    bake();
    apply_theme();
  }
  ~Headless() { ImGui::DestroyContext(ctx_); }

  template <class F>
  void frame(F&& draw) {
    ImGuiIO& io = ImGui::GetIO();
    // A fixed step keeps anything that depends on time independent of how long the last frame
    // really took.
    io.DeltaTime = 1.0f / 60.0f;
    io.MousePos = ImVec2(150, 500);  // over the list: rows glow and show the hand
    // Has to come before NewFrame, because ImGui locks the font atlas while a frame is being
    // built.
    if (fonts_need_rebuild()) bake();
    ImGui::NewFrame();
    draw();
    ImGui::Render();
    // Comes after Render, so a texture released while drawing stays valid until the frame that may
    // use it is finished.
    delete_released_textures();
  }

 private:
  // Builds the atlas and gives it the dummy texture id 1. The pixels are fetched but go nowhere,
  // as there is no renderer. The default font is looked up again on each bake instead of being
  // kept from the previous atlas.
  void bake() {
    ImGuiIO& io = ImGui::GetIO();
    build_font_atlas(*io.Fonts, 1.0f);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
    io.FontDefault = text_style(TextStyle::Body);
  }
  ImGuiContext* ctx_ = nullptr;
};

// A data folder with cover files, removed at the end.
struct Library {
  std::filesystem::path dir;
  App app;

  Library() {
    // The process id keeps two runs at the same time apart. The removal below clears what an
    // earlier process with the same id may have left.
    dir = std::filesystem::temp_directory_path() / fmt("orvel_list_bench_{}", getpid());
    std::filesystem::remove_all(dir);
    app.paths = make_data_paths(dir / "RomDatenbank");
    std::filesystem::create_directories(app.paths.covers_dir);
    std::filesystem::create_directories(app.paths.roms_dir);

    static const char* words[] = {
        "Super",   "Mario",   "Zelda",   "Legend", "of",      "the",    "World",   "Kart",
        "Star",    "Fox",     "Metroid", "Castle", "Quest",   "Dragon", "Fighter", "Street",
        "Final",   "Fantasy", "Donkey",  "Kong",   "Country", "Racing", "Soccer",  "Ninja",
        "Turtles", "Mega",    "Man",     "Bomber", "Puzzle",  "Tetris", "Pokémon", "Über"};
    static const char* regions[] = {"USA", "Europa", "Japan", "Deutschland", "Frankreich"};
    static const char* tags[] = {"RPG",    "Action", "Jump'n'Run", "Puzzle", "Sport",
                                 "Racing", "Kids",   "Coop",       "Hard",   "Classic",
                                 "Beat",   "Shmup",  "Strategy",   "Music",  "Translated",
                                 "Hack",   "Demo",   "Prototype",  "Beta",   "Favourite of Anna",
                                 "Done",   "Todo",   "Multi",      "Retro",  "Licensed"};
    Image img;
    img.width = 120;
    img.height = 160;
    img.pixels.assign(120 * 160 * 4, 0);
    // Fills the 76,800 bytes (120 x 160 pixels of 4 bytes) with a pattern that wraps at 256: byte
    // 36 is 252, byte 37 is 3. The image is encoded once, and every cover file gets the same PNG.
    for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> png = *encode_png(img);

    // The fixed seed gives the same library on every run. All fields draw from this one sequence,
    // so adding, removing or moving a draw changes everything generated after it and makes timings
    // hard to compare with older ones.
    std::mt19937 rng(7);
    for (size_t i = 0; i < 20000; ++i) {
      Rom r;
      r.id = i + 1;
      r.system = System::Snes;
      // Gives 2 to 5 words per name.
      const int count = 2 + static_cast<int>(rng() % 4);
      for (int k = 0; k < count; ++k) {
        if (k) r.name += ' ';
        r.name += words[rng() % std::size(words)];
      }
      r.region = regions[rng() % std::size(regions)];
      r.name += " (" + r.region + ")";
      r.internal_title = r.name.substr(0, std::min<size_t>(21, r.name.size()));
      r.crc32 = crc_hex(static_cast<uint32_t>(rng()));
      r.size = 1u << 20;
      // About a third of the ROMs get 1 to 3 tags. Each is drawn on its own, so one ROM can carry
      // the same tag twice.
      if (rng() % 3 == 0)
        for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k)
          r.tags.push_back(tags[rng() % std::size(tags)]);
      r.favorite = rng() % 20 == 0;
      if (rng() % 5 == 0) {
        // About 4,000 real files are written here, so thumbnails are loaded from disk.
        r.cover = fmt("{}.png", r.id);
        (void)write_file_replacing(app.paths.covers_dir / r.cover, png);
      }
      if (rng() % 10 == 0) {
        // Only the path is set. Neither the linked file nor the stored one in the other branch is
        // created.
        r.link = (dir / fmt("linked/{}.sfc", r.id)).string();
      } else {
        r.file = fmt("{}__rom.sfc", r.id);
      }
      r.hack_sets.resize(1);
      r.hack_sets[0].hacks.resize(rng() % 3);
      app.db.roms.push_back(std::move(r));
    }
    app.status = "Bereit.";
  }
  ~Library() {
    // Drops the old App's state while its folder still exists. Left to the member destructors,
    // that would happen only after the folder is removed.
    app = App();
    std::filesystem::remove_all(dir);
  }
};

// Finds the list by part of its name, because ImGui builds a child window's full name from its
// parent's name and an id. Returns null as long as no frame has created the window.
ImGuiWindow* list_window() {
  for (ImGuiWindow* w : GImGui->Windows)
    if (std::string_view(w->Name).find("##rom_list") != std::string_view::npos) return w;
  return nullptr;
}

// Shared body of the benchmarks: setup runs once, untimed, then three untimed frames warm the
// caches. Each measured iteration is step plus one whole frame, so the cost of step counts too. ui
// is declared before lib, so the ImGui context outlives the App.
template <class Setup, class Step>
void run(benchmark::State& state, Setup setup, Step step) {
  Headless ui;
  Library lib;
  App& app = lib.app;
  setup(app);
  Frame frame;
  // The first frames derive every sort key and load the thumbnails in view.
  for (int i = 0; i < 3; ++i) ui.frame([&] { frame_update(app, frame); });
  for (auto _ : state) {
    step(app);
    ui.frame([&] { frame_update(app, frame); });
  }
  // Read once after the last iteration, so it shows how many thumbnail textures are held at the
  // end, not how many were loaded per frame.
  state.counters["thumbnails"] = static_cast<double>(app.thumb_textures.size());
}

void BM_List(benchmark::State& state) {
  run(
      state, [](App&) {}, [](App&) {});
}
void BM_ListSearching(benchmark::State& state) {
  run(
      state, [](App& a) { a.search_query = "mario kart"; }, [](App&) {});
}
void BM_ListWhileTyping(benchmark::State& state) {
  bool flip = false;
  run(
      state, [](App&) {},
      [&](App& a) {
        // The first iteration sets "mario kart", the next "mario kar", and so on. The query thus
        // differs from the previous frame's each time, unlike in BM_ListSearching, where it stays
        // the same.
        a.search_query = flip ? "mario kar" : "mario kart";
        flip = !flip;
      });
}
void BM_ListTagFilter(benchmark::State& state) {
  run(
      state, [](App& a) { a.tag_filters = {"rpg"}; }, [](App&) {});
}
void BM_ListByGameHalfCollapsed(benchmark::State& state) {
  run(
      state,
      [](App& a) {
        a.list_sort = ListSort::Game;
        // Takes the key of every second ROM. ROMs that share a key insert it only once, and
        // toggling it affects their whole group, so the share of toggled groups need not be
        // exactly half.
        for (size_t i = 0; i < a.db.roms.size(); i += 2)
          a.toggled_groups.insert(ascii_lower(group_key(a.db.roms[i])));
      },
      [](App&) {});
}
void BM_ListByRegionScrolledToMiddle(benchmark::State& state) {
  run(
      state, [](App& a) { a.list_sort = ListSort::Region; },
      [](App&) {
        // ImGui applies the scroll target when the window next begins, so it is set before the
        // frame. ScrollMax comes from the previous frame; the warm-up frames have already filled
        // it in.
        if (ImGuiWindow* w = list_window()) ImGui::SetScrollY(w, w->ScrollMax.y * 0.5f);
      });
}
// Scrolling by a screenful each frame: new rows and their thumbnails come into view.
void BM_ListScrolling(benchmark::State& state) {
  float y = 0;
  run(
      state, [](App&) {},
      [&](App&) {
        if (ImGuiWindow* w = list_window()) {
          // Goes back to the top once past the end: with a ScrollMax of 2000 the positions are
          // 700, 1400, 0, 700. The first measured frame is therefore already scrolled.
          y += 700;
          if (y > w->ScrollMax.y) y = 0;
          ImGui::SetScrollY(w, y);
        }
      });
}

BENCHMARK(BM_List)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSearching)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListWhileTyping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListTagFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListByGameHalfCollapsed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListByRegionScrolledToMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListScrolling)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel
