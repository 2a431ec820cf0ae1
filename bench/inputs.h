// The inputs that benchmarks read from the test data (../shared/testdata beside the sources,
// or the folder in ORVEL_TESTDATA). A missing input ends the program with a message and exit
// code 1, so that a run never reports figures of nothing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/utf8path.h"

namespace orvel::bench {

[[noreturn]] inline void missing_input(const std::string& what) {
  std::fprintf(stderr, "missing input: %s (set ORVEL_TESTDATA to the test data folder)\n",
               what.c_str());
  std::exit(1);
}

inline std::filesystem::path testdata_dir() {
  if (const char* dir = std::getenv("ORVEL_TESTDATA"); dir && *dir) return dir;
  return std::filesystem::path(ORVEL_SOURCE_DIR) / ".." / "shared" / "testdata";
}

// `relative` inside the test data; ends the program when it is not there.
inline std::filesystem::path testdata(const std::string& relative) {
  const std::filesystem::path p = testdata_dir() / relative;
  std::error_code ec;
  if (!std::filesystem::exists(p, ec)) missing_input(p.string());
  return p;
}

// For the benchmarks that start the real program: ends with "missing input" when `program`
// is no file or no X display is set.
inline void require_program_and_display(const std::filesystem::path& program) {
  if (!std::filesystem::is_regular_file(program)) {
    std::fprintf(stderr, "missing input: no program at %s\n",
                 orvel::utf8_from_path(program).c_str());
    std::exit(1);
  }
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "missing input: no X display in DISPLAY (run it under xvfb-run -a)\n");
    std::exit(1);
  }
}

}  // namespace orvel::bench
