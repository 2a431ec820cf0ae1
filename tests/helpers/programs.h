// Runs a tool of the machine (xdelta3, openssl, zip, unzip) with an argument vector, its output
// discarded. The Windows tests run under Wine, where the tools are the machine's own Linux
// programs: Wine starts those too, given their Unix path, and every argument naming a Windows
// file, and the working folder, is handed over in Unix form. On a Windows without Wine the tool is
// looked up on PATH.
#pragma once

#ifdef _WIN32
#include <io.h>
#include <windows.h>
// windows.h defines these two as nothing; our code uses them as names.
#undef near
#undef far
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
extern char** environ;
#endif

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace orvel::test {

#ifdef _WIN32
// Wine's own call from a Windows path to the Unix one; null outside Wine.
inline char* wine_unix_name(const std::string& path) {
  using Fn = char*(__cdecl*)(const wchar_t*);
  static const Fn fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (!fn) return nullptr;
  const std::wstring wide(std::filesystem::path(std::u8string(path.begin(), path.end())).native());
  return fn(wide.c_str());
}

inline bool under_wine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll"), "wine_get_version") != nullptr;
}

// The tool and its arguments as they are started; nothing when the tool is not there.
inline std::optional<std::pair<std::filesystem::path, std::vector<std::string>>> tool_command(
    const std::vector<std::string>& args) {
  if (args.empty()) return std::nullopt;
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (!under_wine()) {
    auto program = find_program(args[0]);
    if (!program) return std::nullopt;
    return std::pair{*program, rest};
  }
  for (std::string& a : rest) {
    // "C:\..." or "Z:\...": a file of the test.
    if (a.size() < 3 || a[1] != ':' || (a[2] != '\\' && a[2] != '/')) continue;
    if (char* unix_path = wine_unix_name(a)) {
      a = unix_path;
      HeapFree(GetProcessHeap(), 0, unix_path);
    }
  }
  for (const char* dir : {"Z:\\usr\\bin\\", "Z:\\bin\\"}) {
    std::filesystem::path p = std::string(dir) + args[0];
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return std::pair{p, rest};
  }
  return std::nullopt;
}

// Under Wine a Linux program runs beside the Windows process, which cannot wait for it (the
// handle CreateProcessW gives for it tells no exit code): a shell runs it, in the Unix
// form of `working_dir` when given, and leaves its exit status in a file, which is waited for.
inline int run_unix_program(const std::filesystem::path& program,
                            const std::vector<std::string>& args,
                            const std::optional<std::filesystem::path>& working_dir) {
  static int counter = 0;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path status = std::filesystem::path(temp) /
      (L"orvel-tool-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
       std::to_wstring(counter++) + L".status");
  // The Unix form of a Windows path; none when it has none.
  auto unix_form = [](const std::filesystem::path& p) -> std::optional<std::string> {
    const std::u8string text = p.u8string();
    char* name = wine_unix_name(std::string(text.begin(), text.end()));
    if (!name) return std::nullopt;
    std::string out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return out;
  };
  const auto unix_status = unix_form(status), unix_program = unix_form(program);
  const auto unix_dir = working_dir ? unix_form(*working_dir) : std::optional<std::string>(".");
  if (!unix_status || !unix_program || !unix_dir) return -1;
  // The status file and the folder go as arguments, which keep every character (the
  // environment's narrow form would not). A folder it cannot enter counts as a failed run
  // (status 126), not as the tool's own.
  std::vector<std::string> sh_args = {
      "-c",
      "d=$1; s=$2; shift 2; if cd \"$d\" 2>/dev/null; then \"$0\" \"$@\" >/dev/null 2>&1; c=$?; "
      "else c=126; fi; echo $c > \"$s.tmp\"; mv \"$s.tmp\" \"$s\"",
      *unix_program, *unix_dir, *unix_status};
  sh_args.insert(sh_args.end(), args.begin(), args.end());
  auto child = start_process(std::filesystem::path(L"Z:\\bin\\sh"), sh_args, std::nullopt);
  if (!child) return -1;
  child->detach();
  for (int i = 0; i < 120000 / 5; ++i) {
    std::error_code ec;
    if (std::filesystem::exists(status, ec)) {
      FILE* f = _wfopen(status.c_str(), L"rb");
      int code = -1;
      if (f) {
        if (std::fscanf(f, "%d", &code) != 1) code = -1;
        std::fclose(f);
      }
      std::filesystem::remove(status, ec);
      return code;
    }
    Sleep(5);
  }
  return -1;
}

// Runs the tool in `working_dir` when given; its exit code, or -1 when it could not be run.
inline int run_program(const std::vector<std::string>& args,
                       const std::optional<std::filesystem::path>& working_dir = std::nullopt) {
  auto command = tool_command(args);
  if (!command) return -1;
  if (under_wine()) return run_unix_program(command->first, command->second, working_dir);
  if (working_dir) {
    auto child = start_process(command->first, command->second, working_dir);
    return child ? child->wait().value_or(-1) : -1;
  }
  auto child = start_process_reading_output(command->first, command->second);
  if (!child) return -1;
  char buf[4096];
  while (_read(child->output_fd, buf, sizeof buf) > 0) {
  }
  _close(child->output_fd);
  return child->process.wait().value_or(-1);
}

// Ends a program started for a test and waits for it.
inline void stop_program(ChildProcess& child) {
  if (!child.valid()) return;
  TerminateProcess(reinterpret_cast<HANDLE>(child.id()), 1);
  child.wait();
}
inline void close_output(int fd) { _close(fd); }
#else
inline bool under_wine() { return false; }

inline std::optional<std::pair<std::filesystem::path, std::vector<std::string>>> tool_command(
    const std::vector<std::string>& args) {
  if (args.empty()) return std::nullopt;
  auto program = find_program(args[0]);
  if (!program) return std::nullopt;
  return std::pair{*program, std::vector<std::string>(args.begin() + 1, args.end())};
}

inline void stop_program(ChildProcess& child) {
  if (!child.valid()) return;
  ::kill(static_cast<pid_t>(child.id()), SIGTERM);
  child.wait();
}
inline void close_output(int fd) { ::close(fd); }

inline int run_program(const std::vector<std::string>& args,
                       const std::optional<std::filesystem::path>& working_dir = std::nullopt) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (working_dir) posix_spawn_file_actions_addchdir_np(&actions, working_dir->c_str());
  pid_t pid;
  int e = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (e != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

// Whether the tool is there to be run.
inline bool have_program(const std::string& name) { return tool_command({name}).has_value(); }

}  // namespace orvel::test
