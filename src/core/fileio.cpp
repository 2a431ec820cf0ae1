/*
 * Reads whole files into memory and writes whole files by way of a temporary one, on top of the
 * File calls each system supplies. A write goes from write_file_replacing() through
 * write_replacing() to a ReplacingFile, which owns the temporary file until commit() renames it or
 * discard() removes it. Reading either appends to a vector in read_file() or goes through
 * FileBytes::read(), which tries a mapping from 1 MiB up and otherwise fills a malloc block.
 * Errors come back as text in a Result, and destructors close handles on the early returns.
 */
#include "core/fileio.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "core/utf8path.h"

namespace orvel {

namespace {

constexpr size_t PROGRESS_PIECE = size_t{1} << 20;

Result<void> write_replacing(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                             const std::filesystem::path& tmp_path, const Progress& progress,
                             std::string_view task) {
  const std::string name = progress ? utf8_file_name(path) : std::string();
  auto out = ReplacingFile::create(path, tmp_path);
  if (!out) return fail(out.error());
  File& file = out->file();
  // Written in pieces, each handed to the disk as soon as it is written, so that the disk
  // works while the next piece is copied and the closing flush waits for the last only.
  constexpr size_t PIECE = size_t(4) << 20;
  size_t done = 0;
  while (done < bytes.size()) {
    // The end of the 4 MiB piece that `done` lies in: at 5 MiB done it is 8 MiB, or the end of the
    // data if that comes first.
    const size_t piece_end = std::min(bytes.size(), (done / PIECE + 1) * PIECE);
    // With someone listening, a MiB at a time, so that the reports keep coming.
    const size_t want = progress ? std::min(PROGRESS_PIECE, piece_end - done) : piece_end - done;
    // Returning here destroys `out` uncommitted, which removes the temporary file.
    if (auto w = file.write(bytes.subspan(done, want)); !w) return w;
    done += want;
    // Whole pieces only: of 10 MiB, the ranges 0-4 and 4-8 are started here and the last 2 MiB are
    // left to the flush in commit().
    if (done == piece_end && done % PIECE == 0) file.start_writeback(done - PIECE, PIECE);
    if (progress) progress({task, name, done, bytes.size(), 0, 0});
  }
  return out->commit();
}

}  // namespace

std::string os_error_text(int err) { return std::strerror(err); }

Result<void> write_file_replacing(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                  const std::filesystem::path& tmp_path) {
  return write_replacing(path, bytes, tmp_path, {}, {});
}

Result<void> write_file_replacing(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                  const Progress& progress, std::string_view task) {
  std::filesystem::path tmp = path;
  // Appended to the name itself, not as a new path component, so the temporary file shares the
  // target's folder and the rename does not have to cross file systems.
  tmp += ".tmp";
  return write_replacing(path, bytes, tmp, progress, task);
}

Result<std::vector<uint8_t>> read_file(const std::filesystem::path& path, const Progress& progress,
                                       std::string_view task) {
  auto file = File::open_read(path);
  if (!file) return fail(file.error());
  auto file_size = file->size();
  if (!file_size) return fail(file_size.error());
  const uint64_t size = *file_size;
  const std::string name = progress ? utf8_file_name(path) : std::string();
  std::vector<uint8_t> out;
  try {
    // A size that size_t cannot hold takes the same way out as a failed reservation.
    if (size > SIZE_MAX) throw std::bad_alloc();
    reserve_bytes(out, static_cast<size_t>(size));
  } catch (const std::exception&) {
    return fail(os_error_text(ENOMEM));
  }
  // Read through a small buffer that stays in cache and append: the vector's fresh memory is
  // written once, by the copy, rather than zero-filled first and then overwritten. Reading
  // goes on to the end, so a file that grew since it was opened is read whole.
  uint8_t buffer[65536];
  size_t reported = 0;
  for (;;) {
    auto n = file->read(buffer, sizeof buffer);
    if (!n) return fail(n.error());
    if (*n == 0) break;
    try {
      out.insert(out.end(), buffer, buffer + *n);
    } catch (const std::bad_alloc&) {
      return fail(os_error_text(ENOMEM));
    }
    // With someone listening, a report after every MiB.
    if (progress && out.size() - reported >= PROGRESS_PIECE) {
      reported = out.size();
      progress({task, name, std::min<uint64_t>(reported, size), size, 0, 0});
    }
    // A short read means the end, which saves one more call: 100,000 bytes come as 65,536 and
    // 34,464. A file of exactly 131,072 bytes needs a third read, which returns 0.
    if (*n < sizeof buffer) break;
  }
  (void)file->close();
  // The remainder since the last full MiB: 2.5 MiB is reported at 1, 2 and 2.5. An empty file
  // gives no report.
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
  // A failed status is let through, since a target that does not exist yet can still be written.
  if (auto st = file_status(path); st && st->kind == FileStatus::Kind::Folder)
    return fail(os_error_text(EISDIR));
  // Asked before create(), after which the name would exist in either case. Links are not
  // followed, so a dangling one counts as there and is not removed below.
  const bool was_there = file_status(tmp_path, false).has_value();
  auto file = File::create(tmp_path);
  if (!file) return fail(file.error());
  (void)file->close();
  if (!was_there) (void)remove_file(tmp_path);
  return {};
}

// The source is left with -1, so its destructor does not close the handle now owned here.
File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), position_(other.position_) {}

File& File::operator=(File&& other) noexcept {
  // Without this test, assigning a File to itself would close it and leave it empty.
  if (this != &other) {
    (void)close();
    handle_ = std::exchange(other.handle_, -1);
    position_ = other.position_;
  }
  return *this;
}

File::~File() { (void)close(); }

bool File::is_open() const { return handle_ != -1; }

Result<ReplacingFile> ReplacingFile::create(const std::filesystem::path& target,
                                            const std::filesystem::path& tmp) {
  auto file = File::create(tmp);
  if (!file) return fail(file.error());
  ReplacingFile out;
  out.file_ = std::move(*file);
  out.target_ = target;
  out.tmp_ = tmp;
  // From here on the destructor removes the temporary file unless commit() succeeds.
  out.pending_ = true;
  return out;
}

// Clearing the source's pending_ matters: create() returns by moving, and the emptied local must
// not discard the file on its way out.
ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : file_(std::move(other.file_)),
      target_(std::move(other.target_)),
      tmp_(std::move(other.tmp_)),
      pending_(std::exchange(other.pending_, false)) {}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::discard() {
  if (!pending_) return;
  pending_ = false;
  (void)file_.close();  // closed before it can be removed
  (void)remove_file(tmp_);
}

// The order carries the guarantee: contents reach the disk before the name points at them, and the
// handle is closed before the rename. Each step runs only if the one before succeeded.
Result<void> ReplacingFile::commit(bool release_in_background) {
  Result<void> r = file_.flush();
  if (r) r = file_.close();
  if (r) r = rename_replacing(tmp_, target_, release_in_background);
  // After the rename the temporary name is no longer ours, so the destructor must not remove
  // whatever may stand there later.
  if (r)
    pending_ = false;
  else
    discard();
  return r;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto sa = file_status(a), sb = file_status(b);
  if (!sa || !sb) return false;
  // Equal ids settle it without resolving paths; the canonical paths are compared only when the
  // ids differ, and an error in either counts as not the same.
  if (sa->id == sb->id) return true;
  std::error_code ea, eb;
  const std::filesystem::path ca = std::filesystem::canonical(a, ea);
  const std::filesystem::path cb = std::filesystem::canonical(b, eb);
  return !ea && !eb && ca == cb;
}

FileBytes::FileBytes(FileBytes&& o) noexcept
    : data_(std::exchange(o.data_, nullptr)), size_(o.size_), mapped_(o.mapped_) {}

// mapped_ selects the release that matches how the memory was obtained. A default object holds
// null, which free() accepts.
FileBytes::~FileBytes() {
  if (mapped_)
    unmap(data_, size_);
  else
    std::free(data_);
}

Result<FileBytes> FileBytes::read(const std::filesystem::path& path) {
  auto file = File::open_read(path);
  if (!file) return fail(file.error());
  auto size = file->size();
  if (!size) return fail(size.error());
  // Smaller files are read, so map() does not see an empty one. The mapping stays valid after
  // `file` is closed on return.
  if (*size >= (uint64_t{1} << 20) && *size <= SIZE_MAX) {
    if (uint8_t* p = map(*file, *size)) {
      FileBytes out;
      out.data_ = p;
      out.size_ = size_t(*size);
      out.mapped_ = true;
      return out;
    }
  }
  return read_unmapped(*file, *size, path);
}

Result<FileBytes> FileBytes::read_unmapped(File& file, uint64_t size,
                                           const std::filesystem::path& path) {
  FileBytes out;
  // The bound keeps size + 1 from wrapping to 0; a size beyond it leaves data_ null and is
  // reported as out of memory.
  if (size < SIZE_MAX) out.data_ = static_cast<uint8_t*>(std::malloc(size_t(size) + 1));
  if (!out.data_) return fail(os_error_text(ENOMEM));
  // One byte more than the size: a file that grew meanwhile is read by the general reader.
  auto got = file.read(out.data_, size_t(size) + 1);
  if (!got) return fail(got.error());
  (void)file.close();
  // For a size of 100, 101 bytes are asked for: 100 or fewer means the end was reached, 101 that
  // the file grew. A file that shrank is accepted with the count actually read.
  if (*got <= size) {
    out.size_ = *got;
    return out;
  }
  // Opens the path afresh and reads from the start; the partial block is freed with `out`.
  auto bytes = read_file(path);
  if (!bytes) return fail(bytes.error());
  FileBytes copy;
  // The extra byte keeps an empty file from asking malloc for 0 bytes, where a null answer would
  // not mean failure.
  copy.data_ = static_cast<uint8_t*>(std::malloc(bytes->size() + 1));
  if (!copy.data_) return fail(os_error_text(ENOMEM));
  std::memcpy(copy.data_, bytes->data(), bytes->size());
  copy.size_ = bytes->size();
  return copy;
}

}  // namespace orvel
