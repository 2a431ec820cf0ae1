/*
 * Does the file work behind the library operations: it reads a user's file whole, writes or copies
 * data over a stored file, and removes stored files by name. Stored names pass through join_path
 * before they touch the disk, so a name it refuses is never written or deleted. When a record
 * changes its file, the new one is written first, then save_switched_file saves the database and
 * removes whichever of the two files lost. The remaining functions turn paths into text, normalise
 * ROM images and build shared messages.
 */
#include "library/opsupport.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "core/detect.h"
#include "core/fileio.h"
#include "core/names.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/utf8path.h"
#include "library/paths.h"
#include "library/store.h"

namespace fs = std::filesystem;

namespace orvel::ops {

Result<std::vector<uint8_t>> read_source(const fs::path& path) { return read_source(path, {}, {}); }

Result<std::vector<uint8_t>> read_source(const fs::path& path, const Progress& progress,
                                         std::string_view task) {
  // One metadata query (following links) decides before the file is opened.
  auto st = file_status(path);
  if (!st) return fail(st.error());
  // No system call has failed here, so the error codes are picked by hand to give the same kind of
  // text as a real failure.
  if (st->kind == FileStatus::Kind::Folder) return fail(os_error_text(EISDIR));
  if (st->kind != FileStatus::Kind::Regular) return fail(os_error_text(EINVAL));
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
  auto in = File::open_read(source);
  if (!in) return fail(in.error());
  auto source_size = in->size();
  if (!source_size) return fail(source_size.error());
  fs::path tmp = target;
  tmp += ".orvel-tmp";
  auto out = ReplacingFile::create(target, tmp);
  if (!out) return fail(out.error());
  std::vector<uint8_t> buf(1 << 20);
  const uint64_t size = *source_size;
  uint64_t copied = 0;
  // Only the progress report uses the name, so it is not built without a callback.
  const std::string name = progress ? utf8_file_name(source) : std::string();
  while (true) {
    auto n = in->read(buf.data(), buf.size());
    if (!n) return fail(n.error());
    if (*n == 0) break;
    copied += *n;
    if (auto w = out->file().write(std::span(buf.data(), *n)); !w) return w;
    // A source that grows during the copy would push the count past the size taken at the start;
    // the cap keeps the report at or below 100 percent.
    if (progress) progress({task, name, std::min(copied, size), size, 0, 0});
  }
  (void)in->close();
  // Every earlier return skips this commit, the step that puts the finished copy in the target's
  // place.
  return out->commit();
}

void remove_stored(const fs::path& dir, std::string_view name) {
  // A file only: a stored name that happens to name an empty folder leaves it alone.
  if (auto p = join_path(dir, name)) (void)remove_file(*p);
}

Result<void> save_switched_file(const fs::path& db_json, const Database& db, const fs::path& dir,
                                std::string_view old_name, std::string_view new_name,
                                const std::function<void()>& restore) {
  auto saved = save_database(db_json, db);
  // With equal names either branch below would delete the one file the record still uses.
  if (old_name == new_name) return saved;
  if (saved) {
    remove_stored(dir, old_name);
  } else {
    remove_stored(dir, new_name);
    restore();
  }
  return saved;
}

std::string path_text(const fs::path& path) { return utf8_from_path(path); }

bool path_is_text(const fs::path& path) { return exact_utf8_from_path(path).has_value(); }

std::optional<std::string> file_name_text(const fs::path& path) {
  auto name = exact_utf8_from_path(path.filename());
  // A path such as "dir/" has an empty last component and "dir/.." has "..", so neither yields a
  // name.
  if (!name || name->empty() || *name == "." || *name == "..") return std::nullopt;
  return name;
}

std::string extension_of(const fs::path& path) { return lower_extension(utf8_from_path(path)); }

void normalise_image(System system, std::vector<uint8_t>& image) {
  // Images of systems other than these two pass through unchanged.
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
