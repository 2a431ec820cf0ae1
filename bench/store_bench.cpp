// Saving and loading a large library, against nlohmann/json on the same document.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/fileio.h"
#include "core/text.h"
#include "library/dbjson.h"
#include "library/store.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

// 20,000 ROMs, each with two hack sets holding three hacks, a save, tags and notes.
Database big_library() {
  Database db;
  for (int i = 0; i < 20000; ++i) {
    Rom r;
    r.id = draw_id(db);
    r.system = ALL_SYSTEMS[static_cast<size_t>(i) % ALL_SYSTEMS.size()];
    r.name = fmt("Super Adventure Quest {} (Europe) (En,Fr,De)", i);
    r.file = fmt("{}__Super Adventure Quest {} _Europe_ _En,Fr,De_.sfc", r.id, i);
    r.size = 4194304 + static_cast<uint64_t>(i);
    r.crc32 = crc_hex(static_cast<uint32_t>(i) * 2654435761u);
    r.raw_crc32 = r.crc32;
    r.has_copier_header = i % 7 == 0;
    r.region = "Europa";
    r.internal_title = "SUPER ADVENTURE";
    r.map_mode = "LoROM";
    r.checksum_ok = true;
    r.cover = fmt("{}.png", r.id);
    r.cover_zoom = 1.25f;
    r.cover_off_y = -0.125f;
    r.group = "Abenteuer";
    r.notes =
        fmt("Durchgespielt am {}. Boss im dritten Level ist schwer; \"Tipp\": Schild "
            "benutzen.\nZweite Zeile der Notizen mit Umlauten äöü.",
            i);
    for (int s = 0; s < 2; ++s) {
      HackSet set;
      set.id = draw_id(db);
      set.name = s == 0 ? "Hauptsatz" : "Experimente";
      for (int h = 0; h < (s == 0 ? 2 : 1); ++h) {
        Hack hack;
        hack.id = draw_id(db);
        hack.name = fmt("Translation Patch v{}", h + 1);
        hack.file = fmt("{}__Translation Patch.bps", hack.id);
        hack.format = "BPS";
        hack.version = "1.2";
        hack.notes = "Applies to the headerless image.";
        hack.level = static_cast<uint8_t>(h);
        set.hacks.push_back(hack);
      }
      r.hack_sets.push_back(set);
    }
    r.active_set = r.hack_sets[0].id;
    SaveGame save;
    save.id = draw_id(db);
    save.name = "Spielstand 1";
    save.notes = "Vor dem Endgegner";
    save.file = fmt("{}__Spielstand 1.srm", save.id);
    save.kind = SaveKind::Sram;
    r.saves.push_back(save);
    r.favorite = i % 3 == 0;
    r.tags = {"RPG", "Übersetzt", "Favorit"};
    db.roms.push_back(std::move(r));
  }
  for (System s : ALL_SYSTEMS) {
    Emulator e;
    e.id = draw_id(db);
    e.system = s;
    e.name = std::string(system_name(s)) + " Emu";
    e.path = "Emus\\emu.exe";
    db.emulators.push_back(e);
  }
  db.settings.darstellung = "dunkel";
  return db;
}

const Database& library() {
  static const Database db = big_library();
  return db;
}

const std::string& library_text() {
  static const std::string text = database_to_json(library());
  return text;
}

struct TempFolder {
  fs::path dir;
  TempFolder() {
    std::string t = (fs::temp_directory_path() / "orvel-bench-XXXXXX").string();
    if (!mkdtemp(t.data())) abort();
    dir = t;
  }
  ~TempFolder() { fs::remove_all(dir); }
};

std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

void set_size(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * library_text().size()));
  state.counters["MB"] = static_cast<double>(library_text().size()) / 1e6;
}

void BM_SaveDatabase(benchmark::State& state) {
  TempFolder tmp;
  fs::path db_json = tmp.dir / "db.json";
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
    if (r.warning || r.db.roms.size() != 20000) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(r);
    state.PauseTiming();  // freeing the result is not part of loading
    r = {};
    state.ResumeTiming();
  }
  set_size(state);
}

void BM_SerializeOurs(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = database_to_json(library());
    benchmark::DoNotOptimize(text);
  }
  set_size(state);
}

// As save_database does it: into a buffer kept between saves.
void BM_SerializeOursReused(benchmark::State& state) {
  std::string text;
  for (auto _ : state) {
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

// save_database on a memory file system, where flushing costs nothing.
void BM_SaveDatabaseTmpfs(benchmark::State& state) {
  fs::path dir = "/dev/shm";
  if (!fs::is_directory(dir)) {
    state.SkipWithError("no /dev/shm");
    return;
  }
  fs::path db_json = dir / fmt("orvel-bench-{}.json", static_cast<unsigned long long>(getpid()));
  for (auto _ : state) {
    auto r = save_database(db_json, library());
    if (!r) state.SkipWithError(r.error().c_str());
  }
  fs::remove(db_json);
  set_size(state);
}

void BM_ParseOurs(benchmark::State& state) {
  for (auto _ : state) {
    auto db = parse_database(bytes_of(library_text()));
    if (!db) state.SkipWithError(db.error().c_str());
    benchmark::DoNotOptimize(db);
    state.PauseTiming();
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
BENCHMARK(BM_SerializeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeOursReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNlohmann)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel
