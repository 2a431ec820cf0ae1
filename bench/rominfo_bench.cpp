// detect_system + rom_info on a 700 MiB disc image held in memory. Reports the time and the
// peak memory above the input: both must stay at one CRC pass and no full-size copy.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/checksum.h"
#include "core/detect.h"
#include "core/rominfo.h"

namespace {

constexpr size_t DISC = 700u << 20;

double peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // KiB on Linux
}

void poke(std::vector<uint8_t>& d, size_t at, const char* text) {
  std::memcpy(d.data() + at, text, std::strlen(text));
}

// Mode-1 style image: sector data of varied bytes, the licence text in the system area and
// a SYSTEM.CNF boot line some sectors in, as a PlayStation disc has them.
std::vector<uint8_t> ps1_disc(bool markers) {
  std::vector<uint8_t> d(DISC);
  uint32_t x = 12345;
  for (size_t i = 0; i < d.size(); i += 4) {
    x = x * 1664525u + 1013904223u;
    std::memcpy(d.data() + i, &x, 4);
  }
  if (markers) {
    poke(d, 0x2420, "          Licensed  by          Sony Computer Entertainment Amer  ica ");
    poke(d, 0xE948, "BOOT = cdrom:\\SLUS_005.94;1\r\nTCB = 4\r\nEVENT = 10\r\n");
  }
  return d;
}

void run(benchmark::State& state, bool markers, const char* path) {
  auto d = ps1_disc(markers);
  const double before = peak_rss_mib();
  orvel::RomInfo info;
  for (auto _ : state) {
    orvel::System s = orvel::detect_system(path, d, orvel::System::Snes);
    info = orvel::rom_info(s == orvel::System::Snes ? orvel::System::Ps1 : s, d);
    benchmark::DoNotOptimize(info);
  }
  if (markers && info.internal_title != "SLUS-00594") state.SkipWithError("serial not found");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
  state.counters["input_MiB"] = static_cast<double>(d.size()) / (1 << 20);
  state.counters["peak_rss_MiB"] = peak_rss_mib();
  state.counters["extra_peak_MiB"] = peak_rss_mib() - before;
}

void BM_DetectAndAnalyse_Ps1Disc(benchmark::State& state) { run(state, true, "game.bin"); }
// No marker anywhere: every content test runs to its end, then the default.
void BM_DetectAndAnalyse_UnknownDisc(benchmark::State& state) { run(state, false, "game.iso"); }

// The floor: one CRC-32 pass over the same image.
void BM_Crc32Only_Ps1Disc(benchmark::State& state) {
  auto d = ps1_disc(true);
  for (auto _ : state) benchmark::DoNotOptimize(orvel::crc32(d));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
}
// Detection alone: the content tests read at most the 16 MiB window.
void BM_DetectOnly_UnknownDisc(benchmark::State& state) {
  auto d = ps1_disc(false);
  for (auto _ : state)
    benchmark::DoNotOptimize(orvel::detect_system("game.iso", d, orvel::System::Snes));
}

BENCHMARK(BM_Crc32Only_Ps1Disc)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DetectOnly_UnknownDisc)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DetectAndAnalyse_Ps1Disc)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DetectAndAnalyse_UnknownDisc)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
