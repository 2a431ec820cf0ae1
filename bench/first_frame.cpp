// Times the real program from its start to its first drawn frame with an empty library and
// with generated libraries (see library_gen.h), in alternating rounds, on the X display in
// DISPLAY (Xvfb with software OpenGL serves). Each start runs a copy of the program beside a
// data folder of its own; the program writes the time of each frame to ORVEL_FRAME_LOG.
// Usage: first_frame PROGRAM [rounds=5] [ROMs...=0 20000 100000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/utf8path.h"
#include "helpers/programs.h"
#include "helpers/system_calls.h"
#include "inputs.h"
#include "library_gen.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
      .count();
}

// Seconds from the start to the first frame; negative when none came within 30 s.
double first_frame(const fs::path& program, const fs::path& log) {
  fs::remove(log);
  const int64_t start = now_us();
  auto child = orvel::start_process(program, {"--lang", "de", "--theme", "dark"}, std::nullopt);
  if (!child) {
    std::fprintf(stderr, "%s: %s\n", orvel::utf8_from_path(program).c_str(), child.error().c_str());
    return -1;
  }
  double seconds = -1;
  while (now_us() - start < 30'000'000) {
    std::ifstream in(log);
    long long at = 0;
    if (in >> at) {
      seconds = static_cast<double>(at - start) / 1e6;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  orvel::test::stop_program(*child);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [rounds=5] [ROMs...]\n", argv[0]);
    return 2;
  }
  const fs::path program = fs::absolute(argv[1]);
  orvel::bench::require_program_and_display(program);
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 5;
  std::vector<size_t> sizes;
  for (int i = 3; i < argc; ++i) sizes.push_back(std::stoull(argv[i]));
  if (sizes.empty()) sizes = {0, 20000, 100000};

  const fs::path base = fs::temp_directory_path() /
                        ("orvel_first_frame_" + std::to_string(orvel::test::process_id()));
  fs::remove_all(base);
  std::vector<fs::path> programs;
  for (size_t n : sizes)
    programs.push_back(orvel::program_beside_library(program, base / std::to_string(n), n));
  const fs::path log = base / "frames.log";
  orvel::test::set_env("ORVEL_FRAME_LOG", orvel::utf8_from_path(log));

  std::vector<std::vector<double>> times(sizes.size());
  for (int round = 0; round < rounds; ++round)
    for (size_t k = 0; k < sizes.size(); ++k) {
      // Each round starts with another size, so none always runs first.
      const size_t i = (k + static_cast<size_t>(round)) % sizes.size();
      const double s = first_frame(programs[i], log);
      if (s < 0) {
        std::fprintf(stderr, "no frame within 30 s at %zu ROMs\n", sizes[i]);
        fs::remove_all(base);
        return 1;
      }
      times[i].push_back(s);
    }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double empty = median(times[0]);
  for (size_t i = 0; i < sizes.size(); ++i) {
    const double m = median(times[i]);
    std::printf("%7zu ROMs: first frame %.3f s (median of %d, %.2fx the first size's)\n", sizes[i],
                m, rounds, m / empty);
  }
  fs::remove_all(base);
  return 0;
}
