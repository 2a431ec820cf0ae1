// Reading a thumbnail repository listing of 30,000 entries (about 5 MB, as large as the
// largest real box-art folders), in the form the repository host's API sends: each entry with
// path, mode, type, sha, size and url, and a top-level truncated flag. Timed: the parse alone,
// and the parse with the cover names taken out, sorted and made unique as the name-list job
// does.
//
//   cmake -S . -B build -DORVEL_BENCH=ON && cmake --build build --target cover_listing_bench
//   build/bench/cover_listing_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "covers/git_tree.h"

namespace {

const std::string& listing() {
  static const std::string text = [] {
    static const char* words[] = {"Super", "Mario",  "Zelda", "Legend",  "of",      "the",
                                  "World", "Kart",   "Star",  "Fox",     "Metroid", "Castle",
                                  "Quest", "Dragon", "Final", "Fantasy", "Pokémon", "Kong"};
    static const char* regions[] = {"(USA)", "(Europe)", "(Japan)", "(USA, Europe)", "(World)"};
    std::mt19937 rng(7);
    // Compact, as the API sends it.
    std::string out =
        "{\"sha\":\"efd1e264805dc95225a7c471fd3a52f5f1774f10\",\"url\":"
        "\"https://example.invalid/git/trees/efd1e264\",\"tree\":[";
    char sha[41];
    for (int i = 0; i < 30000; ++i) {
      std::string name;
      const int n = 2 + static_cast<int>(rng() % 4);
      for (int k = 0; k < n; ++k) name += std::string(k ? " " : "") + words[rng() % 18];
      name += " " + std::to_string(i) + " " + regions[rng() % 5] + ".png";
      for (int k = 0; k < 40; ++k) sha[k] = "0123456789abcdef"[rng() % 16];
      sha[40] = 0;
      out += std::string(i ? "," : "") + "{\"path\":\"" + name +
             "\",\"mode\":\"100644\",\"type\":\"blob\",\"sha\":\"" + sha +
             "\",\"size\":" + std::to_string(20000 + rng() % 900000) +
             ",\"url\":\"https://example.invalid/repos/libretro-thumbnails/"
             "Nintendo_-_Super_Nintendo_Entertainment_System/git/blobs/" +
             sha + "\"}";
    }
    out += "],\"truncated\":false}";
    std::fprintf(stderr, "listing: %zu bytes, 30000 entries\n", out.size());
    return out;
  }();
  return text;
}

std::span<const uint8_t> bytes() {
  const std::string& t = listing();
  return {reinterpret_cast<const uint8_t*>(t.data()), t.size()};
}

void BM_ParseListing30k(benchmark::State& state) {
  for (auto _ : state) {
    auto tree = orvel::parse_git_tree(bytes());
    if (!tree || tree->tree.size() != 30000) state.SkipWithError("not read");
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * listing().size()));
}
BENCHMARK(BM_ParseListing30k)->Unit(benchmark::kMillisecond);

void BM_ListingToSortedNames30k(benchmark::State& state) {
  for (auto _ : state) {
    auto tree = orvel::parse_git_tree(bytes());
    std::vector<std::string> names;
    std::span<const orvel::GitTreeEntry> rest = tree->tree;
    while (auto n = orvel::next_png_name(rest)) names.emplace_back(*n);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    benchmark::DoNotOptimize(names);
  }
}
BENCHMARK(BM_ListingToSortedNames30k)->Unit(benchmark::kMillisecond);

}  // namespace
