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
#include <span>
#include <string>
#include <thread>

#include <imgui.h>
#include <imgui_internal.h>
#include <stb/stb_image_write.h>
#include <zlib.h>

#include "app/app.h"
#include "app/shell/frame.h"
#include "app/shell/frame_caches.h"
#include "app/startup.h"
#include "app/views/view_covers.h"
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

// RGB pixels as a JPEG of quality 90.
std::vector<uint8_t> jpeg_of(int width, int height, const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> jpeg;
  stbi_write_jpg_to_func(
      [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(ctx);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &jpeg, width, height, 3, rgb.data(), 90);
  return jpeg;
}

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
      const std::vector<uint8_t> jpeg = jpeg_of(W, H, rgb);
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
      app.scene_cover ? static_cast<double>(app.scene_cover->image->pixels.size()) / 1024 : 0;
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


// ---------------------------------------------------------------------------------------------
// 20,000 covered ROMs of which 100 carry hostile cover files: 8192 x 8192 PNGs of some 270 KB,
// 90 of them cut short in their last IDAT chunk (they decode most of the way, then fail), 10
// whole. The others share a few small scans.

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void put_chunk(std::vector<uint8_t>& out, const char* type, std::span<const uint8_t> data) {
  put_u32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_u32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// A grey 8192 x 8192 RGBA PNG; `cut` leaves out the end of its pixel data.
std::vector<uint8_t> huge_png(bool cut) {
  constexpr uint32_t SIDE = 8192;
  std::vector<uint8_t> out(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE));
  std::vector<uint8_t> ihdr;
  put_u32(ihdr, SIDE);
  put_u32(ihdr, SIDE);
  for (uint8_t b : {8, 6, 0, 0, 0}) ihdr.push_back(b);
  put_chunk(out, "IHDR", ihdr);
  z_stream z{};
  deflateInit(&z, 9);
  std::vector<uint8_t> row(1 + SIDE * 4, 0x80), packed;
  row[0] = 0;
  std::vector<uint8_t> buf(1 << 16);
  for (uint32_t y = 0; y < SIDE; ++y) {
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == SIDE ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = buf.data();
      z.avail_out = static_cast<uInt>(buf.size());
      deflate(&z, flush);
      packed.insert(packed.end(), buf.data(), buf.data() + (buf.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  if (cut) packed.resize(packed.size() - 64);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
}

class HostileLibrary {
 public:
  explicit HostileLibrary(size_t n) : app(big_library(n, System::Snes)) {
    base_ = std::filesystem::temp_directory_path() /
            ("orvel_hostile_bench_" + std::to_string(getpid()));
    std::filesystem::remove_all(base_);
    app.paths = make_data_paths(base_ / "RomDatenbank");
    std::filesystem::create_directories(app.paths.covers_dir);
    std::vector<std::filesystem::path> scans;
    for (int k = 0; k < 4; ++k) {
      constexpr int W = 300, H = 420;
      std::vector<uint8_t> rgb(static_cast<size_t>(W) * H * 3);
      for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * (k + 3) / 7);
      const std::vector<uint8_t> jpeg = jpeg_of(W, H, rgb);
      scans.push_back(base_ / fmt("scan{}.jpg", k));
      (void)write_file_replacing(scans.back(), jpeg);
    }
    const std::filesystem::path cut = base_ / "cut.png", whole = base_ / "whole.png";
    const std::vector<uint8_t> cut_png = huge_png(true);
    hostile_bytes = cut_png.size();
    (void)write_file_replacing(cut, cut_png);
    (void)write_file_replacing(whole, huge_png(false));
    // Every 200th ROM in name order has a hostile cover, so that each screen of a scroll
    // through the gallery meets about one.
    const std::vector<uint64_t> by_name = list_cache(app).view(app).ids;
    for (size_t i = 0; i < by_name.size(); ++i) {
      Rom& r = *find_rom(app.db, by_name[i]);
      const bool hostile = i % 200 == 100;
      r.cover = fmt("{}.{}", r.id, hostile ? "png" : "jpg");
      const std::filesystem::path& from =
          hostile ? (i % 2000 == 100 ? whole : cut) : scans[r.id % scans.size()];
      std::filesystem::create_hard_link(from, app.paths.covers_dir / r.cover);
      if (hostile) hostile_ids.push_back(r.id);
    }
  }
  ~HostileLibrary() {
    app.carousel_textures.clear();
    app.gallery_textures.clear();
    app.thumb_textures.clear();
    app.detail_cover.reset();
    app.caches.reset();
    std::filesystem::remove_all(base_);
  }
  App app;
  std::vector<uint64_t> hostile_ids;
  size_t hostile_bytes = 0;

 private:
  std::filesystem::path base_;
};

uint64_t texture_bytes(const Texture& t) {
  return t ? static_cast<uint64_t>(t->width()) * t->height() * 4 : 0;
}

// Bytes of RGBA held by every view's cover textures.
uint64_t held_cover_bytes(const App& app) {
  uint64_t sum = 0;
  for (const auto* m : {&app.thumb_textures, &app.gallery_textures, &app.carousel_textures})
    for (const auto& [id, cached] : *m) sum += texture_bytes(cached.texture);
  if (app.detail_cover) sum += texture_bytes(app.detail_cover->texture);
  return sum;
}

struct FrameTimes {
  std::vector<double> ms;
  void report(benchmark::State& state) {
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    if (v.empty()) return;
    state.counters["frames"] = static_cast<double>(v.size());
    state.counters["max_frame_ms"] = v.back();
    state.counters["p99_frame_ms"] = v[v.size() * 99 / 100];
    state.counters["median_frame_ms"] = v[v.size() / 2];
    state.counters["frames_over_16ms"] =
        static_cast<double>(std::count_if(v.begin(), v.end(), [](double t) { return t > 16; }));
  }
};

using BenchClock = std::chrono::steady_clock;
double ms_since(BenchClock::time_point t0) {
  return std::chrono::duration<double, std::milli>(BenchClock::now() - t0).count();
}
// A scroll that takes longer than this (covers decoded inside the frames) is cut short.
constexpr double SCROLL_LIMIT_MS = 300'000;

// Scrolls a view with the wheel over it, `notches` a frame, until it stops moving; reports the
// frame times, the share of the list scrolled through and the texture bytes held at the end.
void scroll_frames(benchmark::State& state, ViewMode mode, float notches) {
  Headless ui;
  HostileLibrary lib(20000);
  App& app = lib.app;
  app.view_mode = mode;
  app.carousel_pos = 0;
  Frame frame;
  ImGuiIO& io = ImGui::GetIO();
  // Over the list in the side panel, else over the middle of the view.
  io.MousePos = ImVec2(mode == ViewMode::List ? 170.0f : io.DisplaySize.x * 0.5f,
                       io.DisplaySize.y * 0.5f);
  for (int i = 0; i < 3; ++i) ui.frame([&] { frame_update(app, frame); });
  const size_t total = list_cache(app).view(app).ids.size();
  FrameTimes times;
  double reached = 0;
  const auto start = BenchClock::now();
  for (auto _ : state) {
    int still = 0;
    for (float pos = 0; still < 5 && reached < 1 && ms_since(start) < SCROLL_LIMIT_MS;) {
      float before = 0, after = 0;
      const auto t0 = BenchClock::now();
      if (mode == ViewMode::Carousel) {
        pos = std::min(pos + notches, static_cast<float>(total - 1));
        before = app.carousel_pos;
        app.carousel_pos = pos;
        app.carousel_vel = 30;
        app.carousel_target.reset();
        ui.frame([&] { frame_update(app, frame); });
        after = pos;
        reached = pos / static_cast<float>(total - 1);
      } else {
        io.MouseWheel = -notches;
        ImGuiWindow* scrolled = nullptr;
        ui.frame([&] {
          frame_update(app, frame);
          scrolled = ImGui::GetCurrentContext()->HoveredWindow;
        });
        if (scrolled) {
          before = pos;
          after = pos = scrolled->Scroll.y;
          reached = scrolled->ScrollMax.y > 0 ? scrolled->Scroll.y / scrolled->ScrollMax.y : 0;
        }
      }
      times.ms.push_back(ms_since(t0));
      still = after == before ? still + 1 : 0;
    }
  }
  io.MouseWheel = 0;
  // What stays held once the scroll has come to rest and the last pictures arrived.
  for (int i = 0; i < 120; ++i) {
    ui.frame([&] { frame_update(app, frame); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  times.report(state);
  state.counters["scrolled_share"] = reached;
  state.counters["held_MiB"] = static_cast<double>(held_cover_bytes(app)) / (1 << 20);
  state.counters["hostile_KB"] = static_cast<double>(lib.hostile_bytes) / 1000;
}

void BM_HostileGalleryScroll(benchmark::State& state) {
  scroll_frames(state, ViewMode::Gallery, 4);
}
void BM_HostileListScroll(benchmark::State& state) { scroll_frames(state, ViewMode::List, 8); }
void BM_HostileCarouselScroll(benchmark::State& state) {
  scroll_frames(state, ViewMode::Carousel, 0.5f);
}

// Three seconds of the list view's frames at 60 a second with a ROM whose cover is one of the
// cut 8192 x 8192 files selected: the detail panel beside it shows that cover, and a failed
// file is tried again now and then. Before, a ROM with an ordinary cover is shown for half a
// second, so that the text sizes of the panel are in the font atlas (its first build for a
// new size takes some 45 ms, with any cover or none).
void BM_HostileDetailFrame(benchmark::State& state) {
  Headless ui;
  HostileLibrary lib(20000);
  App& app = lib.app;
  app.view_mode = ViewMode::List;
  Frame frame;
  app.selected = lib.hostile_ids.front() + 1;
  for (int f = 0; f < 30; ++f) {
    ui.frame([&] { frame_update(app, frame); });
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  app.selected = lib.hostile_ids.front();
  FrameTimes times;
  for (auto _ : state) {
    for (int f = 0; f < 180; ++f) {
      const auto t0 = BenchClock::now();
      ui.frame([&] { frame_update(app, frame); });
      times.ms.push_back(ms_since(t0));
      std::this_thread::sleep_until(t0 + std::chrono::microseconds(16667));
    }
  }
  times.report(state);
  state.counters["held_MiB"] = static_cast<double>(held_cover_bytes(app)) / (1 << 20);
}

BENCHMARK(BM_HostileGalleryScroll)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_HostileListScroll)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_HostileCarouselScroll)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_HostileDetailFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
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
