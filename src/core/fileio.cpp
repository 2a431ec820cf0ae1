#include "core/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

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

Result<void> write_file_replacing(const std::filesystem::path& path,
                                  std::span<const uint8_t> bytes,
                                  const std::filesystem::path& tmp_path) {
  int fd = ::open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(os_error_text(errno));
  auto bail = [&](int e) -> Result<void> {
    ::close(fd);
    ::unlink(tmp_path.c_str());
    return fail(os_error_text(e));
  };
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return bail(errno);
    done += static_cast<size_t>(n);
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

Result<void> write_file_replacing(const std::filesystem::path& path,
                                  std::span<const uint8_t> bytes) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  return write_file_replacing(path, bytes, tmp);
}

}  // namespace orvel
