// DAT parsing throughput (a real clrmamepro DAT and a generated 100,000-entry XML DAT), the
// per-frame CRC lookup of the library views, and a 7.4 MB DAT of CRCs chosen to collide under
// a fixed multiplicative slot hash beside a DAT of the same size with ordinary CRCs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/dat.h"
#include "core/fileio.h"
#include "core/text.h"
#include "core/unicode.h"
#include "inputs.h"

namespace {

const std::string& playstation_text() {
  static const std::string text = [] {
    const auto path = orvel::bench::testdata("dat/Sony - PlayStation.dat");
    auto bytes = orvel::read_file(path);
    if (!bytes || bytes->empty()) orvel::bench::missing_input(path.string());
    return orvel::utf8_lossy(std::span<const uint8_t>(*bytes));
  }();
  return text;
}

const std::string& generated_xml() {
  static const std::string text = [] {
    std::string out =
        "<?xml "
        "version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Generated</name>\n\t</header>\n";
    uint32_t crc = 0x12345678;
    char buf[512];
    for (int i = 0; i < 100000; ++i) {
      crc = crc * 1664525u + 1013904223u;
      std::snprintf(buf, sizeof buf,
                    "\t<game name=\"Game %d &amp; Friends (USA)\">\n"
                    "\t\t<description>Game %d &amp; Friends (USA)</description>\n"
                    "\t\t<rom name=\"Game %d &amp; Friends (USA).sfc\" size=\"1048576\" "
                    "crc=\"%08x\" md5=\"0123456789abcdef0123456789abcdef\" "
                    "sha1=\"0123456789abcdef0123456789abcdef01234567\"/>\n\t</game>\n",
                    i, i, i, crc);
      out += buf;
    }
    out += "</datafile>\n";
    return out;
  }();
  return text;
}

// 7.4 MB of XML entries whose CRCs are chosen against the multiplier 0x9E3779B1 alone: times
// its inverse, the key k becomes the hash (k >> 14) | ((k & 0x3FFF) << 18), whose low bits are
// 0 to 4 for all 80,000 keys, so at every table size they form one run of slots. With `flood`
// false the CRCs come from an LCG.
std::string dat_of_size(bool flood, std::vector<uint32_t>* crcs = nullptr) {
  uint32_t inv = 0x9E3779B1u;
  for (int i = 0; i < 5; ++i) inv *= 2 - 0x9E3779B1u * inv;
  std::string out = "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>Flood</name></header>\n";
  char buf[256];
  uint32_t lcg = 1;
  for (uint32_t k = 0; out.size() < 7400000; ++k) {
    lcg = lcg * 1664525u + 1013904223u;
    uint32_t crc = flood ? inv * ((k >> 14) | ((k & 0x3FFFu) << 18)) : lcg;
    if (crcs) crcs->push_back(crc);
    std::snprintf(buf, sizeof buf,
                  "\t<game name=\"Game %06u\">\n\t\t<rom name=\"Game %06u.bin\" size=\"1\" "
                  "crc=\"%08x\"/>\n\t</game>\n",
                  k, k, crc);
    out += buf;
  }
  out += "</datafile>\n";
  return out;
}

void parse(benchmark::State& state, const std::string& text) {
  size_t entries = 0;
  for (auto _ : state) {
    auto r = orvel::parse_dat(text, "x");
    entries = r ? r->index.size() : 0;
    benchmark::DoNotOptimize(entries);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_ParsePlayStationDat(benchmark::State& state) { parse(state, playstation_text()); }
BENCHMARK(BM_ParsePlayStationDat)->Unit(benchmark::kMillisecond);

void BM_ParseGeneratedXml100k(benchmark::State& state) { parse(state, generated_xml()); }
BENCHMARK(BM_ParseGeneratedXml100k)->Unit(benchmark::kMillisecond);

void BM_ParseFloodingDat(benchmark::State& state) {
  static const std::string text = dat_of_size(true);
  parse(state, text);
}
BENCHMARK(BM_ParseFloodingDat)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_ParseSameSizeOrdinaryDat(benchmark::State& state) {
  static const std::string text = dat_of_size(false);
  parse(state, text);
}
BENCHMARK(BM_ParseSameSizeOrdinaryDat)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// One lookup per ROM of a library whose CRCs are all in the flooding DAT.
void BM_LookupInFloodedIndex(benchmark::State& state) {
  static std::vector<uint32_t> crcs;
  static const orvel::DatIndex index = [] {
    auto r = orvel::parse_dat(dat_of_size(true, &crcs), "x");
    return r ? std::move(r->index) : orvel::DatIndex();
  }();
  std::vector<std::string> keys;
  for (size_t i = 0; i < crcs.size(); i += crcs.size() / 2000)
    keys.push_back(orvel::crc_hex(crcs[i]));
  size_t found = 0;
  for (auto _ : state) {
    for (const std::string& c : keys) found += orvel::dat_game_name(index, c, "").has_value();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}
BENCHMARK(BM_LookupInFloodedIndex)->Unit(benchmark::kMicrosecond);

// The lookup of the views: the CRC texts of a library, half of them known to the index.
// The DAT files of the test data, loaded; ends the program when they hold no checksum.
orvel::DatFolder real_dat_folder() {
  const auto dir = orvel::bench::testdata("dat");
  orvel::DatFolder folder = orvel::load_dat_folder(dir);
  if (folder.index.size() == 0) orvel::bench::missing_input("DAT files in " + dir.string());
  return folder;
}

void BM_DatGameName(benchmark::State& state) {
  static const orvel::DatFolder folder = real_dat_folder();
  std::vector<std::string> crcs;
  folder.index.for_each([&](uint32_t crc, std::string_view) {
    if (crcs.size() < 5000) crcs.push_back(orvel::crc_hex(crc));
  });
  for (uint32_t i = 0; i < 5000; ++i) crcs.push_back(orvel::crc_hex(i * 2654435761u));
  size_t found = 0;
  for (auto _ : state) {
    for (const std::string& c : crcs)
      found += orvel::dat_game_name(folder.index, c, "").has_value();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * crcs.size()));
}
BENCHMARK(BM_DatGameName);

void BM_LoadRealDatFolder(benchmark::State& state) {
  real_dat_folder();
  for (auto _ : state) {
    auto f = real_dat_folder();
    benchmark::DoNotOptimize(f.index.size());
  }
}
BENCHMARK(BM_LoadRealDatFolder)->Unit(benchmark::kMillisecond);

}  // namespace
