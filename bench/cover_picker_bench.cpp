// Frames of the cover picker with 30,000 cover names (real game names from the DAT files of the
// test data, numbered where they run out): a frame with a search typed that did not change,
// and the frame in which the search changes (every name is scored anew). Each alone (the
// picker window) and as part of the whole main window's frame; with the list view's frame of
// the same window without the picker beside it.
//
//   cmake -S . -B build -DORVEL_BENCH=ON && cmake --build build --target cover_picker_bench
//   build/bench/cover_picker_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../tests/ui/harness.h"
#include "app/app.h"
#include "app/shell/frame.h"
#include "app/windows/cover_picker.h"
#include "core/dat.h"

namespace orvel {
namespace {

const std::vector<std::string>& names() {
  static const std::vector<std::string> list = [] {
    auto f = load_dat_folder(ORVEL_SOURCE_DIR "/../shared/testdata/dat");
    std::vector<std::string> out;
    std::string_view last;
    f.index.for_each([&](uint32_t, std::string_view name) {
      if (name != last && out.size() < 30000) out.emplace_back(name);
      last = name;
    });
    for (size_t i = 0; out.size() < 30000; ++i) out.push_back(out[i] + " " + std::to_string(i));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }();
  return list;
}

App picker_app() {
  App app;
  Rom r;
  r.id = 1;
  r.name = "Super Mario World (USA)";
  app.db.roms.push_back(r);
  app.selected = 1;
  app.cover_names = names();
  app.cover_browser = CoverBrowser{.rom_id = 1, .kind = CoverKind::Boxart, .search = "mario"};
  return app;
}

void window_only(test::UiHarness& ui, App& app, ActionList& actions) {
  ui.frame([&] {
    ui.window([&] {
      CoverBrowser& picker = *app.cover_browser;
      const auto shown = shown_cover_names(app.cover_names, app.cover_names_version, picker);
      cover_db_window(picker, shown, true, false, actions);
    });
  });
}

void BM_PickerWindowSearchTyped(benchmark::State& state) {
  test::UiHarness ui;
  App app = picker_app();
  ActionList actions;
  window_only(ui, app, actions);
  for (auto _ : state) window_only(ui, app, actions);
}
BENCHMARK(BM_PickerWindowSearchTyped)->Unit(benchmark::kMillisecond);

void BM_PickerWindowSearchChanges(benchmark::State& state) {
  test::UiHarness ui;
  App app = picker_app();
  ActionList actions;
  bool flip = false;
  for (auto _ : state) {
    app.cover_browser->search = flip ? "super mario worl" : "super mario world";
    flip = !flip;
    window_only(ui, app, actions);
  }
}
BENCHMARK(BM_PickerWindowSearchChanges)->Unit(benchmark::kMillisecond);

void BM_MainFrameWithPickerSearchTyped(benchmark::State& state) {
  test::UiHarness ui;
  App app = picker_app();
  Frame frame;
  ui.frame([&] { frame_update(app, frame); });
  for (auto _ : state) ui.frame([&] { frame_update(app, frame); });
}
BENCHMARK(BM_MainFrameWithPickerSearchTyped)->Unit(benchmark::kMillisecond);

void BM_MainFrameWithPickerSearchChanges(benchmark::State& state) {
  test::UiHarness ui;
  App app = picker_app();
  Frame frame;
  bool flip = false;
  for (auto _ : state) {
    app.cover_browser->search = flip ? "super mario worl" : "super mario world";
    flip = !flip;
    ui.frame([&] { frame_update(app, frame); });
  }
}
BENCHMARK(BM_MainFrameWithPickerSearchChanges)->Unit(benchmark::kMillisecond);

void BM_MainFrameWithoutPicker(benchmark::State& state) {
  test::UiHarness ui;
  App app = picker_app();
  app.cover_browser.reset();
  Frame frame;
  ui.frame([&] { frame_update(app, frame); });
  for (auto _ : state) ui.frame([&] { frame_update(app, frame); });
}
BENCHMARK(BM_MainFrameWithoutPicker)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel
