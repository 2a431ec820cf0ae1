// CPU time the real program spends while the 3D cartridge view turns by itself: processor
// seconds (all threads, the GL driver's included) per 10 s of wall time, and the frames drawn
// meanwhile. Each program given is started in turn, in alternating rounds, with a small library
// of its own, on the X display in DISPLAY (Xvfb with software OpenGL serves, and there the swap
// does not wait for a display); the view is chosen with xdotool, as a user would.
// Usage: scene_cpu PROGRAM... [--rounds 3] [--seconds 10]
// Give the program before and after a change to compare them in one run.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "inputs.h"
#include "library_gen.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// utime + stime of the process and all its threads, in seconds.
double cpu_seconds(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stoull(f);
    if (i == 15) stime = std::stoull(f);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

size_t lines_in(const fs::path& file) {
  std::ifstream in(file);
  return static_cast<size_t>(std::count(std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>(), '\n'));
}

// Runs a tool to its end; its standard output.
std::string run_tool(const std::string& name, const std::vector<std::string>& args) {
  auto tool = orvel::find_program(name);
  if (!tool) return {};
  auto child = orvel::start_process_reading_output(*tool, args);
  if (!child) return {};
  std::string out;
  char buf[256];
  for (ssize_t n; (n = ::read(child->output_fd, buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<size_t>(n));
  ::close(child->output_fd);
  child->process.wait();
  return out;
}

struct Sample {
  double cpu = -1;  // per 10 s
  double fps = 0;
};

Sample measure(const fs::path& program, const fs::path& log, double seconds) {
  fs::remove(log);
  auto child = orvel::start_process(program, {"--lang", "de", "--theme", "dark"}, std::nullopt);
  if (!child) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), child.error().c_str());
    return {};
  }
  std::string window;
  for (int i = 0; i < 150 && window.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    window = run_tool("xdotool", {"search", "--onlyvisible", "--name", "^Orvel$"});
    if (auto nl = window.find('\n'); nl != std::string::npos) window.resize(nl);
  }
  Sample s;
  if (!window.empty()) {
    // The view switcher's 3D button once the window draws, then the pointer off the stage so
    // that nothing moves but the turn.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    run_tool("xdotool", {"mousemove", "--window", window, "147", "71", "click", "1"});
    run_tool("xdotool", {"mousemove", "--window", window, "1100", "740"});
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double cpu0 = cpu_seconds(child->id());
    const size_t frames0 = lines_in(log);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu1 = cpu_seconds(child->id());
    const size_t frames1 = lines_in(log);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    if (frames1 > frames0) {
      s.cpu = (cpu1 - cpu0) * 10.0 / wall;
      s.fps = static_cast<double>(frames1 - frames0) / wall;
    } else {
      std::fprintf(stderr, "%s: the 3D view drew no frame (the click missed it?)\n",
                   program.c_str());
    }
  } else {
    std::fprintf(stderr, "%s: the window never came up\n", program.c_str());
  }
  ::kill(static_cast<pid_t>(child->id()), SIGTERM);
  child->wait();
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> given;
  int rounds = 3;
  double seconds = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc)
      rounds = std::stoi(argv[++i]);
    else if (a == "--seconds" && i + 1 < argc)
      seconds = std::stod(argv[++i]);
    else
      given.push_back(fs::absolute(a));
  }
  if (given.empty()) {
    std::fprintf(stderr, "usage: %s PROGRAM... [--rounds 3] [--seconds 10]\n", argv[0]);
    return 2;
  }
  for (const fs::path& p : given) orvel::bench::require_program_and_display(p);
  if (!orvel::find_program("xdotool")) {
    std::fprintf(stderr, "missing input: xdotool is not installed\n");
    return 1;
  }

  const fs::path base = fs::temp_directory_path() / ("orvel_scene_cpu_" + std::to_string(getpid()));
  fs::remove_all(base);
  std::vector<fs::path> programs;
  for (size_t k = 0; k < given.size(); ++k)
    programs.push_back(orvel::program_beside_library(given[k], base / std::to_string(k), 3));
  const fs::path log = base / "frames.log";
  ::setenv("ORVEL_FRAME_LOG", log.c_str(), 1);

  std::vector<std::vector<double>> cpu(programs.size()), fps(programs.size());
  for (int round = 0; round < rounds; ++round)
    for (size_t k = 0; k < programs.size(); ++k) {
      const size_t i = (k + static_cast<size_t>(round)) % programs.size();
      const Sample s = measure(programs[i], log, seconds);
      if (s.cpu < 0) {
        fs::remove_all(base);
        return 1;
      }
      cpu[i].push_back(s.cpu);
      fps[i].push_back(s.fps);
    }
  for (size_t i = 0; i < programs.size(); ++i)
    std::printf("%s: %.2f CPU s per 10 s, %.0f frames/s (median of %d)\n", given[i].c_str(),
                median(cpu[i]), median(fps[i]), rounds);
  fs::remove_all(base);
  return 0;
}
