// A stand-in emulator in the form of the system's programs, for the tests that start
// emulators: a shell script on Linux, a copy of the test program orvel_test_emulator.exe on
// Windows. Both work beside themselves the same way: "record.txt" gets the working folder and
// then each argument, one a line; with `keep` the file named by the first argument is first
// copied to "kept.bin"; with `hold` the program then runs on until "quit" appears there.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/utf8path.h"
#include "helpers/pe_builder.h"
#include "helpers/temp_dir.h"

#ifdef _WIN32
#include <winerror.h>

#include "platform/windows/wide.h"
#else
#include <cerrno>
#endif

namespace orvel::test {

// What the emulator noted when it ran.
struct EmulatorRecord {
  std::filesystem::path folder;   // its working folder
  std::vector<std::string> args;  // UTF-8, without the program itself
};

// True once `done` holds, checked for up to ten seconds.
template <typename F>
bool wait_until(F&& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Writes a file at `path` that the system refuses to start: a program's first bytes, neither
// marked executable (Linux) nor a whole program (Windows).
inline void write_unstartable_program(const std::filesystem::path& path) {
  write_text(path, "MZ");
  std::filesystem::permissions(path, std::filesystem::perms(0644));
}

// The system's text for why a file like that, named `file_name`, does not start.
inline std::string unstartable_program_reason([[maybe_unused]] std::string_view file_name) {
#ifdef _WIN32
  return system_error_text(ERROR_BAD_EXE_FORMAT, file_name);
#else
  return std::strerror(EACCES);
#endif
}

struct EmulatorOptions {
  bool hold = false;  // runs on until quit()
  bool keep = false;  // copies the file of its first argument to "kept.bin"
};

// The icon of the test program (made by the build, see orvel_test_emulator): a square of
// this side in `GROUND`, its top-left quarter in `CORNER`, fully opaque.
struct TestProgramIcon {
  static constexpr uint32_t SIDE = 64;
  static constexpr std::array<uint8_t, 3> CORNER{220, 40, 20};
  static constexpr std::array<uint8_t, 3> GROUND{20, 160, 170};
};

// Writes a program file that carries the test program's icon as `stem` + ".exe" in `folder`:
// on Windows the test program itself, as the linker wrote it; elsewhere a built executable
// with the same picture.
inline std::filesystem::path write_program_with_icon(const std::filesystem::path& folder,
                                                     std::string_view stem) {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  const fs::path program = folder / utf8_path(std::string(stem) + ".exe");
#ifdef _WIN32
  fs::copy_file(utf8_path(ORVEL_TEST_EMULATOR), program, fs::copy_options::overwrite_existing);
#else
  using Icon = TestProgramIcon;
  Bytes bmp = dib_header(Icon::SIDE, Icon::SIDE, 32);
  for (uint32_t row = 0; row < Icon::SIDE; ++row) {  // bottom-up
    const uint32_t y = Icon::SIDE - 1 - row;
    for (uint32_t x = 0; x < Icon::SIDE; ++x) {
      const auto& c = x < Icon::SIDE / 2 && y < Icon::SIDE / 2 ? Icon::CORNER : Icon::GROUND;
      bmp.insert(bmp.end(), {c[2], c[1], c[0], 255});
    }
  }
  add_mask(bmp, Icon::SIDE, Icon::SIDE, nullptr);
  const Bytes exe = exe_with_icons(
      {{uint8_t(Icon::SIDE), uint8_t(Icon::SIDE), 32, uint32_t(bmp.size()), 1}}, {bmp});
  write_text(program, std::string(exe.begin(), exe.end()));
#endif
  return program;
}

class RecordingEmulator {
 public:
  using Options = EmulatorOptions;

  // Writes the program into `folder` as `stem` with the system's program ending.
  explicit RecordingEmulator(std::filesystem::path folder, Options options = {},
                             std::string_view stem = "emu")
      : folder_(std::move(folder)) {
    namespace fs = std::filesystem;
    fs::create_directories(folder_);
#ifdef _WIN32
    program_ = folder_ / utf8_path(std::string(stem) + ".exe");
    fs::copy_file(utf8_path(ORVEL_TEST_EMULATOR), program_, fs::copy_options::overwrite_existing);
    std::string lines;
    if (options.keep) lines += "keep\n";
    if (options.hold) lines += "hold\n";
    write_text(folder_ / utf8_path(std::string(stem) + ".options"), lines);
#else
    program_ = folder_ / utf8_path(std::string(stem) + ".sh");
    std::string body =
        "#!/bin/sh\n"
        "here=$(dirname \"$0\")\n";
    if (options.keep)
      body +=
          "[ $# -gt 0 ] && cp \"$1\" \"$here/kept.tmp\" && "
          "mv \"$here/kept.tmp\" \"$here/kept.bin\"\n";
    body +=
        "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$here/record.tmp\"\n"
        "mv \"$here/record.tmp\" \"$here/record.txt\"\n";
    if (options.hold)
      body +=
          "i=0\n"
          "while [ ! -e \"$here/quit\" ] && [ $i -lt 3000 ]; do sleep 0.02; i=$((i+1)); done\n";
    write_text(program_, body);
    fs::permissions(program_, fs::perms(0755));
#endif
  }
  RecordingEmulator(const RecordingEmulator&) = delete;
  RecordingEmulator& operator=(const RecordingEmulator&) = delete;

  // Lets a held program go and waits until no copy of it runs any more: only then can its
  // file be removed on Windows, and its folder with it.
  ~RecordingEmulator() {
    quit();
    wait_until([&] {
      std::error_code ec;
      std::filesystem::remove(program_, ec);
      return !std::filesystem::exists(program_, ec);
    });
  }

  const std::filesystem::path& program() const { return program_; }
  const std::filesystem::path& folder() const { return folder_; }

  // The record of the last start, once it is there; taken away, so the next start writes anew.
  std::optional<EmulatorRecord> take_record() {
    const std::filesystem::path file = folder_ / "record.txt";
    // A record holds at least the folder line: an empty read (seen once under Wine, the file
    // just renamed into place) is read again.
    std::string text;
    if (!wait_until([&] { return !(text = read_text(file)).empty(); })) return std::nullopt;
    std::filesystem::remove(file);
    EmulatorRecord record;
    bool first = true;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      at = end + 1;
      if (first)
        record.folder = utf8_path(line);
      else
        record.args.push_back(std::move(line));
      first = false;
    }
    return record;
  }

  // The bytes of the file the program was given, once it has copied them.
  std::optional<std::string> kept() const {
    const std::filesystem::path file = folder_ / "kept.bin";
    if (!wait_until([&] { return std::filesystem::exists(file); })) return std::nullopt;
    return read_text(file);
  }

  // Lets a held program end (into the folder only while it is there).
  void quit() { std::ofstream(folder_ / "quit", std::ios::binary).flush(); }

  // Leaves a file of the program's name that the system refuses to start.
  void make_unstartable() { write_unstartable_program(program_); }
  std::string file_name() const { return utf8_file_name(program_); }

 private:
  std::filesystem::path folder_;
  std::filesystem::path program_;
};

}  // namespace orvel::test
