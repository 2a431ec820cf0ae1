#include "platform/process.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>

#include "platform/command_line.h"
#include "platform/windows/wide.h"

namespace orvel {

std::optional<int> ChildProcess::wait() {
  if (!valid()) return std::nullopt;
  HANDLE process = reinterpret_cast<HANDLE>(native_);
  native_ = -1;
  DWORD code = 0;
  const bool ok = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
                  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  if (!ok) return std::nullopt;
  return static_cast<int>(code);
}

// Windows keeps no record of an ended child that nobody waits for: letting go of the handle is
// all.
void ChildProcess::detach() {
  if (!valid()) return;
  CloseHandle(reinterpret_cast<HANDLE>(native_));
  native_ = -1;
}

namespace {

std::wstring system_folder() {
  wchar_t buf[MAX_PATH];
  const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return L"C:\\Windows\\System32";
  return std::wstring(buf, n);
}

// The handles a child gets: its three standard streams, as inheritable copies of ours (or of
// the ones given), and nothing else: the attribute list names exactly these, so no other
// inheritable handle of the program leaks into the child.
class StandardHandles {
 public:
  StandardHandles() = default;
  StandardHandles(const StandardHandles&) = delete;
  StandardHandles& operator=(const StandardHandles&) = delete;
  ~StandardHandles() {
    for (HANDLE h : owned_) CloseHandle(h);
    if (attributes_) DeleteProcThreadAttributeList(attributes_);
  }

  // Sets stream `which` (0, 1, 2) from `source`, or from our own stream when null.
  void set(int which, HANDLE source) {
    if (!source) source = GetStdHandle(which == 0   ? STD_INPUT_HANDLE
                                       : which == 1 ? STD_OUTPUT_HANDLE
                                                    : STD_ERROR_HANDLE);
    if (!source || source == INVALID_HANDLE_VALUE) return;
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), source, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
      return;
    owned_.push_back(copy);
    streams_[which] = copy;
  }

  // Fills in the start-up information; false when the attribute list cannot be made.
  bool apply(STARTUPINFOEXW& info) {
    info.StartupInfo.cb = sizeof info.StartupInfo;
    if (owned_.empty()) return true;
    info.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
    info.StartupInfo.hStdInput = streams_[0];
    info.StartupInfo.hStdOutput = streams_[1];
    info.StartupInfo.hStdError = streams_[2];
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    attributes_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (!InitializeProcThreadAttributeList(attributes_, 1, 0, &size)) {
      attributes_ = nullptr;
      return false;
    }
    if (!UpdateProcThreadAttribute(attributes_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                   owned_.data(), owned_.size() * sizeof(HANDLE), nullptr,
                                   nullptr))
      return false;
    info.lpAttributeList = attributes_;
    info.StartupInfo.cb = sizeof info;
    return true;
  }

  bool inherits() const { return !owned_.empty(); }

 private:
  std::vector<HANDLE> owned_;
  HANDLE streams_[3] = {nullptr, nullptr, nullptr};
  std::vector<char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST attributes_ = nullptr;
};

std::expected<ChildProcess, std::string> create_process(
    const std::filesystem::path& program, const std::vector<std::string>& args,
    const std::optional<std::filesystem::path>& working_dir, StandardHandles& handles) {
  const std::string program_text = narrow(program.native());
  std::wstring application;
  std::string line;
  if (is_batch_file(program_text)) {
    // A batch file runs only inside cmd.exe, which reads its line by rules of its own.
    auto batch = batch_command_line(program_text, args);
    if (!batch) return std::unexpected(batch.error());
    application = system_folder() + L"\\cmd.exe";
    line = "cmd.exe /d /e:on /v:off /s /c " + *batch;
  } else {
    application = program.native();
    line = windows_command_line(program_text, args);
  }
  std::wstring command = widen(line);
  std::wstring folder;
  if (working_dir && !working_dir->empty()) folder = working_dir->native();

  STARTUPINFOEXW info{};
  if (!handles.apply(info)) return std::unexpected(system_error_text(GetLastError()));
  PROCESS_INFORMATION pi{};
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT |
                      (info.lpAttributeList ? EXTENDED_STARTUPINFO_PRESENT : 0);
  if (!CreateProcessW(application.c_str(), command.data(), nullptr, nullptr,
                      handles.inherits() ? TRUE : FALSE, flags, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &info.StartupInfo, &pi))
    return std::unexpected(system_error_text(GetLastError(), narrow(program.filename().native())));
  CloseHandle(pi.hThread);
  return ChildProcess(reinterpret_cast<std::intptr_t>(pi.hProcess));
}

HANDLE open_null(bool write) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
  return CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

std::expected<ChildProcess, std::string> start_process(
    const std::filesystem::path& program, const std::vector<std::string>& args,
    const std::optional<std::filesystem::path>& working_dir) {
  StandardHandles handles;
  for (int i = 0; i < 3; ++i) handles.set(i, nullptr);
  return create_process(program, args, working_dir, handles);
}

std::expected<ProcessWithOutput, std::string> start_process_reading_output(
    const std::filesystem::path& program, const std::vector<std::string>& args) {
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, nullptr, 0))
    return std::unexpected(system_error_text(GetLastError()));
  HANDLE null_in = open_null(false), null_err = open_null(true);
  std::expected<ChildProcess, std::string> child;
  {
    StandardHandles handles;
    handles.set(0, null_in);
    handles.set(1, write_end);
    handles.set(2, null_err);
    child = create_process(program, args, std::nullopt, handles);
  }
  // The child holds its own copies now: the pipe ends when the child's end closes.
  CloseHandle(write_end);
  if (null_in != INVALID_HANDLE_VALUE) CloseHandle(null_in);
  if (null_err != INVALID_HANDLE_VALUE) CloseHandle(null_err);
  if (!child) {
    CloseHandle(read_end);
    return std::unexpected(child.error());
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(read_end), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(read_end);
    return std::unexpected("cannot read the program's output");
  }
  return ProcessWithOutput{std::move(*child), fd};
}

std::optional<std::filesystem::path> find_program(const std::string& name) {
  if (name.empty()) return std::nullopt;
  auto runnable = [](const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
  };
  const std::filesystem::path given(widen(name));
  if (name.find_first_of("/\\:") != std::string::npos) {
    if (runnable(given)) return given;
    return std::nullopt;
  }
  auto env = [](const wchar_t* var) {
    std::wstring value(GetEnvironmentVariableW(var, nullptr, 0), L'\0');
    const DWORD n = GetEnvironmentVariableW(var, value.data(), static_cast<DWORD>(value.size()));
    value.resize(n < value.size() ? n : 0);
    return value;
  };
  std::vector<std::wstring> extensions;
  if (!given.has_extension()) {
    std::wstring pathext = env(L"PATHEXT");
    if (pathext.empty()) pathext = L".COM;.EXE;.BAT;.CMD";
    for (size_t at = 0; at <= pathext.size();) {
      const size_t semi = std::min(pathext.find(L';', at), pathext.size());
      if (semi > at) extensions.push_back(pathext.substr(at, semi - at));
      at = semi + 1;
    }
  } else {
    extensions.push_back(L"");
  }
  const std::wstring path = env(L"PATH");
  for (size_t at = 0; at <= path.size();) {
    const size_t semi = std::min(path.find(L';', at), path.size());
    std::wstring dir = path.substr(at, semi - at);
    at = semi + 1;
    if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"') dir = dir.substr(1, dir.size() - 2);
    if (dir.empty()) continue;
    for (const std::wstring& ext : extensions) {
      std::filesystem::path candidate = std::filesystem::path(dir) / (given.native() + ext);
      if (runnable(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace orvel
