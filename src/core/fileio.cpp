#include "core/fileio.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

namespace orvel {

std::string os_error_text(int err) { return std::strerror(err); }

void reserve_bytes(std::vector<uint8_t>& out, size_t n) {
  out.reserve(n);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t HUGE_PAGE = size_t(2) << 20;
  if (out.capacity() < 2 * HUGE_PAGE) return;
  const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(out.data()) + page - 1) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(out.data()) + out.capacity();
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

Result<std::vector<uint8_t>> read_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  auto failed = [&](int err) -> Result<std::vector<uint8_t>> {
    ::close(fd);
    return fail(os_error_text(err));
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failed(errno);
  if (!S_ISREG(st.st_mode)) return failed(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  std::vector<uint8_t> out;
  try {
    reserve_bytes(out, static_cast<size_t>(st.st_size));
  } catch (const std::exception&) {
    return failed(ENOMEM);
  }
  // Read through a small buffer that stays in cache and append: the vector's fresh memory is
  // written once, by the copy, rather than zero-filled first and then overwritten. Reading
  // goes on to the end, so a file that grew since fstat is read whole.
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno);
    if (n == 0) break;
    try {
      out.insert(out.end(), buffer, buffer + n);
    } catch (const std::bad_alloc&) {
      return failed(ENOMEM);
    }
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
  // Written in pieces, each handed to the disk as soon as it is written (Linux), so that the
  // disk works while the next piece is copied and the closing fsync waits for the last only.
  constexpr size_t PIECE = size_t(4) << 20;
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t piece_end = std::min(bytes.size(), (done / PIECE + 1) * PIECE);
    ssize_t n = ::write(fd, bytes.data() + done, piece_end - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return bail(errno);
    done += static_cast<size_t>(n);
#if defined(__linux__)
    if (done == piece_end && done % PIECE == 0)
      ::sync_file_range(fd, static_cast<off_t>(done - PIECE), static_cast<off_t>(PIECE),
                        SYNC_FILE_RANGE_WRITE);
#endif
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
