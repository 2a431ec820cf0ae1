// Starting programs with an argument vector in a chosen working folder, and waiting for them.
// One interface; the implementations live in linux/ and windows/.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvel {

// A started child process. Move-only. A process that is neither waited for nor detached is
// detached when the handle goes away, so no child is ever left unreaped.
class ChildProcess {
 public:
  ChildProcess() = default;
  // A process id on Linux, a process handle on Windows: pointer-sized.
  explicit ChildProcess(std::intptr_t native) : native_(native) {}
  ChildProcess(ChildProcess&& o) noexcept : native_(o.native_) { o.native_ = -1; }
  ChildProcess& operator=(ChildProcess&& o) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  bool valid() const { return native_ >= 0; }
  std::intptr_t id() const { return native_; }

  // Blocks until the process ends and releases it; its exit code, or none when the wait
  // failed or it ended by a signal.
  std::optional<int> wait();
  // Lets the process run on; it is reaped in the background when it ends.
  void detach();

 private:
  std::intptr_t native_ = -1;
};

// Starts `program` with `args` (argv[1..]; argv[0] is the program path), in `working_dir`
// when given, with the standard streams inherited and no other open file. Error: the
// system's text.
std::expected<ChildProcess, std::string> start_process(
    const std::filesystem::path& program, const std::vector<std::string>& args,
    const std::optional<std::filesystem::path>& working_dir);

// Starts `program` like start_process (no working folder), with standard input from /dev/null,
// standard error dropped, and standard output going into a pipe. The caller owns the pipe's
// reading end (close-on-exec; on Windows a C runtime descriptor, not inherited) and closes it.
struct ProcessWithOutput {
  ChildProcess process;
  int output_fd = -1;
};
std::expected<ProcessWithOutput, std::string> start_process_reading_output(
    const std::filesystem::path& program, const std::vector<std::string>& args);

// The program `name` in the folders of PATH, as the shell would find it; a name holding a '/'
// (or on Windows a '\\') is taken as it is when it names an executable file. On Windows a name
// without an extension is tried with those of PATHEXT. None when there is no such program.
std::optional<std::filesystem::path> find_program(const std::string& name);

}  // namespace orvel
