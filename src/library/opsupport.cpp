/*
 * File operations and small path, image and message helpers for the library. Failed system calls
 * are turned into a Result carrying the text of their errno value. Replacing a file goes through a
 * temporary file and a rename, so the old content stays in place until the new content is
 * complete. Where a record switches from one file to another, the database save decides which of
 * the two files is deleted.
 */
#include "library/opsupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "core/detect.h"
#include "core/fileio.h"
#include "core/names.h"
#include "core/text.h"
#include "core/unicode.h"
#include "library/paths.h"
#include "library/store.h"

namespace fs = std::filesystem;

namespace orvel::ops {

Result<std::vector<uint8_t>> read_source(const fs::path& path) { return read_source(path, {}, {}); }

Result<std::vector<uint8_t>> read_source(const fs::path& path, const Progress& progress,
                                         std::string_view task) {
  // One metadata query (following links) decides before the file is opened.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(os_error_text(errno));
  if (S_ISDIR(st.st_mode)) return fail(os_error_text(EISDIR));
  // Pipes and devices are refused, as reading them could block or never end.
  if (!S_ISREG(st.st_mode)) return fail(os_error_text(EINVAL));
  return read_file(path, progress, task);
}

Result<void> write_stored(const fs::path& dir, std::string_view name,
                          std::span<const uint8_t> bytes, const Progress& progress,
                          std::string_view task) {
  auto p = join_path(dir, name);
  if (!p) return fail(os_error_text(EINVAL));
  return write_file_replacing(*p, bytes, progress, task);
}

Result<void> copy_replacing(const fs::path& source, const fs::path& target,
                            const Progress& progress, std::string_view task) {
  // O_NONBLOCK keeps the open from hanging on a pipe without a writer; fstat then refuses it.
  // Checking the descriptor, not the path, ensures that the file checked is the file read.
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return fail(os_error_text(errno));
  struct stat st {};
  int bad = 0;
  if (::fstat(in, &st) != 0)
    bad = errno;
  else if (!S_ISREG(st.st_mode))
    bad = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (bad != 0) {
    ::close(in);
    return fail(os_error_text(bad));
  }
  fs::path tmp = target;
  // The temporary file lies beside the target, so the rename stays within one file system and
  // replaces the target in a single step. O_TRUNC clears a leftover from an earlier run.
  tmp += ".orvel-tmp";
  int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    // Saved first, because close() may change errno.
    int e = errno;
    ::close(in);
    return fail(os_error_text(e));
  }
  // The error number is passed by value, so it is fixed before the clean-up calls can alter errno.
  // Usable only while both descriptors are open.
  auto bail = [&](int e) -> Result<void> {
    ::close(in);
    ::close(out);
    ::unlink(tmp.c_str());
    return fail(os_error_text(e));
  };
  std::vector<uint8_t> buf(1 << 20);
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  uint64_t copied = 0;
  const std::string name = progress ? path_text(source.filename()) : std::string();
  while (true) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return bail(errno);
    if (n == 0) break;
    copied += static_cast<uint64_t>(n);
    // write() may take fewer bytes than asked, so the rest is offered again.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return bail(errno);
      done += w;
    }
    // The file may grow while it is copied: with size 100 and 130 bytes copied, 100 is reported.
    if (progress) progress({task, name, std::min(copied, size), size, 0, 0});
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the target name
  // on incomplete content.
  if (::fsync(out) != 0) return bail(errno);
  ::close(in);
  // close() can still report a write error. bail() no longer fits here, as it would close both
  // descriptors again.
  if (::close(out) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return fail(os_error_text(e));
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return fail(os_error_text(e));
  }
  return {};
}

// Failures are not reported, so a file that is already gone is no error.
void remove_stored(const fs::path& dir, std::string_view name) {
  // A file only: a stored name that happens to name an empty folder leaves it alone.
  if (auto p = join_path(dir, name)) ::unlink(p->c_str());
}

// Expects the new file to be stored and `db` to name it already. The old file goes only after a
// successful save, so the saved database does not point to a deleted file. When the save fails,
// the new file is removed and restore() lets the caller undo its change.
Result<void> save_switched_file(const fs::path& db_json, const Database& db, const fs::path& dir,
                                std::string_view old_name, std::string_view new_name,
                                const std::function<void()>& restore) {
  auto saved = save_database(db_json, db);
  // With equal names, either removal would delete the file still in use, so only the save result
  // is returned and restore() is not called.
  if (old_name == new_name) return saved;
  if (saved) {
    remove_stored(dir, old_name);
  } else {
    remove_stored(dir, new_name);
    restore();
  }
  return saved;
}

std::string path_text(const fs::path& path) { return utf8_lossy(std::string_view(path.native())); }

bool path_is_text(const fs::path& path) { return is_valid_utf8(path.native()); }

std::optional<std::string> file_name_text(const fs::path& path) {
  const std::string name = path.filename().native();
  // A path such as "dir/" has an empty file name, and "dir/.." ends in ".."; neither names a file.
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) return std::nullopt;
  return name;
}

std::string extension_of(const fs::path& path) { return lower_extension(path.native()); }

// Changes the image in place, and only when its detected layout calls for it; images of other
// systems keep their bytes.
void normalise_image(System system, std::vector<uint8_t>& image) {
  if (system == System::N64) {
    N64ByteOrder order = n64_byte_order(image);
    if (order == N64ByteOrder::ByteSwapped || order == N64ByteOrder::LittleEndian)
      image = n64_to_big_endian(image);
  } else if (system == System::Md && is_smd_layout(image)) {
    image = smd_deinterleave(image);
  }
}

std::string text_not_readable(std::string_view reason) {
  return fmt(tr("Datei nicht lesbar: {}", "File not readable: {}"), reason);
}
std::string text_copy_failed(std::string_view reason) {
  return fmt(tr("Kopieren fehlgeschlagen: {}", "Copying failed: {}"), reason);
}
std::string text_rom_not_found() { return tr("ROM nicht gefunden.", "ROM not found."); }

}  // namespace orvel::ops
