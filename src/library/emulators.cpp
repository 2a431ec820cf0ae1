/*
 * Edits the emulator list: operations look an entry up by id, change the records in memory and
 * hand the Database to save_database as their last step. A returned save error therefore means the
 * change already stands in memory. Icons live as files in the emulators folder, and the records
 * hold only their file names. Both icon loaders and the adding of an emulator go through
 * set_emulator_icon, which leaves the saving to its caller.
 */
#include "library/emulators.h"

#include <algorithm>
#include <system_error>

#include "core/fileio.h"
#include "core/image.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/utf8path.h"
#include "library/exe_icon.h"
#include "library/opsupport.h"
#include "library/store.h"

namespace orvel {

namespace fs = std::filesystem;

namespace {

std::string file_missing_text() { return tr("Datei existiert nicht.", "File does not exist."); }

// The name of a folder path: its last part, "." parts at its end passed over; none for a root,
// an empty path or one ending in "..". The parts are the system's own, so that a Windows path
// is cut at its backslashes too.
std::optional<fs::path> folder_name(const fs::path& folder) {
  // Dropping the root leaves no parts for a program lying directly in a root folder, so such a
  // folder yields no name.
  const fs::path relative = folder.relative_path();
  // A trailing separator shows up as an empty last part: "/games/alpha/./" gives "games", "alpha",
  // "." and "", and the loop cuts this back to "alpha".
  std::vector<fs::path> parts(relative.begin(), relative.end());
  while (!parts.empty() && (parts.back().empty() || parts.back() == ".")) parts.pop_back();
  if (parts.empty() || parts.back() == "..") return std::nullopt;
  return parts.back();
}

// Tries the folder name, then the file name without its extension, then a fixed word:
// "/games/alpha/run.exe" gives "alpha", "/run.exe" gives "run". A folder name that is not valid
// UTF-8 is passed over as well, so the name put in the record is always valid text.
std::string default_name(const fs::path& program) {
  if (auto name = folder_name(program.parent_path()))
    if (auto s = path_bytes(*name); is_valid_utf8(s)) return s;
  auto stem = exact_utf8_from_path(program.filename().stem());
  if (stem && !stem->empty()) return *stem;
  return "ROM";
}

// Built from the id alone, so a new icon overwrites the emulator's earlier one instead of adding a
// second file.
std::string icon_file_name(uint64_t id) { return fmt("{}.png", id); }

}  // namespace

Result<uint64_t> add_emulator(Database& db, const DataPaths& paths, System system,
                              const fs::path& program) {
  if (!is_existing_regular_file(program)) return fail(file_missing_text());
  Emulator e;
  e.id = draw_id(db);
  e.system = system;
  e.name = default_name(program);
  e.path = ops::path_text(program);
  // Must come before the icon step, because set_emulator_icon finds the record by its id in this
  // list; the local copy does not receive the icon fields.
  db.emulators.push_back(e);
  // Without a usable icon the emulator simply has none.
  if (auto bytes = read_file(program))
    if (auto png = icon_from_exe(*bytes))
      (void)set_emulator_icon(db.emulators, paths.emulators_dir, e.id, *png);
  if (auto saved = save_database(paths.db_json, db); !saved) return fail(saved.error());
  return e.id;
}

Result<void> update_emulator(Database& db, const fs::path& db_json, uint64_t id,
                             std::string_view name, std::string_view version, std::string_view args,
                             std::string_view notes) {
  if (Emulator* e = find_emulator(db, id)) {
    std::string_view n = trim_white_space(name);
    if (!n.empty()) e->name = std::string(n);
    // Unlike the name, a blank version is stored as empty, so the field can be cleared.
    e->version = std::string(trim_white_space(version));
    std::string_view a = trim_white_space(args);
    e->args = a.empty() ? std::string("{rom}") : std::string(a);
    e->notes = std::string(notes);
  }
  return save_database(db_json, db);
}

Result<void> relink_emulator(Database& db, const fs::path& db_json, uint64_t id,
                             const fs::path& program) {
  // Checked before the lookup, so a missing file fails without a save even when the id is unknown.
  if (!is_existing_regular_file(program)) return fail(file_missing_text());
  if (Emulator* e = find_emulator(db, id)) e->path = ops::path_text(program);
  return save_database(db_json, db);
}

Result<void> delete_emulator(Database& db, const DataPaths& paths, uint64_t id) {
  auto it = std::find_if(db.emulators.begin(), db.emulators.end(),
                         [&](const Emulator& e) { return e.id == id; });
  if (it != db.emulators.end()) {
    // Copied first because erasing the element invalidates the iterator, and the file name is
    // still needed afterwards.
    std::string icon = it->icon;
    db.emulators.erase(it);
    if (!icon.empty()) ops::remove_stored(paths.emulators_dir, icon);
  }
  return save_database(paths.db_json, db);
}

Result<void> move_emulator(Database& db, const fs::path& db_json, uint64_t id, bool up) {
  const Emulator* moved = find_emulator(db, id);
  if (!moved) return {};
  // Indexes into db.emulators of the entries sharing the system, with j as the moved entry's place
  // among them. With systems A, B, A and the last moved up, same is {0, 2} and j is 1, so slots 0
  // and 2 are exchanged and B stays in the middle. At either end nothing is swapped, but the save
  // still happens.
  std::vector<size_t> same;
  size_t j = 0;
  for (size_t i = 0; i < db.emulators.size(); ++i)
    if (db.emulators[i].system == moved->system) {
      // Compares addresses, so find_emulator has to return a pointer into this very vector.
      if (&db.emulators[i] == moved) j = same.size();
      same.push_back(i);
    }
  if (up && j > 0)
    std::swap(db.emulators[same[j]], db.emulators[same[j - 1]]);
  else if (!up && j + 1 < same.size())
    std::swap(db.emulators[same[j]], db.emulators[same[j + 1]]);
  return save_database(db_json, db);
}

Result<void> set_emulator_icon(std::vector<Emulator>& emulators, const fs::path& folder,
                               uint64_t id, std::span<const uint8_t> png) {
  std::string name = icon_file_name(id);
  // Written before any record is touched, so an icon name is set only once its file is there.
  if (auto w = write_file_replacing(folder / path_from_utf8(name), png); !w)
    return fail(fmt(tr("Icon konnte nicht gespeichert werden: {}", "Could not save the icon: {}"),
                    w.error()));
  for (Emulator& e : emulators)
    if (e.id == id) {
      e.icon = name;
      e.icon_zoom = 1.0f;
      e.icon_off_x = 0.0f;
      e.icon_off_y = 0.0f;
      break;
    }
  return {};
}

Result<void> load_emulator_icon_from_exe(Database& db, const DataPaths& paths, uint64_t id) {
  const Emulator* e = find_emulator(db, id);
  if (!e) return fail(tr("Emulator nicht gefunden.", "Emulator not found."));
  auto bytes = read_file(resolve_data_path(paths.data_dir, e->path));
  // Stays empty both when the file cannot be read and when it yields no icon, so the two cases
  // share one message.
  std::optional<std::vector<uint8_t>> png;
  if (bytes) png = icon_from_exe(*bytes);
  if (!png)
    return fail(tr("Aus dieser .exe konnte kein Icon gelesen werden.",
                   "No icon could be read from this .exe."));
  if (auto w = set_emulator_icon(db.emulators, paths.emulators_dir, id, *png); !w) return w;
  return save_database(paths.db_json, db);
}

Result<void> set_emulator_icon_from_image(Database& db, const DataPaths& paths, uint64_t id,
                                          const fs::path& image) {
  auto bytes = read_file(image);
  if (!bytes)
    return fail(fmt(tr("Bild nicht lesbar: {}", "Image not readable: {}"), bytes.error()));
  // Filled only when decoding and PNG encoding both succeed; still empty afterwards, it selects
  // the original bytes.
  std::vector<uint8_t> chosen;
  // An image too large to be shown anywhere stays undecoded (and is stored as it is); any
  // other is stored no larger than the icon is ever shown.
  if (auto img = decode_image(*bytes, SHOWN_IMAGE_LIMITS)) {
    // One side over the limit is enough: 256 by 256 is re-encoded unscaled, 257 by 100 is resized.
    if (img->width > EMULATOR_ICON_SIDE || img->height > EMULATOR_ICON_SIDE) {
      auto [w, h] = fit_in_square(img->width, img->height, EMULATOR_ICON_SIDE);
      *img = resize_thumbnail(*img, w, h);
    }
    if (auto png = encode_png(*img)) chosen = std::move(*png);
  }
  if (chosen.empty()) chosen = std::move(*bytes);
  if (auto w = set_emulator_icon(db.emulators, paths.emulators_dir, id, chosen); !w) return w;
  return save_database(paths.db_json, db);
}

}  // namespace orvel
