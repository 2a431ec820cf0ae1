// CRC-32 throughput on 256 MiB: ours against zlib's crc32_z, in the same run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/checksum.h"

namespace {

// Filled once on the first call, which both benchmarks make before their timed loop, so generating
// the data is not measured.
const std::vector<uint8_t>& buffer() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> d(256u << 20);
    std::mt19937_64 rng(42);
    // Each step writes eight bytes unchecked, so the size must stay a multiple of 8.
    for (size_t i = 0; i < d.size(); i += 8) {
      uint64_t v = rng();
      for (size_t k = 0; k < 8; ++k) d[i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    return d;
  }();
  return data;
}

// The cast loses nothing: zlib returns an unsigned long, but a CRC-32 fits in 32 bits.
uint32_t zlib_crc(const std::vector<uint8_t>& d) {
  return static_cast<uint32_t>(::crc32_z(0, d.data(), d.size()));
}

void BM_Crc32_Orvel(benchmark::State& state) {
  const auto& d = buffer();
  // Checked once, untimed; after SkipWithError the loop below runs no iterations, so a wrong
  // checksum gets no throughput figure.
  if (orvel::crc32(d) != zlib_crc(d)) state.SkipWithError("CRC differs from zlib");
  for (auto _ : state) benchmark::DoNotOptimize(orvel::crc32(d));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
}

void BM_Crc32_Zlib(benchmark::State& state) {
  const auto& d = buffer();
  for (auto _ : state) benchmark::DoNotOptimize(zlib_crc(d));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
}

BENCHMARK(BM_Crc32_Orvel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Crc32_Zlib)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
