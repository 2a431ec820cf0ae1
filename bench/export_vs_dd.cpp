// Times the patched export as the program does it (apply_hack_set reads the stored ROM and the
// hack, write_file_replacing writes the result and flushes it to disk) against a durable copy
// of the same ROM (`dd bs=4M conv=fsync`) and a plain `cp`, in alternating rounds, and reports
// the medians and the export's peak memory (each export runs in a child process of its own).
// Usage: export_vs_dd [MiB=64] [rounds=7] [scratch=/tmp]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../tests/core/patch_helpers.h"
#include "core/fileio.h"
#include "library/apply.h"
#include "library/paths.h"
#include "platform/process.h"

namespace fs = std::filesystem;
using orvel::test::Bytes;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// A random ROM and a BPS patch with some 4000 scattered edits of 1 to 32 bytes.
void make_inputs(const fs::path& rom_path, const fs::path& patch_path, size_t size) {
  std::mt19937_64 rng(1);
  Bytes rom(size);
  for (size_t i = 0; i + 8 <= rom.size(); i += 8) {
    const uint64_t v = rng();
    std::memcpy(rom.data() + i, &v, 8);
  }
  Bytes target = rom;
  orvel::test::Bps bps(size, size);
  size_t pos = 0;
  for (int k = 0; k < 4000; ++k) {
    const size_t at = pos + rng() % (size / 4000 - 40);
    Bytes data(1 + rng() % 32);
    for (uint8_t& c : data) c = uint8_t(rng());
    if (at > pos) bps.source_read(at - pos);
    bps.target_read(data);
    std::copy(data.begin(), data.end(), target.begin() + static_cast<ptrdiff_t>(at));
    pos = at + data.size();
  }
  if (pos < size) bps.source_read(size - pos);
  const Bytes patch = bps.finish(rom, target);
  if (!orvel::write_file_replacing(rom_path, rom) ||
      !orvel::write_file_replacing(patch_path, patch)) {
    std::fprintf(stderr, "cannot write the inputs under %s\n", rom_path.parent_path().c_str());
    std::exit(1);
  }
}

// One export in a child process: its time, or a negative value on failure; `peak_kib` the
// child's peak resident memory.
double export_once(const orvel::DataPaths& paths, const orvel::Rom& rom, const fs::path& out,
                   long& peak_kib) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const auto t = Clock::now();
    auto result = orvel::apply_hack_set(paths, rom, rom.hack_sets[0].id, false);
    bool ok = result && orvel::write_file_replacing(out, result->data);
    double s = ok ? seconds_since(t) : -1;
    if (!result) std::fprintf(stderr, "export: %s\n", result.error().c_str());
    (void)!::write(fds[1], &s, sizeof s);
    ::_exit(ok ? 0 : 1);
  }
  ::close(fds[1]);
  double s = -1;
  if (pid < 0 || ::read(fds[0], &s, sizeof s) != sizeof s) s = -1;
  ::close(fds[0]);
  int status = 0;
  struct rusage use {};
  if (pid > 0) ::wait4(pid, &status, 0, &use);
  peak_kib = use.ru_maxrss;
  return s;
}

double run_tool(const char* program, const std::vector<std::string>& args) {
  const auto t = Clock::now();
  auto child = orvel::start_process(program, args, std::nullopt);
  if (!child) return -1;
  auto code = child->wait();
  return code == 0 ? seconds_since(t) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mib = argc > 1 ? std::stoull(argv[1]) : 64;
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 7;
  const fs::path scratch = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path();
  const fs::path base = scratch / ("orvel_export_bench_" + std::to_string(::getpid()));
  fs::remove_all(base);
  const orvel::DataPaths paths = orvel::make_data_paths(base / "RomDatenbank");
  fs::create_directories(paths.roms_dir);
  fs::create_directories(paths.hacks_dir);

  orvel::Rom rom;
  rom.id = 1;
  rom.system = orvel::System::Gba;
  rom.name = "Game";
  rom.file = "1__Game.gba";
  orvel::HackSet set;
  set.id = 2;
  orvel::Hack hack;
  hack.id = 3;
  hack.name = "Edits";
  hack.file = "3__Edits.bps";
  hack.format = "BPS";
  set.hacks.push_back(hack);
  rom.hack_sets.push_back(set);
  rom.active_set = set.id;
  const fs::path rom_path = paths.roms_dir / rom.file;
  make_inputs(rom_path, paths.hacks_dir / hack.file, mib << 20);
  ::sync();

  const fs::path ours = base / "ours.gba", dd = base / "dd.gba", cp = base / "cp.gba";
  std::vector<double> t_ours, t_dd, t_cp;
  long peak = 0;
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < 3; ++k) {
      // Each round starts with another of the three, so none always runs first.
      switch ((round + k) % 3) {
        case 0: {
          long p = 0;
          const double s = export_once(paths, rom, ours, p);
          if (s < 0) return 1;
          t_ours.push_back(s);
          peak = std::max(peak, p);
          break;
        }
        case 1: {
          const double s = run_tool("/usr/bin/dd", {"if=" + rom_path.string(), "of=" + dd.string(),
                                                    "bs=4M", "conv=fsync", "status=none"});
          if (s < 0) return std::fprintf(stderr, "dd failed\n"), 1;
          t_dd.push_back(s);
          break;
        }
        default: {
          const double s = run_tool("/bin/cp", {rom_path.string(), cp.string()});
          if (s < 0) return std::fprintf(stderr, "cp failed\n"), 1;
          t_cp.push_back(s);
          break;
        }
      }
    }
    fs::remove(ours);
    fs::remove(dd);
    fs::remove(cp);
  }
  const double o = median(t_ours), d = median(t_dd), c = median(t_cp);
  std::printf(
      "%zu MiB, %d rounds (medians): export %.1f ms | dd bs=4M conv=fsync %.1f ms | cp %.1f ms | "
      "export/dd %.2f | export/cp %.2f | export peak RSS %.1f MiB (%.2fx the ROM)\n",
      mib, rounds, o * 1e3, d * 1e3, c * 1e3, o / d, o / c, peak / 1024.0,
      peak / 1024.0 / static_cast<double>(mib));
  fs::remove_all(base);
  return 0;
}
