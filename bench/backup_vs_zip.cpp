// Times a backup of a data folder of mixed data (half text-like, half random, as ROM hacks,
// notes and saves beside disc images) against `zip -6 -r` on the same folder, and shows
// `pigz -6` on a tar of that folder as the scale of what the cores can do. Runs alternate
// (ours, zip, pigz) and the medians are printed. The largest gap between two progress frames
// during our backup is measured as the shell would draw them (one at most every 40 ms, each
// when a progress report comes in).
//   Usage: backup_vs_zip [MiB=1024] [rounds=3] [scratch=/tmp]
// The data is made under the scratch folder and removed afterwards. Exits non-zero when a
// peer is missing (after the runs that could be made).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "library/backup.h"
#include "platform/process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Text of words drawn from a small vocabulary, which Deflate shrinks to about a third.
void text_like(std::vector<char>& out, std::mt19937_64& rng) {
  static const char* words[] = {"Super",  "Mario", "World", "(USA)",  "[!]",    "hack",
                                "patch",  "level", "boss",  "castle", "secret", "exit",
                                "sprite", "music", "0x7E",  "ROM",    "notes:", "\n"};
  size_t i = 0;
  while (i < out.size()) {
    const char* w = words[rng() % (sizeof words / sizeof *words)];
    for (const char* c = w; *c && i < out.size(); ++c) out[i++] = *c;
    if (i < out.size()) out[i++] = ' ';
  }
}

void random_bytes(std::vector<char>& out, std::mt19937_64& rng) {
  for (size_t i = 0; i + 8 <= out.size(); i += 8) {
    uint64_t v = rng();
    std::copy_n(reinterpret_cast<const char*>(&v), 8, out.data() + i);
  }
}

void make_files(const fs::path& dir, uint64_t total_mib) {
  std::mt19937_64 rng(12345);
  std::vector<char> block(size_t{1} << 20);
  const uint64_t per_file = 32;  // MiB: a few large images and many small files
  for (uint64_t made = 0, n = 0; made < total_mib; ++n) {
    const uint64_t size = std::min(per_file, total_mib - made);
    const bool text = n % 2 == 0;
    std::ofstream out(dir / (text ? "attachments" : "roms") /
                          (std::to_string(n + 1) + "__Game " + std::to_string(n) + ".bin"),
                      std::ios::binary);
    for (uint64_t m = 0; m < size; ++m) {
      if (text)
        text_like(block, rng);
      else
        random_bytes(block, rng);
      out.write(block.data(), std::streamsize(block.size()));
    }
    made += size;
  }
  // Many small files too: covers, saves, hacks.
  for (int i = 0; i < 400; ++i) {
    std::vector<char> small(4096 + size_t(i) * 97);
    if (i % 2)
      text_like(small, rng);
    else
      random_bytes(small, rng);
    std::ofstream(dir / "saves" / (std::to_string(1000 + i) + "__save.srm"), std::ios::binary)
        .write(small.data(), std::streamsize(small.size()));
  }
  std::ofstream(dir / "db.json") << "{}";
}

std::optional<fs::path> program(const char* name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
    if (fs::exists(fs::path(dir) / name)) return fs::path(dir) / name;
  return std::nullopt;
}

// Seconds the program took, or nothing when it failed.
std::optional<double> timed(const fs::path& exe, const std::vector<std::string>& args,
                            const fs::path& cwd) {
  auto t = Clock::now();
  auto child = orvel::start_process(exe, args, cwd);
  if (!child) {
    std::fprintf(stderr, "%s: %s\n", exe.c_str(), child.error().c_str());
    return std::nullopt;
  }
  auto code = child->wait();
  if (!code || *code != 0) {
    std::fprintf(stderr, "%s exited with %d\n", exe.c_str(), code ? *code : -1);
    return std::nullopt;
  }
  return seconds_since(t);
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t mib = argc > 1 ? std::stoull(argv[1]) : 1024;
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 3;
  const fs::path scratch = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path();
  const fs::path base = scratch / "orvel_backup_bench";
  fs::remove_all(base);
  const fs::path data = base / "RomDatenbank";
  for (const char* d :
       {"roms", "hacks", "covers", "attachments", "saves", "emulatoren", "tmp", "dats"})
    fs::create_directories(data / d);
  auto t = Clock::now();
  make_files(data, mib);
  ::sync();  // written back, so that the timings leave out the page cache flush
  std::printf("made %llu MiB of mixed files in %.1f s; %u cores\n", (unsigned long long)mib,
              seconds_since(t), std::thread::hardware_concurrency());

  const auto zip = program("zip");
  const auto pigz = program("pigz");
  const auto tar = program("tar");
  if (!zip) std::printf("zip is not installed: the zip -6 -r peer is left out\n");
  if (!pigz || !tar) std::printf("pigz or tar is not installed: the pigz -6 scale is left out\n");
  const fs::path tarball = base / "data.tar";
  if (pigz && tar) timed(*tar, {"-cf", tarball.string(), "RomDatenbank"}, base);

  std::vector<double> ours_s, zip_s, pigz_s, gaps_ms;
  uint64_t ours_bytes = 0, zip_bytes = 0, pigz_bytes = 0;
  for (int round = 1; round <= rounds; ++round) {
    const fs::path ours = base / "ours.zip";
    // Frames as the shell draws them: at a report, once 40 ms have passed since the last one.
    Clock::time_point last_frame = Clock::now();
    double largest_gap = 0;
    auto frame_at = [&](Clock::time_point now) {
      largest_gap = std::max(largest_gap,
                             std::chrono::duration<double, std::milli>(now - last_frame).count());
      last_frame = now;
    };
    t = Clock::now();
    auto r = orvel::create_backup(data, ours, {}, false, [&](const orvel::ProgressStep&) {
      const auto now = Clock::now();
      if (now - last_frame >= std::chrono::milliseconds(40)) frame_at(now);
    });
    frame_at(Clock::now());  // the first normal frame after the backup
    ours_s.push_back(seconds_since(t));
    gaps_ms.push_back(largest_gap);
    if (!r) {
      std::fprintf(stderr, "backup failed: %s\n", r.error().c_str());
      return 1;
    }
    ours_bytes = fs::file_size(ours);
    std::printf("round %d: create_backup %.2f s (largest frame gap %.0f ms)", round, ours_s.back(),
                gaps_ms.back());
    if (zip) {
      const fs::path theirs = base / "zip6.zip";
      fs::remove(theirs);
      if (auto s = timed(*zip, {"-6", "-r", "-q", theirs.string(), "RomDatenbank"}, base)) {
        zip_s.push_back(*s);
        zip_bytes = fs::file_size(theirs);
        std::printf(" | zip -6 -r %.2f s", *s);
      }
    }
    if (pigz && tar && fs::exists(tarball)) {
      const fs::path gz = base / "data.tar.gz";
      fs::remove(gz);
      if (auto s = timed(*pigz, {"-6", "-k", "-f", tarball.string()}, base)) {
        pigz_s.push_back(*s);
        pigz_bytes = fs::file_size(gz);
        std::printf(" | pigz -6 %.2f s", *s);
      }
    }
    std::printf("\n");
  }
  const double ours_m = median(ours_s);
  std::printf("median create_backup: %.2f s, %.0f MiB/s, %llu bytes, largest frame gap %.0f ms\n",
              ours_m, mib / ours_m, (unsigned long long)ours_bytes,
              *std::max_element(gaps_ms.begin(), gaps_ms.end()));
  if (!zip_s.empty())
    std::printf(
        "median zip -6 -r:     %.2f s, %.0f MiB/s, %llu bytes -> ours %.1fx faster, "
        "archive %+.2f %%\n",
        median(zip_s), mib / median(zip_s), (unsigned long long)zip_bytes, median(zip_s) / ours_m,
        100.0 * (double(ours_bytes) / double(zip_bytes) - 1));
  if (!pigz_s.empty())
    std::printf("median pigz -6 (tar): %.2f s, %.0f MiB/s, %llu bytes\n", median(pigz_s),
                mib / median(pigz_s), (unsigned long long)pigz_bytes);
  fs::remove_all(base);
  return zip && pigz && tar ? 0 : 2;
}
