// One query scored against 20,000 names, as the library filter and the cover picker do.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/dat.h"
#include "core/fuzzy.h"
#include "inputs.h"

namespace {

// 20,000 real game names from the DAT files, repeated where they run out.
const std::vector<std::string>& names() {
  // Built on the first call and shared by both benchmarks, which call names() ahead of their timed
  // loops, so loading the DAT files stays out of the figures.
  static const std::vector<std::string> list = [] {
    const auto dir = orvel::bench::testdata("dat");
    auto f = orvel::load_dat_folder(dir);
    std::vector<std::string> out;
    std::string_view last;
    f.index.for_each([&](uint32_t, std::string_view name) {
      // Only neighbours are compared, so a run of equal names counts once but a name that returns
      // later is added again: A, A, B, A gives A, B, A.
      if (name != last && out.size() < 20000) out.emplace_back(name);
      last = name;
    });
    if (out.empty()) orvel::bench::missing_input("game names in the DAT files of " + dir.string());
    // The index also runs over the entries it has appended, so the list repeats in order: from A,
    // B, C, step 3 copies the A added at step 0. An empty list would have nothing to copy, hence
    // the check before.
    for (size_t i = 0; out.size() < 20000; ++i) out.push_back(out[i]);
    return out;
  }();
  return list;
}

void BM_FuzzyScore20k(benchmark::State& state, const char* query) {
  const auto& list = names();
  size_t hits = 0;
  for (auto _ : state) {
    // Made inside the timed loop, so preparing the query is part of each pass.
    orvel::FuzzyQuery q(query);
    hits = 0;
    for (const std::string& n : list) hits += q.score(n).has_value();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK_CAPTURE(BM_FuzzyScore20k, substring, "world")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FuzzyScore20k, words, "super mario wrold")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FuzzyScore20k, typo, "zelad")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FuzzyScore20k, long_query, "final fantasy vii international japan disc")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FuzzyScore20k, accents, "pokémon édition")->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
void BM_Normalize20k(benchmark::State& state) {
  const auto& list = names();
  size_t bytes = 0;
  for (const auto& n : list) bytes += n.size();
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& n : list) total += orvel::normalize_search_text(n).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Normalize20k)->Unit(benchmark::kMillisecond);
}  // namespace
