// Saving and loading a large library, against nlohmann/json on the same document.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/fileio.h"
#include "core/text.h"
#include "helpers/temp_dir.h"
#include "library/dbjson.h"
#include "library/store.h"
#include "library_gen.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

// Built on the first call and kept until the program ends, so the benchmarks share the same
// records and ids instead of paying for 20000 ROMs each.
const Database& library() {
  static const Database db = big_library(20000);
  return db;
}

// The serialised form of library(), also made once. The parsing and file benchmarks take their
// input from it, and set_size takes its byte count from it.
const std::string& library_text() {
  static const std::string text = database_to_json(library());
  return text;
}

// dir is bound to the path held by tmp, so tmp has to stay declared first: members are initialised
// in declaration order.
struct TempFolder {
  test::TempDir tmp{"store_bench"};
  const fs::path& dir = tmp.path();
};

// A view, not a copy: the string must outlive the span and stay unchanged while it is in use.
std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Called after the timing loop, when iterations() holds the final count. Throughput is counted in
// bytes of library_text() for both libraries, so their rates compare directly. The MB counter is
// decimal: a text of 5,000,000 bytes shows as 5.
void set_size(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * library_text().size()));
  state.counters["MB"] = static_cast<double>(library_text().size()) / 1e6;
}

void BM_SaveDatabase(benchmark::State& state) {
  TempFolder tmp;
  fs::path db_json = tmp.dir / "db.json";
  // The path stays the same, so from the second iteration on a save meets the db.json left by the
  // one before.
  for (auto _ : state) {
    auto r = save_database(db_json, library());
    if (!r) state.SkipWithError(r.error().c_str());
  }
  set_size(state);
}

void BM_LoadDatabase(benchmark::State& state) {
  TempFolder tmp;
  DataPaths paths = make_data_paths(tmp.dir);
  (void)save_database(paths.db_json, library());
  for (auto _ : state) {
    LoadResult r = load_database(paths);
    // The count must match the number given to big_library in library(); a warning also counts as
    // a failed load.
    if (r.warning || r.db.roms.size() != 20000) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(r);
    state.PauseTiming();  // freeing the result is not part of loading
    // Assigning an empty result frees the old records while the clock stands still. Left to the
    // destructor, that work would fall at the end of the loop body, after ResumeTiming.
    r = {};
    state.ResumeTiming();
  }
  set_size(state);
}

void BM_SerializeOurs(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh string in each iteration, so the cost of growing it is part of the figure, unlike in
    // the reused form below.
    std::string text = database_to_json(library());
    benchmark::DoNotOptimize(text);
  }
  set_size(state);
}

// As save_database does it: into a buffer kept between saves.
void BM_SerializeOursReused(benchmark::State& state) {
  std::string text;
  for (auto _ : state) {
    // Drops the old text but in practice keeps the capacity, so later iterations need not grow the
    // buffer. Without it the documents would pile up one behind another.
    text.clear();
    append_database_json(text, library());
    benchmark::DoNotOptimize(text);
  }
  set_size(state);
}

// The file system's share of a save: the same bytes written to db.json.tmp, flushed and
// renamed, with no text to build.
void BM_WriteFileOnly(benchmark::State& state) {
  TempFolder tmp;
  fs::path db_json = tmp.dir / "db.json";
  fs::path db_tmp = tmp.dir / "db.json.tmp";
  for (auto _ : state) {
    auto r = write_file_replacing(db_json, bytes_of(library_text()), db_tmp);
    if (!r) state.SkipWithError(r.error().c_str());
  }
  set_size(state);
}

// The file system's share of a load: db.json read whole, as load_database reads it, with
// nothing parsed.
void BM_ReadFileOnly(benchmark::State& state) {
  TempFolder tmp;
  fs::path db_json = tmp.dir / "db.json";
  (void)write_file_replacing(db_json, bytes_of(library_text()));
  for (auto _ : state) {
    auto bytes = FileBytes::read(db_json);
    if (!bytes) state.SkipWithError(bytes.error().c_str());
    benchmark::DoNotOptimize(bytes->bytes().data());
  }
  set_size(state);
}

// save_database on a memory file system, where flushing costs nothing.
void BM_SaveDatabaseTmpfs(benchmark::State& state) {
  fs::path dir = "/dev/shm";
  if (!fs::is_directory(dir)) {
    state.SkipWithError("no /dev/shm");
    // SkipWithError only marks the run as failed and does not leave the function, hence the
    // return.
    return;
  }
  // The process id in the name keeps benchmark processes running side by side from writing to the
  // same file.
  fs::path db_json = dir / fmt("orvel-bench-{}.json", test::process_id());
  for (auto _ : state) {
    auto r = save_database(db_json, library());
    if (!r) state.SkipWithError(r.error().c_str());
  }
  // No TempFolder stands behind this path, so the file is removed by hand.
  fs::remove(db_json);
  set_size(state);
}

void BM_ParseOurs(benchmark::State& state) {
  for (auto _ : state) {
    auto db = parse_database(bytes_of(library_text()));
    if (!db) state.SkipWithError(db.error().c_str());
    benchmark::DoNotOptimize(db);
    state.PauseTiming();
    // As in BM_LoadDatabase, the parsed records are freed off the clock, here by putting an empty
    // Database in their place.
    db = Database{};
    state.ResumeTiming();
  }
  set_size(state);
}

// nlohmann/json on the same document: its document tree, keys in order, written with the
// same indentation; parsing only builds the tree, it fills no records.
const nlohmann::ordered_json& nlohmann_tree() {
  static const nlohmann::ordered_json tree = nlohmann::ordered_json::parse(library_text());
  return tree;
}

void BM_SerializeNlohmann(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = nlohmann_tree().dump(2);
    benchmark::DoNotOptimize(text);
  }
  set_size(state);
}

void BM_ParseNlohmann(benchmark::State& state) {
  for (auto _ : state) {
    auto tree = nlohmann::ordered_json::parse(library_text());
    benchmark::DoNotOptimize(tree);
    state.PauseTiming();
    // Turns the tree into a JSON null, which destroys its nodes while timing is paused.
    tree = nullptr;
    state.ResumeTiming();
  }
  set_size(state);
}

void BM_SaveNlohmann(benchmark::State& state) {
  TempFolder tmp;
  fs::path db_json = tmp.dir / "db.json";
  fs::path db_tmp = tmp.dir / "db.json.tmp";
  for (auto _ : state) {
    // Building the text is timed together with the write. The write takes the same route as in
    // BM_WriteFileOnly, so the difference between the two is roughly the cost of dump.
    std::string text = nlohmann_tree().dump(2);
    auto r = write_file_replacing(db_json, bytes_of(text), db_tmp);
    if (!r) state.SkipWithError(r.error().c_str());
  }
  set_size(state);
}

void BM_LoadNlohmann(benchmark::State& state) {
  TempFolder tmp;
  fs::path db_json = tmp.dir / "db.json";
  (void)write_file_replacing(db_json, bytes_of(library_text()));
  for (auto _ : state) {
    auto bytes = read_file(db_json);
    // Parses straight from the bytes read, with no string made in between.
    auto tree = nlohmann::ordered_json::parse(bytes->begin(), bytes->end());
    benchmark::DoNotOptimize(tree);
    state.PauseTiming();
    tree = nullptr;
    state.ResumeTiming();
  }
  set_size(state);
}

BENCHMARK(BM_SaveDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFileOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDatabaseTmpfs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeOursReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNlohmann)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel
