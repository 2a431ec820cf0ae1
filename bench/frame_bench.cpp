// Frames of the main window without a renderer: a library of 20,000 ROMs of one system in the
// list view, with and without a search text, while typing, in the grouped orders; and the
// start-up with the six DAT files of the test data up to the first frame.
//
//   cmake -S . -B build -DORVEL_BENCH=ON && cmake --build build --target frame_bench
//   build/bench/frame_bench
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include <imgui.h>

#include "app/app.h"
#include "app/shell/frame.h"
#include "app/shell/frame_caches.h"
#include "app/startup.h"
#include "core/text.h"
#include "inputs.h"
#include "ui/fonts.h"
#include "ui/scale.h"
#include "ui/style.h"
#include "ui/texture.h"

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

BENCHMARK(BM_ListView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewSearching)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewSearchingByRegion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewSearchingByGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewWhileTyping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewAfterAnAction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace orvel
