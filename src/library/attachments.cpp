#include "library/attachments.h"

#include <algorithm>

#include "core/fileio.h"
#include "core/text.h"
#include "core/unicode.h"
#include "library/opsupport.h"
#include "library/store.h"

namespace fs = std::filesystem;

namespace orvel {

namespace {

// Null when the ROM or the attachment is unknown. The pointer leads into the ROM's own vector, so
// it holds only until that list grows or shrinks.
Attachment* find_attachment(Database& db, uint64_t rom_id, uint64_t attachment_id) {
  Rom* rom = find_rom(db, rom_id);
  if (!rom) return nullptr;
  for (Attachment& a : rom->attachments)
    if (a.id == attachment_id) return &a;
  return nullptr;
}

}  // namespace

Result<uint64_t> add_attachment(Database& db, const DataPaths& paths, uint64_t rom_id,
                                const fs::path& file) {
  // The whole file is read before an id is drawn, so an unreadable file leaves database and folder
  // untouched.
  auto bytes = ops::read_source(file);
  if (!bytes) return fail(ops::text_not_readable(bytes.error()));
  uint64_t id = draw_id(db);
  std::string name = save_file_name(id, file);
  if (auto w = ops::write_stored(paths.attachments_dir, name, *bytes); !w)
    return fail(ops::text_copy_failed(w.error()));
  // The entry shows the file's own name; when that gives no usable text, the stored name stands
  // in.
  std::string display = ops::file_name_text(file).value_or(name);
  Rom* rom = find_rom(db, rom_id);
  if (!rom) return fail(ops::text_rom_not_found());
  rom->attachments.push_back(Attachment{.id = id, .name = std::move(display), .file = name});
  if (auto s = save_database(paths.db_json, db); !s) return fail(s.error());
  return id;
}

Result<void> rename_attachment(Database& db, const fs::path& db_json, uint64_t rom_id,
                               uint64_t attachment_id, std::string_view name) {
  // A name of nothing but white space, or an unknown id, keeps the old name. The database is saved
  // all the same, so success does not prove that a name changed.
  std::string_view t = trim_white_space(name);
  if (Attachment* a = find_attachment(db, rom_id, attachment_id); a && !t.empty())
    a->name = std::string(t);
  return save_database(db_json, db);
}

Result<void> delete_attachment(Database& db, const DataPaths& paths, uint64_t rom_id,
                               uint64_t attachment_id) {
  if (Rom* rom = find_rom(db, rom_id)) {
    auto it = std::find_if(rom->attachments.begin(), rom->attachments.end(),
                           [&](const Attachment& a) { return a.id == attachment_id; });
    if (it != rom->attachments.end()) {
      // The name is moved out first, because erasing the entry destroys the string that is still
      // needed to remove the file.
      std::string file = std::move(it->file);
      rom->attachments.erase(it);
      ops::remove_stored(paths.attachments_dir, file);
    }
  }
  return save_database(paths.db_json, db);
}

Result<void> export_file_copy(const fs::path& source, const fs::path& target,
                              const Progress& progress) {
  // Must come before the copy, which would otherwise replace the source with itself.
  if (same_file(source, target)) return fail(same_file_text());
  const std::string task = progress ? tr("Datei wird exportiert", "Exporting the file") : "";
  if (auto c = ops::copy_replacing(source, target, progress, task); !c)
    return fail(fmt(tr("Export fehlgeschlagen: {}", "Export failed: {}"), c.error()));
  return {};
}

std::string same_file_text() {
  return tr("Quelle und Ziel sind dieselbe Datei – bitte einen anderen Speicherort wählen.",
            "Source and destination are the same file – please choose another location.");
}

}  // namespace orvel
