#include "library/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <system_error>

#include "core/fileio.h"
#include "core/text.h"
#include "core/unicode.h"

namespace orvel {

namespace fs = std::filesystem;

namespace {

std::string zip_error_text(zip_t* za) { return zip_strerror(za); }

std::optional<std::pair<uint64_t, uint64_t>> file_id(const fs::path& p, bool follow = true) {
  struct stat st {};
  int r = follow ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st);
  if (r != 0) return std::nullopt;
  return std::pair<uint64_t, uint64_t>(st.st_dev, st.st_ino);
}

// Opens the file the way the archive writer will read it; the system's text on failure. A
// FIFO or device would block or never end, so only regular files pass.
Result<void> check_readable(const fs::path& p) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(os_error_text(errno));
  struct stat st {};
  int r = ::fstat(fd, &st);
  int e = errno;
  ::close(fd);
  if (r != 0) return fail(os_error_text(e));
  if (!S_ISREG(st.st_mode)) return fail(os_error_text(S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
  return {};
}

std::string entry_name(const fs::path& root, const fs::path& p) {
  std::string name = utf8_lossy(std::string_view(p.lexically_relative(root).native()));
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

Result<void> set_entry_options(zip_t* za, zip_int64_t idx, bool folder, const ZipEntryOptions& o) {
  if (folder) {
    if (zip_set_file_compression(za, idx, ZIP_CM_STORE, 0) != 0) return fail(zip_error_text(za));
  } else if (zip_set_file_compression(za, idx, ZIP_CM_DEFLATE, o.level) != 0) {
    return fail(zip_error_text(za));
  }
  uint32_t mode = folder ? o.folder_mode : o.file_mode;
  if (zip_file_set_external_attributes(za, idx, 0, ZIP_OPSYS_UNIX, mode << 16) != 0 ||
      zip_file_set_dostime(za, idx, o.dos_time, o.dos_date, 0) != 0)
    return fail(zip_error_text(za));
  return {};
}

// A file entry whose bytes are read from `source` when the archive is closed.
Result<void> add_file_entry(zip_t* za, const std::string& name, const fs::path& source,
                            const ZipEntryOptions& o) {
  zip_source_t* src = zip_source_file(za, source.c_str(), 0, -1);
  if (!src) return fail(zip_error_text(za));
  zip_int64_t idx = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  if (idx < 0) {
    zip_source_free(src);
    return fail(zip_error_text(za));
  }
  return set_entry_options(za, idx, false, o);
}

bool skipped(const fs::path& p, const ZipWalk& walk) {
  for (const fs::path& s : walk.skip_paths)
    if (p == s) return true;
  if (walk.skip_files.empty()) return false;
  auto id = file_id(p);
  return id && walk.skip_files.count(*id);
}

}  // namespace

Result<void> add_folder_to_zip(zip_t* za, const fs::path& root, const fs::path& folder,
                               ZipWalk& walk, const ZipEntryOptions& options) {
  if (auto id = file_id(folder)) walk.visited_folders.insert(*id);
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return fail(ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(ec.message());
    fs::path p = it->path();
    if (skipped(p, walk)) continue;
    std::string name = entry_name(root, p);
    std::error_code sec;
    if (fs::is_directory(fs::status(p, sec))) {
      // A folder link to a folder already added would repeat it, or never end.
      auto id = file_id(p);
      if (id && walk.visited_folders.count(*id)) continue;
      zip_int64_t idx = zip_dir_add(za, (name + "/").c_str(), ZIP_FL_ENC_UTF_8);
      if (idx < 0) return fail(zip_error_text(za));
      if (auto r = set_entry_options(za, idx, true, options); !r) return r;
      if (auto r = add_folder_to_zip(za, root, p, walk, options); !r) return r;
    } else {
      if (auto r = check_readable(p); !r) return r;
      if (auto r = add_file_entry(za, name, p, options); !r) return r;
    }
  }
  return {};
}

Result<BackupOutcome> create_backup(const fs::path& data_dir, const fs::path& target,
                                    const std::vector<Rom>& roms, bool full) {
  // Written beside the target and renamed over it only when complete.
  fs::path temp = target;
  temp += ".tmp";
  auto create_failed = [](const std::string& why) {
    return fail(
        fmt(tr("Backup anlegen fehlgeschlagen: {}", "Creating the backup failed: {}"), why));
  };
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return create_failed(os_error_text(errno));
  ::close(fd);
  int zerr = 0;
  zip_t* za = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
  if (!za) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, zerr);
    std::string why = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    ::unlink(temp.c_str());
    return create_failed(why);
  }
  auto abandon = [&](std::string why) {
    zip_discard(za);
    ::unlink(temp.c_str());
    return fail(std::move(why));
  };

  ZipEntryOptions options;
  ZipWalk walk;
  walk.skip_paths = {target, temp};
  for (const fs::path& p : {target, temp})
    if (auto id = file_id(p)) walk.skip_files.insert(*id);
  if (auto r = add_folder_to_zip(za, data_dir, data_dir, walk, options); !r)
    return abandon(r.error());

  BackupOutcome outcome;
  if (full) {
    for (const Rom& rom : roms) {
      if (!rom.link) continue;
      fs::path linked{*rom.link};
      if (!check_readable(linked)) {
        ++outcome.linked_left_out;
        continue;
      }
      if (auto r = add_file_entry(za, fmt("linked_cache/{}", rom.id), linked, options); !r)
        return abandon(r.error());
      ++outcome.linked_included;
    }
  }

  if (zip_close(za) != 0) {
    std::string why = zip_error_text(za);
    return abandon(
        fmt(tr("Backup abschließen fehlgeschlagen: {}", "Finishing the backup failed: {}"), why));
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    ::unlink(temp.c_str());
    return fail(fmt(tr("Backup abschließen fehlgeschlagen: {}", "Finishing the backup failed: {}"),
                    ec.message()));
  }
  return outcome;
}

std::string backup_success_text(const BackupOutcome& outcome) {
  if (outcome.linked_left_out == 0) return tr("Backup erstellt.", "Backup created.");
  return fmt(tr("Backup erstellt. {} verknüpfte ROM(s) waren nicht lesbar und fehlen im Backup.",
                "Backup created. {} linked ROM(s) could not be read and are missing from the "
                "backup."),
             outcome.linked_left_out);
}

}  // namespace orvel
