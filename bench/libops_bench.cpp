// Library operations on generated data: linking a folder tree of 5,000 small ROMs, and
// applying a set of three IPS/BPS hacks to a 64 MiB ROM next to one plain read of that ROM.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/library/patch_builders.h"
#include "core/fileio.h"
#include "library/apply.h"
#include "library/paths.h"
#include "library/roms.h"

namespace fs = std::filesystem;
using namespace orvel;

namespace {

struct Scratch {
  // Must stay declared before paths, whose initializer reads it; the process id keeps parallel
  // runs apart.
  fs::path root = fs::temp_directory_path() / ("orvel_libops_bench_" + std::to_string(::getpid()));
  DataPaths paths = make_data_paths(root / "RomDatenbank");
  Scratch() {
    fs::remove_all(root);
    for (const fs::path& d : {paths.roms_dir, paths.hacks_dir, paths.covers_dir})
      fs::create_directories(d);
  }
  ~Scratch() { fs::remove_all(root); }
};

// Created on first use and destroyed at normal program exit, which deletes the folder with the
// ROMs and patches that the benchmarks share.
Scratch& scratch() {
  static Scratch s;
  return s;
}

void write(const fs::path& p, const std::vector<uint8_t>& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// 5,000 ROMs of 16 to 64 KiB in 50 folders two levels deep, of five systems.
const fs::path& rom_tree() {
  static fs::path tree = [] {
    fs::path t = scratch().root / "tree";
    const char* exts[] = {"sfc", "gba", "nes", "gb", "md"};
    for (int i = 0; i < 5000; ++i) {
      // Sizes cycle through 16, 32, 48 and 64 KiB. The fill repeats every 256 values of i, as does
      // the size cycle, so Game 0 and Game 256 hold the same bytes, and the benchmark still
      // expects both to be linked.
      std::vector<uint8_t> b(16384u * (1 + i % 4));
      for (size_t k = 0; k < b.size(); ++k) b[k] = static_cast<uint8_t>(k * 7 + i);
      // The set number fixes the group and the extension, so each of the 50 folders holds 100
      // files of one type: i = 1237 gives group7/set37/Game 1237.nes.
      fs::path p = t / ("group" + std::to_string(i % 10)) / ("set" + std::to_string(i % 50)) /
                   ("Game " + std::to_string(i) + "." + exts[i % 5]);
      write(p, b);
    }
    return t;
  }();
  return tree;
}

void BM_LinkRomFolder5000(benchmark::State& state) {
  const fs::path& tree = rom_tree();
  for (auto _ : state) {
    Database db;
    // Together with the new Database this starts each pass without entries from the one before; a
    // file that does not exist yet is no error here.
    fs::remove(scratch().paths.db_json);
    LinkCounts c = link_rom_folder(db, scratch().paths.db_json, System::Snes, tree);
    if (c.linked != 5000) {
      state.SkipWithError("not every ROM was linked");
      break;
    }
    benchmark::DoNotOptimize(db.roms.data());
  }
  state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_LinkRomFolder5000)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr size_t kBig = 64u << 20;

// The 64 MiB ROM and a set of three hacks: IPS, BPS, IPS.
Rom& big_rom() {
  static Rom rom = [] {
    std::vector<uint8_t> bytes(kBig);
    // The shift changes the pattern every 2 KiB, so neighbouring blocks differ: offset 0 holds 0
    // and offset 2048 holds 1.
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k ^ (k >> 11));
    Rom r;
    r.id = 1;
    r.system = System::Gba;
    r.file = "1__Big.gba";
    write(scratch().paths.roms_dir / r.file, bytes);
    std::vector<uint8_t> target = bytes;
    // Flips bits in one byte per MiB, 64 bytes in all, so the BPS target differs from the ROM at
    // scattered places.
    for (size_t k = 0; k < target.size(); k += 1 << 20) target[k] ^= 0x5A;
    HackSet set;
    set.id = 2;
    auto add = [&](uint64_t id, const char* name, const std::vector<uint8_t>& patch) {
      Hack h;
      h.id = id;
      h.name = name;
      h.file = std::to_string(id) + "__" + name;
      write(scratch().paths.hacks_dir / h.file, patch);
      set.hacks.push_back(h);
    };
    add(3, "ips-a", testing::make_ips({{0x100, std::vector<uint8_t>(4096, 0xAA)}}));
    // Made from the plain ROM and its altered copy, not from the result of ips-a, which stands
    // before it in the set.
    add(4, "bps", testing::make_bps(bytes, target));
    // 60,000 bytes fit in one IPS record, whose length field has 16 bits. The range starts at 2
    // MiB, on one of the bytes the BPS target flips.
    add(5, "ips-b", testing::make_ips({{0x200000, std::vector<uint8_t>(60000, 0xBB)}}));
    r.hack_sets.push_back(set);
    // Matches set.id above and the set number that the apply benchmark passes.
    r.active_set = 2;
    return r;
  }();
  return rom;
}

void BM_ReadRom64MiB(benchmark::State& state) {
  const Rom& r = big_rom();
  for (auto _ : state) {
    auto b = read_file(scratch().paths.roms_dir / r.file);
    benchmark::DoNotOptimize(b->data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBig));
}
BENCHMARK(BM_ReadRom64MiB)->Unit(benchmark::kMillisecond);

void BM_ApplyThreeHacks64MiB(benchmark::State& state) {
  // Fetched before the loop, so that building the ROM and its patches is not timed.
  const Rom& r = big_rom();
  for (auto _ : state) {
    auto out = apply_hack_set(scratch().paths, r, 2, false);
    // A pass counts only if all three hacks went in; otherwise the benchmark ends with an error
    // instead of timing less work.
    if (!out || out->applied.size() != 3) {
      state.SkipWithError("apply failed");
      break;
    }
    benchmark::DoNotOptimize(out->data.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBig));
}
BENCHMARK(BM_ApplyThreeHacks64MiB)->Unit(benchmark::kMillisecond);

}  // namespace
