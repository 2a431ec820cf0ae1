// Times a backup of a data folder full of already-compressed (random) files against
// `zip -6 -r` on the same folder. Usage: backup_vs_zip [MiB=2048] [scratch=/tmp]
// The data is made under the scratch folder and removed afterwards.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "library/backup.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void make_files(const fs::path& dir, uint64_t total_mib) {
  std::mt19937_64 rng(12345);
  std::vector<uint64_t> block(1 << 17);  // 1 MiB
  const uint64_t per_file = 32;          // MiB; ROM and disc images are large and few
  for (uint64_t made = 0, n = 0; made < total_mib; ++n) {
    uint64_t size = std::min(per_file, total_mib - made);
    std::ofstream out(
        dir / "roms" / (std::to_string(n + 1) + "__Game " + std::to_string(n) + ".bin"),
        std::ios::binary);
    for (uint64_t m = 0; m < size; ++m) {
      for (auto& w : block) w = rng();
      out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 8));
    }
    made += size;
  }
  std::ofstream(dir / "db.json") << "{}";
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t mib = argc > 1 ? std::stoull(argv[1]) : 2048;
  fs::path scratch = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
  fs::path base = scratch / "orvel_backup_bench";
  fs::remove_all(base);
  fs::path data = base / "RomDatenbank";
  for (const char* d :
       {"roms", "hacks", "covers", "attachments", "saves", "emulatoren", "tmp", "dats"})
    fs::create_directories(data / d);
  auto t = std::chrono::steady_clock::now();
  make_files(data, mib);
  ::sync();  // written-back data, so the timings do not include the page cache flush
  std::printf("made %llu MiB of random files in %.1f s\n", (unsigned long long)mib,
              seconds_since(t));

  for (int round = 1; round <= 3; ++round) {
    fs::path ours = base / "ours.zip";
    t = std::chrono::steady_clock::now();
    auto r = orvel::create_backup(data, ours, {}, false);
    double ours_s = seconds_since(t);
    if (!r) {
      std::fprintf(stderr, "backup failed: %s\n", r.error().c_str());
      return 1;
    }
    fs::path theirs = base / "zip6.zip";
    fs::remove(theirs);
    t = std::chrono::steady_clock::now();
    auto child = orvel::start_process("/usr/bin/zip",
                                      {"-6", "-r", "-q", theirs.string(), "RomDatenbank"}, base);
    if (!child) {
      std::fprintf(stderr, "zip: %s\n", child.error().c_str());
      return 1;
    }
    auto code = child->wait();
    double zip_s = seconds_since(t);
    std::printf(
        "round %d: create_backup %.2f s (%.0f MiB/s, %llu bytes) | zip -6 -r %.2f s (%.0f MiB/s, "
        "%llu bytes, exit %d) | ratio %.2f\n",
        round, ours_s, mib / ours_s, (unsigned long long)fs::file_size(ours), zip_s, mib / zip_s,
        (unsigned long long)fs::file_size(theirs), code ? *code : -1, ours_s / zip_s);
  }
  fs::remove_all(base);
  return 0;
}
