// The file layer on Win32 calls. Paths are handed over in their UTF-16 form, never through
// the ANSI code page.
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "core/fileio.h"
#include "core/utf8path.h"

namespace orvel {

namespace {

HANDLE handle_of(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// The errno of the Win32 errors both systems know, so that a refusal reads the same on both
// ("No such file or directory"); 0 for the others.
int errno_of(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    default:
      return 0;
  }
}

// The system's text for GetLastError().
std::string last_error_text() {
  const DWORD code = ::GetLastError();
  if (const int e = errno_of(code)) return os_error_text(e);
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string wide;
  if (n && text) wide.assign(reinterpret_cast<const char16_t*>(text), n);
  if (text) ::LocalFree(text);
  std::string out = utf8_from_utf16(wide);
  while (!out.empty() &&
         (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  if (out.empty()) out = "Windows error " + std::to_string(code);
  return out;
}

std::unexpected<std::string> failed_last() { return fail(last_error_text()); }

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// As failed_last(), but a folder standing where a file was to be written, replaced or
// removed reads as on Linux ("Is a directory"), not as a denied access.
std::unexpected<std::string> failed_at(const std::filesystem::path& path) {
  const DWORD code = ::GetLastError();
  if (code == ERROR_ACCESS_DENIED && is_folder(path)) return fail(os_error_text(EISDIR));
  ::SetLastError(code);
  return failed_last();
}

OVERLAPPED at_offset(uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

// One call moves at most this much, so that the count fits a DWORD.
constexpr size_t MAX_IO = size_t(1) << 30;

Result<void> write_at_handle(HANDLE h, uint64_t offset, std::span<const uint8_t> bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const DWORD want = static_cast<DWORD>(std::min(MAX_IO, bytes.size() - done));
    OVERLAPPED o = at_offset(offset + done);
    DWORD n = 0;
    if (!::WriteFile(h, bytes.data() + done, want, &n, &o)) return failed_last();
    if (n == 0) return fail(os_error_text(EIO));
    done += n;
  }
  return {};
}

// A handle for asking about `path` without reading it; folders too.
HANDLE open_for_query(const std::filesystem::path& path, bool follow) {
  return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                       nullptr);
}

}  // namespace

void reserve_bytes(std::vector<uint8_t>& out, size_t n) { out.reserve(n); }

Result<File> File::open_read(const std::filesystem::path& path) {
  if (is_folder(path)) return fail(os_error_text(EISDIR));
  // Others may go on reading, writing, renaming or removing it meanwhile, as on Linux.
  HANDLE h = ::CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failed_last();
  File f;
  f.handle_ = reinterpret_cast<intptr_t>(h);
  // Consoles, pipes and devices ("CON", "NUL") are not files to read whole.
  if (::GetFileType(h) != FILE_TYPE_DISK) return fail(os_error_text(EINVAL));
  return f;
}

Result<File> File::create(const std::filesystem::path& path, bool no_follow) {
  if (no_follow) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return fail(os_error_text(ELOOP));
  }
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failed_at(path);
  File f;
  f.handle_ = reinterpret_cast<intptr_t>(h);
  if (::GetFileType(h) != FILE_TYPE_DISK) return fail(os_error_text(EINVAL));
  return f;
}

Result<uint64_t> File::size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle_of(handle_), &size)) return failed_last();
  return static_cast<uint64_t>(size.QuadPart);
}

Result<size_t> File::read(uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    const DWORD want = static_cast<DWORD>(std::min(MAX_IO, n - got));
    DWORD r = 0;
    if (!::ReadFile(handle_of(handle_), out + got, want, &r, nullptr)) {
      if (::GetLastError() == ERROR_HANDLE_EOF || ::GetLastError() == ERROR_BROKEN_PIPE) break;
      return failed_last();
    }
    if (r == 0) break;
    got += r;
  }
  return got;
}

Result<void> File::write(std::span<const uint8_t> bytes) {
  // At an offset of its own: a positioned write on Windows moves the file pointer, so
  // write() keeps its place itself and write_at() cannot disturb it.
  if (auto w = write_at_handle(handle_of(handle_), position_, bytes); !w) return w;
  position_ += bytes.size();
  return {};
}

Result<void> File::write_at(uint64_t offset, std::span<const uint8_t> bytes) {
  return write_at_handle(handle_of(handle_), offset, bytes);
}

void File::start_writeback(uint64_t, uint64_t) {}

Result<void> File::flush() {
  if (!::FlushFileBuffers(handle_of(handle_))) return failed_last();
  return {};
}

Result<void> File::close() {
  if (!is_open()) return {};
  if (!::CloseHandle(handle_of(std::exchange(handle_, -1)))) return failed_last();
  return {};
}

Result<void> rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                              bool) {
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return failed_at(to);
  return {};
}

Result<void> remove_file(const std::filesystem::path& path) {
  // DeleteFileW removes files and file links but never a folder.
  if (!::DeleteFileW(path.c_str())) return failed_at(path);
  return {};
}

Result<void> copy_file_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Not std::filesystem::copy_file: without inode numbers on Windows it takes any existing
  // target for the source itself and refuses to replace it ("File exists").
  if (is_folder(from)) return fail(os_error_text(EISDIR));
  if (!::CopyFileW(from.c_str(), to.c_str(), FALSE)) return failed_at(to);
  return {};
}

bool is_link(const std::filesystem::path& path) {
  // The entry itself, as its folder lists it: never followed, so a dangling link is seen too.
  // No Windows name holds a wildcard, which the listing call would expand.
  if (path.filename().native().find_first_of(L"*?") != std::wstring::npos) return false;
  WIN32_FIND_DATAW found{};
  HANDLE h = ::FindFirstFileW(path.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::FindClose(h);
  if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  // Symbolic links and junctions stand for another name; other reparse points (cloud
  // placeholders, deduplicated files) are the file itself. Wine shows a Unix link to a folder
  // with the mark but no tag.
  return found.dwReserved0 == 0 || IsReparseTagNameSurrogate(found.dwReserved0);
}

Result<FileStatus> file_status(const std::filesystem::path& path, bool follow) {
  HANDLE h = open_for_query(path, follow);
  if (h == INVALID_HANDLE_VALUE) return failed_last();
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(h, &info);
  const DWORD type = ::GetFileType(h);
  if (!ok) {
    auto error = failed_last();
    ::CloseHandle(h);
    return error;
  }
  ::CloseHandle(h);
  FileStatus s;
  // A link not followed is neither file nor folder, as on Linux; Wine shows a folder link's
  // mark only in the listing, not on the opened handle.
  if (!follow && is_link(path))
    s.kind = FileStatus::Kind::Other;
  else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    s.kind = FileStatus::Kind::Folder;
  // Opened through a link, the file itself may still carry the reparse mark (a cloud
  // placeholder, a deduplicated file): it is a file all the same.
  else if (type == FILE_TYPE_DISK &&
           (follow || !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)))
    s.kind = FileStatus::Kind::Regular;
  s.size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  s.id = {info.dwVolumeSerialNumber, (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return s;
}

uint8_t* FileBytes::map(File&, uint64_t) {
  // Read, never mapped: a mapped file could not be replaced while the view is open, and a read
  // error inside a view would end the program instead of being reported.
  return nullptr;
}

void FileBytes::unmap(uint8_t*, size_t) {}

}  // namespace orvel

#endif
