// Frames of the main window without a renderer: a library of 20,000 ROMs of one system in the
// list view, with and without a search text, while typing, in the grouped orders; the same
// number of covered ROMs in the carousel (at rest, gliding, and a ten-second glide frame by
// frame against decoding inside the frame) and in the 3D view; and the start-up with the six
// DAT files of the test data up to the first frame.
//
//   cmake -S . -B build -DORVEL_BENCH=ON && cmake --build build --target frame_bench
//   build/bench/frame_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <imgui.h>
#include <stb/stb_image_write.h>

#include "app/app.h"
#include "app/shell/frame.h"
#include "app/shell/frame_caches.h"
#include "app/startup.h"
#include "app/views/carousel_covers.h"
#include "app/views/carousel_motion.h"
#include "core/fileio.h"
#include "core/text.h"
#include "inputs.h"
#include "library/paths.h"
#include "ui/fonts.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/texture.h"
#include "ui/widgets.h"

namespace orvel {
namespace {

// A toolkit context with the program's fonts baked and nothing to draw on.
class Headless {
 public:
  Headless() {
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1160, 760);
    set_display_scale(1.0f, 1.0f);
    set_texture_backend({[](const uint8_t*, uint32_t, uint32_t) -> uint32_t { return 1; },
                         [](uint32_t) {}});
    bake();
    apply_theme();
  }
  ~Headless() { ImGui::DestroyContext(ctx_); }

  template <class F>
  void frame(F&& draw) {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60.0f;
    if (fonts_need_rebuild()) bake();
    ImGui::NewFrame();
    draw();
    ImGui::Render();
  }

 private:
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

// ROM names made of title words, a region in brackets, header facts and a CRC each.
App big_library(size_t n, System system) {
  static const char* words[] = {
      "Super", "Mario",   "Zelda",  "Legend",  "of",      "the",    "World",  "Kart",
      "Star",  "Fox",     "Metroid", "Castle", "Quest",   "Dragon", "Fighter", "Street",
      "Final", "Fantasy", "Donkey", "Kong",    "Country", "Racing", "Soccer", "Ninja",
      "Turtles", "Mega",  "Man",    "Bomber",  "Puzzle",  "Tetris", "Pokémon", "Über"};
  static const char* regions[] = {"USA", "Europa", "Japan", "Deutschland", "Frankreich"};
  std::mt19937 rng(42);
  App app;
  app.system = system;
  for (size_t i = 0; i < n; ++i) {
    Rom r;
    r.id = i + 1;
    r.system = system;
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
    app.db.roms.push_back(std::move(r));
  }
  app.status = "Bereit.";
  return app;
}

void list_frames(benchmark::State& state, const char* query, ListSort sort) {
  Headless ui;
  App app = big_library(20000, System::Snes);
  app.search_query = query;
  app.list_sort = sort;
  Frame frame;
  ui.frame([&] { frame_update(app, frame); });  // the first frame derives every sort key
  for (auto _ : state) ui.frame([&] { frame_update(app, frame); });
}

void BM_ListView(benchmark::State& state) { list_frames(state, "", ListSort::AToZ); }
void BM_ListViewSearching(benchmark::State& state) {
  list_frames(state, "mario kart", ListSort::AToZ);
}
void BM_ListViewSearchingByRegion(benchmark::State& state) {
  list_frames(state, "mario", ListSort::Region);
}
void BM_ListViewSearchingByGame(benchmark::State& state) {
  list_frames(state, "mario", ListSort::Game);
}

// The frame in which the search text changes: every ROM is scored anew.
void BM_ListViewWhileTyping(benchmark::State& state) {
  Headless ui;
  App app = big_library(20000, System::Snes);
  Frame frame;
  ui.frame([&] { frame_update(app, frame); });
  bool flip = false;
  for (auto _ : state) {
    app.search_query = flip ? "mario kar" : "mario kart";
    flip = !flip;
    ui.frame([&] { frame_update(app, frame); });
  }
}

// The frame after an action: the library is compared with what the cache was built from.
void BM_ListViewAfterAnAction(benchmark::State& state) {
  Headless ui;
  App app = big_library(20000, System::Snes);
  app.search_query = "mario kart";
  Frame frame;
  ui.frame([&] { frame_update(app, frame); });
  for (auto _ : state) {
    list_cache(app).invalidate();
    ui.frame([&] { frame_update(app, frame); });
  }
}

// create_app with the six DAT files in the data folder, then the first frame.
void BM_StartUpToFirstFrame(benchmark::State& state) {
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("orvel_frame_bench_" + std::to_string(getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base / "RomDatenbank" / "dats");
  const std::filesystem::path dats = bench::testdata("dat");
  for (const auto& e : std::filesystem::directory_iterator(dats))
    std::filesystem::copy_file(e.path(), base / "RomDatenbank" / "dats" / e.path().filename());
  StartContext ctx;
  ctx.args = {(base / "orvel").string(), "--lang", "de", "--theme", "dark"};
  ctx.executable = base / "orvel";
  size_t checksums = 0;
  for (auto _ : state) {
    Headless ui;
    App app = create_app(ctx);
    Frame frame;
    ui.frame([&] { frame_update(app, frame); });
    checksums = app.dat_index.size();
  }
  std::filesystem::remove_all(base);
  if (checksums == 0) bench::missing_input("DAT files in " + dats.string());
  state.counters["checksums"] = static_cast<double>(checksums);
}

// ---------------------------------------------------------------------------------------------
// Carousel and 3D view frames with 20,000 covered ROMs in the system.

// Covers the size of a good scan (1000 x 1400 JPEG): a few pictures, hard-linked under one file
// name per ROM, so that every ROM has a cover of its own to read and decode.
class CoveredLibrary {
 public:
  explicit CoveredLibrary(size_t n) : app(big_library(n, System::Snes)) {
    base_ =
        std::filesystem::temp_directory_path() / ("orvel_cover_bench_" + std::to_string(getpid()));
    std::filesystem::remove_all(base_);
    app.paths = make_data_paths(base_ / "RomDatenbank");
    std::filesystem::create_directories(app.paths.covers_dir);
    std::vector<std::filesystem::path> pictures;
    std::mt19937 rng(7);
    for (int k = 0; k < 6; ++k) {
      constexpr int W = 1000, H = 1400;
      std::vector<uint8_t> rgb(static_cast<size_t>(W) * H * 3);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          for (int c = 0; c < 3; ++c)
            rgb[(static_cast<size_t>(y) * W + x) * 3 + c] =
                static_cast<uint8_t>((x * (c + 1) / 8 + y / 6 + k * 40 + rng() % 48) & 0xFF);
      std::vector<uint8_t> jpeg;
      stbi_write_jpg_to_func(
          [](void* ctx, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(ctx);
            out->insert(out->end(), static_cast<uint8_t*>(data),
                        static_cast<uint8_t*>(data) + size);
          },
          &jpeg, W, H, 3, rgb.data(), 90);
      pictures.push_back(base_ / fmt("picture{}.jpg", k));
      std::ofstream(pictures.back(), std::ios::binary)
          .write(reinterpret_cast<const char*>(jpeg.data()),
                 static_cast<std::streamsize>(jpeg.size()));
    }
    for (Rom& r : app.db.roms) {
      r.cover = fmt("{}.jpg", r.id);
      std::filesystem::create_hard_link(pictures[r.id % pictures.size()],
                                        app.paths.covers_dir / r.cover);
    }
  }
  ~CoveredLibrary() {
    app.carousel_textures.clear();
    app.gallery_textures.clear();
    app.caches.reset();
    std::filesystem::remove_all(base_);
  }
  App app;

 private:
  std::filesystem::path base_;
};

// Frames until the covers in view are decoded and uploaded.
void settle_carousel(Headless& ui, App& app, Frame& frame) {
  for (int i = 0; i < 50; ++i) {
    carousel_covers(app).decoder().wait_idle();
    ui.frame([&] { frame_update(app, frame); });
    if (!carousel_covers(app).busy()) return;
  }
}

// The whole frame (header, top bar, status bar, carousel) with the nine covers in view
// decoded, the row at rest.
void BM_CarouselFrameAtRest(benchmark::State& state) {
  Headless ui;
  CoveredLibrary lib(20000);
  App& app = lib.app;
  app.view_mode = ViewMode::Carousel;
  app.carousel_pos = 10000;
  Frame frame;
  settle_carousel(ui, app, frame);
  for (auto _ : state) ui.frame([&] { frame_update(app, frame); });
  state.counters["textures"] = static_cast<double>(app.carousel_textures.size());
}

// Frames of the row gliding at the top speed of a drag (30 covers a second at 60 frames a
// second): covers enter the window every other frame and are decoded on the decoder's thread,
// which this thread's CPU time leaves out.
void BM_CarouselFrameGliding(benchmark::State& state) {
  Headless ui;
  CoveredLibrary lib(20000);
  App& app = lib.app;
  app.view_mode = ViewMode::Carousel;
  Frame frame;
  settle_carousel(ui, app, frame);
  float pos = 100;
  for (auto _ : state) {
    pos = pos > 19000 ? 100 : pos + 0.5f;
    app.carousel_pos = pos;
    app.carousel_vel = 30;
    app.carousel_target.reset();
    ui.frame([&] { frame_update(app, frame); });
  }
}

// The whole frame in the 3D view (the cartridge itself is drawn by the GPU afterwards).
void BM_SceneFrame(benchmark::State& state) {
  Headless ui;
  CoveredLibrary lib(20000);
  App& app = lib.app;
  app.view_mode = ViewMode::Cartridge3D;
  app.focus_index = 10000;
  Frame frame;
  ui.frame([&] { frame_update(app, frame); });
  for (auto _ : state) ui.frame([&] { frame_update(app, frame); });
  state.counters["cover_KB"] =
      app.scene_cover ? static_cast<double>(app.scene_cover->bytes->size()) / 1024 : 0;
}

// The whole frame in the gallery with the covers of its tiles made, the library stored in the
// opposite order of the names, so that the tiles at the top are the ROMs stored last.
void BM_GalleryFrame(benchmark::State& state) {
  Headless ui;
  CoveredLibrary lib(20000);
  App& app = lib.app;
  std::reverse(app.db.roms.begin(), app.db.roms.end());
  app.view_mode = ViewMode::Gallery;
  Frame frame;
  ui.frame([&] { frame_update(app, frame); });
  for (auto _ : state) ui.frame([&] { frame_update(app, frame); });
  state.counters["tiles"] = static_cast<double>(app.gallery_textures.size());
}

// Ten seconds of gliding at the top drag speed, 60 frames a second as with a display's
// refresh: the longest frame, how often the centred cover still showed its placeholder, and the
// most texture memory held. Beside them, the same glide as if each cover entering the window
// were read, decoded and uploaded inside the frame, every texture kept (the covers decoded on
// the GUI thread): measured in a second pass over the same positions and added to the frame.
void BM_CarouselGlide(benchmark::State& state) {
  Headless ui;
  CoveredLibrary lib(20000);
  App& app = lib.app;
  app.view_mode = ViewMode::Carousel;
  Frame frame;
  settle_carousel(ui, app, frame);
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  const std::vector<uint64_t> ids = list_cache(app).view(app).ids;
  constexpr int FRAMES = 600;
  constexpr float START = 100, STEP = 0.5f;  // 30 covers a second
  for (auto _ : state) {
    std::vector<double> ours, inline_peer;
    size_t placeholder = 0, over_16 = 0, peer_over_16 = 0;
    uint64_t held = 0, peer_held = 0;
    float pos = START;
    for (int f = 0; f < FRAMES; ++f) {
      pos += STEP;
      app.carousel_pos = pos;
      app.carousel_vel = 30;
      app.carousel_target.reset();
      const auto t0 = Clock::now();
      ui.frame([&] { frame_update(app, frame); });
      const double t = ms(Clock::now() - t0);
      ours.push_back(t);
      over_16 += t > 16;
      placeholder += !app.carousel_textures.contains(ids[app.focus_index]);
      held = std::max(held, carousel_texture_bytes(app));
      std::this_thread::sleep_until(t0 + std::chrono::microseconds(16667));
    }

    // The peer: the covers that entered the window in each frame, made inside that frame.
    std::set<size_t> made;
    const auto [first, last] = visible_range(static_cast<size_t>(START), ids.size());
    for (size_t i = first; i <= last; ++i) made.insert(i);
    pos = START;
    for (int f = 0; f < FRAMES; ++f) {
      pos += STEP;
      const auto t0 = Clock::now();
      const auto [lo, hi] = visible_range(focus_of(pos, ids.size()), ids.size());
      for (size_t i = lo; i <= hi; ++i) {
        if (!made.insert(i).second) continue;
        auto bytes = read_file(app.paths.covers_dir / view_rom(app, ids[i])->cover);
        if (!bytes) continue;
        if (auto tex = texture_from_image_bytes("peer", *bytes, CAROUSEL_COVER_SIDE))
          peer_held += static_cast<uint64_t>((*tex)->width()) * (*tex)->height() * 4;
      }
      const double peer = ours[static_cast<size_t>(f)] + ms(Clock::now() - t0);
      inline_peer.push_back(peer);
      peer_over_16 += peer > 16;
    }
    auto stats = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return std::pair{v.back(), v[v.size() * 99 / 100]};
    };
    const auto [max_ours, p99_ours] = stats(ours);
    const auto [max_peer, p99_peer] = stats(inline_peer);
    state.counters["max_frame_ms"] = max_ours;
    state.counters["p99_frame_ms"] = p99_ours;
    state.counters["frames_over_16ms"] = static_cast<double>(over_16);
    state.counters["placeholder_frames"] = static_cast<double>(placeholder);
    state.counters["texture_MiB_max"] = static_cast<double>(held) / (1 << 20);
    state.counters["budget_MiB"] = static_cast<double>(CAROUSEL_TEXTURE_BUDGET) / (1 << 20);
    state.counters["inline_max_frame_ms"] = max_peer;
    state.counters["inline_p99_frame_ms"] = p99_peer;
    state.counters["inline_frames_over_16ms"] = static_cast<double>(peer_over_16);
    state.counters["inline_texture_MiB"] = static_cast<double>(peer_held) / (1 << 20);
  }
}

BENCHMARK(BM_CarouselFrameAtRest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarouselFrameGliding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalleryFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarouselGlide)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ListView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewSearching)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewSearchingByRegion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewSearchingByGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewWhileTyping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewAfterAnAction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace orvel
