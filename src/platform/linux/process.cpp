/*
 * Starts programs with posix_spawn and looks them up in PATH. Both start functions build a
 * null-terminated argv, describe the child's descriptors as file actions, and return a
 * ChildProcess that holds the process id, or the system's error text. That id must be reaped once:
 * wait does it in place, detach hands it to a background thread, and both clear native_ first so
 * that the handle cannot be used for it twice.
 */
#ifndef _WIN32
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace orvel {

std::optional<int> ChildProcess::wait() {
  if (!valid()) return std::nullopt;
  pid_t pid = static_cast<pid_t>(native_);
  native_ = -1;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  // A child ended by a signal has no exit code, so it gives none; a normal end gives 0 to 255.
  if (r != pid || !WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

void ChildProcess::detach() {
  if (!valid()) return;
  pid_t pid = static_cast<pid_t>(native_);
  native_ = -1;
  // A child that nobody waits for stays a zombie until its parent ends; a small thread
  // that waits for it keeps the process table clean.
  try {
    // The thread captures the id by value, since the handle may be gone before the child ends.
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // Without a thread the child is reaped when this program ends.
  }
}

std::expected<ChildProcess, std::string> start_process(
    const std::filesystem::path& program, const std::vector<std::string>& args,
    const std::optional<std::filesystem::path>& working_dir) {
  // The pointers borrow from program and args, which outlive the spawn call; the two extra slots
  // are argv[0] and the closing null.
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  // The posix_spawn functions return the error number instead of setting errno, hence strerror(e).
  if (int e = posix_spawn_file_actions_init(&actions); e != 0)
    return std::unexpected(std::string(std::strerror(e)));
  if (working_dir && !working_dir->empty()) {
    if (int e = posix_spawn_file_actions_addchdir_np(&actions, working_dir->c_str()); e != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return std::unexpected(std::string(std::strerror(e)));
    }
  }
  // The program gets the standard streams only, never a file or socket of ours that lacks
  // close-on-exec.
  if (int e = posix_spawn_file_actions_addclosefrom_np(&actions, 3); e != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return std::unexpected(std::string(std::strerror(e)));
  }
  pid_t pid = -1;
  int e = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (e != 0) return std::unexpected(std::string(std::strerror(e)));
  return ChildProcess(pid);
}

std::expected<ProcessWithOutput, std::string> start_process_reading_output(
    const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int fds[2];
  // Both ends are close-on-exec so that the child keeps just the copy that adddup2 puts on
  // descriptor 1.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
  posix_spawn_file_actions_t actions;
  if (int e = posix_spawn_file_actions_init(&actions); e != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return std::unexpected(std::string(std::strerror(e)));
  }
  int e = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Each step runs only if those before it worked, so e holds the first error and the cleanup
  // below serves success and failure alike.
  if (e == 0) e = posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (e == 0) e = posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (e == 0) e = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  // The parent's writing end is closed whether or not the spawn worked: a copy left open here
  // would keep the reader from seeing end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (e != 0) {
    ::close(fds[0]);
    return std::unexpected(std::string(std::strerror(e)));
  }
  return ProcessWithOutput{ChildProcess(pid), fds[0]};
}

std::optional<std::filesystem::path> find_program(const std::string& name) {
  if (name.empty()) return std::nullopt;
  // Folders can carry the execute permission too, so access alone would accept one.
  auto runnable = [](const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string::npos) {
    if (runnable(name)) return std::filesystem::path(name);
    return std::nullopt;
  }
  const char* env = std::getenv("PATH");
  // An unset PATH gets this fallback; PATH="/a::/b" tries /a/x, ./x and /b/x in that order for the
  // name x, and the first hit wins.
  std::string_view path = env ? env : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    size_t colon = path.find(':');
    std::string_view dir = path.substr(0, colon);
    // An empty entry means the working folder.
    std::filesystem::path candidate =
        (dir.empty() ? std::filesystem::path(".") : std::filesystem::path(dir)) / name;
    if (runnable(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    path.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

}  // namespace orvel
#endif
