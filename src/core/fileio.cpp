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

#include "core/unicode.h"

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
  // Written in pieces, each handed to the disk as soon as it is written (Linux), so that the
  // disk works while the next piece is copied and the closing fsync waits for the last only.
  constexpr size_t PIECE = size_t(4) << 20;
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t piece_end = std::min(bytes.size(), (done / PIECE + 1) * PIECE);
    // With someone listening, a MiB at a time, so that the reports keep coming.
    const size_t want =
        progress ? std::min(PROGRESS_PIECE, piece_end - done) : piece_end - done;
    ssize_t n = ::write(fd, bytes.data() + done, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return bail(errno);
    done += static_cast<size_t>(n);
#if defined(__linux__)
    if (done == piece_end && done % PIECE == 0)
      ::sync_file_range(fd, static_cast<off_t>(done - PIECE), static_cast<off_t>(PIECE),
                        SYNC_FILE_RANGE_WRITE);
#endif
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
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  auto failed = [&](int err) -> Result<std::vector<uint8_t>> {
    ::close(fd);
    return fail(os_error_text(err));
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failed(errno);
  if (!S_ISREG(st.st_mode)) return failed(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const std::string name =
      progress ? utf8_lossy(std::string_view(path.filename().native())) : std::string();
  std::vector<uint8_t> out;
  try {
    reserve_bytes(out, static_cast<size_t>(size));
  } catch (const std::exception&) {
    return failed(ENOMEM);
  }
  // Read through a small buffer that stays in cache and append: the vector's fresh memory is
  // written once, by the copy, rather than zero-filled first and then overwritten. Reading
  // goes on to the end, so a file that grew since fstat is read whole.
  uint8_t buffer[65536];
  size_t reported = 0;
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
    // With someone listening, a report after every MiB.
    if (progress && out.size() - reported >= PROGRESS_PIECE) {
      reported = out.size();
      progress({task, name, std::min<uint64_t>(reported, size), size, 0, 0});
    }
  }
  ::close(fd);
  if (progress && reported != out.size())
    progress({task, name, std::min<uint64_t>(out.size(), size), size, 0, 0});
  return out;
}

Result<std::vector<uint8_t>> read_file(const std::filesystem::path& path) {
  return read_file(path, {}, {});
}

Result<void> write_file_replacing(const std::filesystem::path& path,
                                  std::span<const uint8_t> bytes) {
  return write_file_replacing(path, bytes, Progress{}, {});
}

Result<void> probe_replaceable(const std::filesystem::path& path,
                               const std::filesystem::path& tmp_path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail(os_error_text(EISDIR));
  const bool was_there = ::lstat(tmp_path.c_str(), &st) == 0;
  const int fd = ::open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return fail(os_error_text(errno));
  ::close(fd);
  if (!was_there) ::unlink(tmp_path.c_str());
  return {};
}

}  // namespace orvel
