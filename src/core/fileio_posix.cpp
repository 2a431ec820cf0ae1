// The file layer on POSIX calls.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "core/fileio.h"

namespace orvel {

namespace {

// To be called straight after the failing call, before another one can overwrite errno.
std::unexpected<std::string> failed_errno() { return fail(os_error_text(errno)); }

int fd_of(intptr_t handle) { return static_cast<int>(handle); }

// Given the result of lstat(), a symbolic link is neither regular nor a folder and so becomes
// Other.
FileStatus status_of(const struct stat& st) {
  FileStatus s;
  s.kind = S_ISREG(st.st_mode)   ? FileStatus::Kind::Regular
           : S_ISDIR(st.st_mode) ? FileStatus::Kind::Folder
                                 : FileStatus::Kind::Other;
  s.size = static_cast<uint64_t>(st.st_size);
  s.id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return s;
}

}  // namespace

void reserve_bytes(std::vector<uint8_t>& out, size_t n) {
  out.reserve(n);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t HUGE_PAGE = size_t(2) << 20;
  // A block of at least 4 MiB holds one whole aligned 2 MiB page wherever it starts; a smaller one
  // might hold none.
  if (out.capacity() < 2 * HUGE_PAGE) return;
  const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
  // madvise() wants a page-aligned start, so the address is rounded up: with 4096-byte pages
  // 0x7f0010 becomes 0x7f1000. The result is ignored, as the advice affects speed only.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(out.data()) + page - 1) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(out.data()) + out.capacity();
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

Result<File> File::open_read(const std::filesystem::path& path) {
  // Non-blocking, so that opening a FIFO cannot hang; only regular files pass.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failed_errno();
  File f;
  // `f` owns the descriptor from here, so the refusals below close it. Their error text is built
  // before that close can change errno.
  f.handle_ = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failed_errno();
  if (!S_ISREG(st.st_mode)) return fail(os_error_text(S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
  return f;
}

Result<File> File::create(const std::filesystem::path& path, bool no_follow) {
  // The mode applies only to a file created here, reduced by the umask; an existing file keeps its
  // permissions and loses its contents.
  const int fd = ::open(
      path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (no_follow ? O_NOFOLLOW : 0), 0644);
  if (fd < 0) return failed_errno();
  File f;
  f.handle_ = fd;
  return f;
}

Result<uint64_t> File::size() const {
  struct stat st {};
  if (::fstat(fd_of(handle_), &st) != 0) return failed_errno();
  return static_cast<uint64_t>(st.st_size);
}

// One read() may deliver less than asked, so the loop goes on until `n` bytes or the end.
// read_file() relies on this when it takes a short count for the end of the file.
Result<size_t> File::read(uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd_of(handle_), out + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return failed_errno();
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

// Goes on at the descriptor's own offset, which pwrite() in write_at() does not move. A partial
// write continues with the rest.
Result<void> File::write(std::span<const uint8_t> bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd_of(handle_), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed_errno();
    done += static_cast<size_t>(n);
  }
  position_ += bytes.size();
  return {};
}

Result<void> File::write_at(uint64_t offset, std::span<const uint8_t> bytes) {
  // With a 32-bit off_t the cast below would cut off offsets past 2 GiB.
  static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit");
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::pwrite(fd_of(handle_), bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed_errno();
    done += static_cast<size_t>(n);
  }
  return {};
}

void File::start_writeback([[maybe_unused]] uint64_t offset, [[maybe_unused]] uint64_t length) {
#if defined(__linux__)
  ::sync_file_range(fd_of(handle_), static_cast<off_t>(offset), static_cast<off_t>(length),
                    SYNC_FILE_RANGE_WRITE);
#endif
}

Result<void> File::flush() {
  if (::fsync(fd_of(handle_)) != 0) return failed_errno();
  return {};
}

Result<void> File::close() {
  if (!is_open()) return {};
  // The handle is forgotten before the call, so a close that fails is not tried again by the
  // destructor, when the number may already belong to another open file. A second close() simply
  // succeeds.
  const int fd = fd_of(std::exchange(handle_, -1));
  if (::close(fd) != 0) return failed_errno();
  return {};
}

Result<void> rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                              bool release_in_background) {
  // The replaced file is freed by the last close of it. Holding it open across the rename and
  // closing it on a short-lived thread keeps the freeing of a large old file (its pages and
  // blocks) off the caller's time.
  const int old_fd = release_in_background ? ::open(to.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (::rename(from.c_str(), to.c_str()) != 0) {
    // Saved first, because the close below may change errno.
    const int e = errno;
    if (old_fd >= 0) ::close(old_fd);
    return fail(os_error_text(e));
  }
  if (old_fd >= 0) {
    // If no thread can be started, the old file is closed here and the caller bears the cost; the
    // rename has succeeded either way.
    try {
      std::thread([old_fd] { ::close(old_fd); }).detach();
    } catch (const std::system_error&) {
      ::close(old_fd);
    }
  }
  return {};
}

Result<void> remove_file(const std::filesystem::path& path) {
  // unlink() takes away a link itself, not the file it names.
  if (::unlink(path.c_str()) != 0) return failed_errno();
  return {};
}

Result<void> copy_file_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return fail(ec.message());
  return {};
}

bool is_link(const std::filesystem::path& path) {
  struct stat st {};
  // lstat() looks at the link rather than its target, so a dangling link is recognised; a path
  // that cannot be examined counts as no link.
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

Result<FileStatus> file_status(const std::filesystem::path& path, bool follow) {
  struct stat st {};
  const int r = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (r != 0) return failed_errno();
  return status_of(st);
}

// Null sends FileBytes::read() on to read_unmapped(), so a failure here is not an error yet.
// EINVAL from the populating call is tolerated, as a kernel that does not know the advice gives
// it; the mapping is kept and its pages are then read on first use.
uint8_t* FileBytes::map([[maybe_unused]] File& file, [[maybe_unused]] uint64_t size) {
#ifdef __linux__
  void* p = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd_of(file.handle_), 0);
  if (p == MAP_FAILED) return nullptr;
#ifdef MADV_POPULATE_READ
  // Every page is read now, so that a read error is reported here (the file is then read
  // the ordinary way, which reports it) instead of stopping the one using the bytes.
  if (::madvise(p, size_t(size), MADV_POPULATE_READ) != 0 && errno != EINVAL) {
    ::munmap(p, size_t(size));
    return nullptr;
  }
#endif
  return static_cast<uint8_t*>(p);
#else
  return nullptr;
#endif
}

// `size` must be the length that was mapped, or part of the range would stay behind.
void FileBytes::unmap(uint8_t* data, size_t size) { ::munmap(data, size); }

}  // namespace orvel

#endif
