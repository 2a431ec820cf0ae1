#include "core/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/unicode.h"

namespace orvel {

std::string os_error_text(int err) { return std::strerror(err); }

Result<std::vector<uint8_t>> read_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return fail(os_error_text(e));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(os_error_text(S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
  }
  std::vector<uint8_t> out;
  try {
    out.resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return fail(os_error_text(ENOMEM));
  }
  size_t got = 0;
  while (true) {
    if (got == out.size()) {
      // The file may have grown since fstat; read on until the end.
      uint8_t probe[65536];
      ssize_t n = ::read(fd, probe, sizeof probe);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int e = errno;
        ::close(fd);
        return fail(os_error_text(e));
      }
      if (n == 0) break;
      out.insert(out.end(), probe, probe + n);
      got = out.size();
      continue;
    }
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      return fail(os_error_text(e));
    }
    if (n == 0) {
      out.resize(got);
      break;
    }
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return out;
}

namespace {

constexpr size_t PROGRESS_PIECE = size_t{1} << 20;

Result<void> write_replacing(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                             const std::filesystem::path& tmp_path, const Progress& progress,
                             std::string_view task) {
  const std::string name =
      progress ? utf8_lossy(std::string_view(path.filename().native())) : std::string();
  int fd = ::open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(os_error_text(errno));
  auto bail = [&](int e) -> Result<void> {
    ::close(fd);
    ::unlink(tmp_path.c_str());
    return fail(os_error_text(e));
  };
  size_t done = 0;
  while (done < bytes.size()) {
    // With someone listening, a MiB at a time, so that the reports keep coming.
    const size_t want =
        progress ? std::min(PROGRESS_PIECE, bytes.size() - done) : bytes.size() - done;
    ssize_t n = ::write(fd, bytes.data() + done, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return bail(errno);
    done += static_cast<size_t>(n);
    if (progress) progress({task, name, done, bytes.size(), 0, 0});
  }
  if (::fsync(fd) != 0) return bail(errno);
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(tmp_path.c_str());
    return fail(os_error_text(e));
  }
  if (::rename(tmp_path.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp_path.c_str());
    return fail(os_error_text(e));
  }
  return {};
}

}  // namespace

Result<void> write_file_replacing(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                  const std::filesystem::path& tmp_path) {
  return write_replacing(path, bytes, tmp_path, {}, {});
}

Result<void> write_file_replacing(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                  const Progress& progress, std::string_view task) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  return write_replacing(path, bytes, tmp, progress, task);
}

Result<std::vector<uint8_t>> read_file(const std::filesystem::path& path, const Progress& progress,
                                       std::string_view task) {
  if (!progress) return read_file(path);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  auto bail = [&](int e) -> Result<std::vector<uint8_t>> {
    ::close(fd);
    return fail(os_error_text(e));
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return bail(errno);
  if (!S_ISREG(st.st_mode)) return bail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  const std::string name = utf8_lossy(std::string_view(path.filename().native()));
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  std::vector<uint8_t> out;
  size_t got = 0;
  try {
    out.resize(static_cast<size_t>(size));
    while (true) {
      // The file may have grown since fstat; read on until the end.
      if (got == out.size()) out.resize(got + PROGRESS_PIECE);
      ssize_t n = ::read(fd, out.data() + got, std::min(PROGRESS_PIECE, out.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return bail(errno);
      if (n == 0) break;
      got += static_cast<size_t>(n);
      progress({task, name, std::min<uint64_t>(got, size), size, 0, 0});
    }
  } catch (const std::bad_alloc&) {
    return bail(ENOMEM);
  }
  ::close(fd);
  out.resize(got);
  return out;
}

Result<void> write_file_replacing(const std::filesystem::path& path,
                                  std::span<const uint8_t> bytes) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  return write_file_replacing(path, bytes, tmp);
}

}  // namespace orvel
