// IPS, UPS, BPS and xdelta applied to a 64 MiB ROM, beside one copy of the ROM into a new
// buffer (what any apply must at least do) and one copy into a buffer already in use.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "../tests/core/patch_helpers.h"
#include "core/fileio.h"
#include "core/patch.h"
#include "core/utf8path.h"
#include "helpers/programs.h"
#include "helpers/temp_dir.h"

namespace {

using orvel::test::Bytes;

constexpr size_t kRomSize = 64u << 20;

const Bytes& rom() {
  static const Bytes r = [] {
    std::mt19937_64 rng(1);
    Bytes b(kRomSize);
    for (size_t i = 0; i < b.size(); i += 8) {
      uint64_t v = rng();
      std::memcpy(b.data() + i, &v, 8);
    }
    return b;
  }();
  return r;
}

// Offsets and bytes of 4000 scattered edits of 1 to 32 bytes, in order, below `limit`.
struct Edit {
  size_t at;
  Bytes data;
};
std::vector<Edit> edits(size_t limit) {
  std::mt19937_64 rng(2);
  std::vector<size_t> at(4000);
  for (size_t& a : at) a = rng() % (limit - 64);
  std::sort(at.begin(), at.end());
  std::vector<Edit> out;
  size_t next = 0;
  for (size_t a : at) {
    if (a < next) continue;
    Bytes d(1 + rng() % 32);
    for (uint8_t& c : d) c = uint8_t(rng());
    out.push_back({a, d});
    next = a + d.size() + 1;
  }
  return out;
}

Bytes edited_target() {
  Bytes t = rom();
  for (const Edit& e : edits(kRomSize)) std::copy(e.data.begin(), e.data.end(), t.begin() + e.at);
  return t;
}

void run(benchmark::State& state, const Bytes& patch) {
  for (auto _ : state) {
    auto r = orvel::apply_patch(rom(), patch);
    if (!r) state.SkipWithError("patch failed");
    benchmark::DoNotOptimize(r->data.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRomSize));
}

void BM_CopyIntoNewBuffer(benchmark::State& state) {
  for (auto _ : state) {
    Bytes copy(rom().begin(), rom().end());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRomSize));
}
BENCHMARK(BM_CopyIntoNewBuffer)->Unit(benchmark::kMillisecond);

// The cheapest fresh image: a new buffer asked to be backed by huge pages (as the patch
// engine does for large outputs), so only the kernel's zeroing of the pages comes on top.
void BM_CopyIntoNewHugePageBuffer(benchmark::State& state) {
  for (auto _ : state) {
    Bytes copy;
    orvel::reserve_bytes(copy, kRomSize);
    copy.assign(rom().begin(), rom().end());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRomSize));
}
BENCHMARK(BM_CopyIntoNewHugePageBuffer)->Unit(benchmark::kMillisecond);

void BM_CopyIntoUsedBuffer(benchmark::State& state) {
  Bytes copy(kRomSize);
  for (auto _ : state) {
    std::memcpy(copy.data(), rom().data(), kRomSize);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRomSize));
}
BENCHMARK(BM_CopyIntoUsedBuffer)->Unit(benchmark::kMillisecond);

void BM_Ips(benchmark::State& state) {
  // IPS offsets reach 16 MiB; the records fall there, the rest of the image is copied.
  orvel::test::Ips ips;
  for (const Edit& e : edits(16u << 20)) ips.record(uint32_t(e.at), e.data);
  run(state, ips.end());
}
BENCHMARK(BM_Ips)->Unit(benchmark::kMillisecond);

void BM_Ups(benchmark::State& state) {
  run(state, orvel::test::ups_encode(rom(), edited_target()));
}
BENCHMARK(BM_Ups)->Unit(benchmark::kMillisecond);

void BM_Bps(benchmark::State& state) {
  // The linear form: source reads between the edits, target reads for them, plus a block
  // moved from elsewhere in the source near the end.
  const Bytes target = edited_target();
  orvel::test::Bps b(kRomSize, kRomSize);
  size_t q = 0;
  const size_t moved_at = kRomSize - (1u << 20);
  for (const Edit& e : edits(moved_at)) {
    if (e.at > q) b.source_read(e.at - q);
    b.target_read(e.data);
    q = e.at + e.data.size();
  }
  b.source_read(moved_at - q);
  b.source_copy(4096, 1u << 20);  // from source offset 4096
  Bytes want = target;
  std::copy_n(rom().begin() + 4096, 1u << 20, want.begin() + moved_at);
  run(state, b.finish(rom(), want));
}
BENCHMARK(BM_Bps)->Unit(benchmark::kMillisecond);

// A patch made by the xdelta3 program with its default settings, from the ROM to the edited
// image: the form such patches come in.
void BM_Xdelta(benchmark::State& state) {
  orvel::test::TempDir dir("xdelta_bench");
  const auto file = [&](const char* name) { return dir.path() / name; };
  const auto arg = [&](const char* name) { return orvel::utf8_from_path(file(name)); };
  if (!orvel::write_file_replacing(file("rom"), rom()) ||
      !orvel::write_file_replacing(file("target"), edited_target()) ||
      orvel::test::run_program(
          {"xdelta3", "-e", "-f", "-s", arg("rom"), arg("target"), arg("patch")}) != 0) {
    state.SkipWithError("xdelta3 could not make the patch (scripts/setup installs it)");
    return;
  }
  auto patch = orvel::read_file(file("patch"));
  if (!patch) {
    state.SkipWithError(patch.error().c_str());
    return;
  }
  run(state, *patch);
}
BENCHMARK(BM_Xdelta)->Unit(benchmark::kMillisecond);

}  // namespace
