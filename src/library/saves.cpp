/*
 * Keeps the save files of a ROM entry: the bytes lie as files in the saves folder, the records in
 * the Database. A new or replacing file is read whole and stored under a name built from the
 * save's id before a record refers to it. The folder import gathers files, keeps those of a save
 * kind, compares name keys and hands each match to the single-file import. The editing functions
 * take an unknown id as no error: they still write the library and return the result of that.
 */
#include "library/saves.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/fuzzy.h"
#include "core/names.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/utf8path.h"
#include "library/opsupport.h"
#include "library/store.h"

namespace fs = std::filesystem;

namespace orvel {

namespace {

// Null stands for an unknown ROM as well as an unknown save. The pointer leads into the ROM's own
// list, so it must not be used after something is added to or erased from that list.
SaveGame* find_save(Database& db, uint64_t rom_id, uint64_t save_id) {
  Rom* rom = find_rom(db, rom_id);
  if (!rom) return nullptr;
  for (SaveGame& s : rom->saves)
    if (s.id == save_id) return &s;
  return nullptr;
}

// Counts UTF-8 characters by leaving out continuation bytes (10xxxxxx): "é" is the two bytes C3 A9
// and counts as 1.
size_t char_count(std::string_view s) {
  return static_cast<size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Looks for the exact word first, then for the numbered forms of save states. ".SRM" loses its
// dot, becomes "srm" and gives Sram.
SaveKind save_kind_from_ext(std::string_view ext) {
  while (ext.starts_with('.')) ext.remove_prefix(1);
  const std::string e = ascii_lower(ext);
  // The array size has to grow with each added row, or the table no longer compiles.
  static constexpr std::array<std::pair<std::string_view, SaveKind>, 35> words = {{
      {"srm", SaveKind::Sram},
      {"sav", SaveKind::Sram},
      {"sra", SaveKind::Sram},
      {"fla", SaveKind::Sram},
      {"flash", SaveKind::Sram},
      {"eep", SaveKind::Sram},
      {"eeprom", SaveKind::Sram},
      {"mpk", SaveKind::Sram},
      {"ram", SaveKind::Sram},
      {"bsv", SaveKind::Sram},
      {"sad", SaveKind::Sram},
      {"dsv", SaveKind::Sram},
      {"duc", SaveKind::Sram},
      {"brm", SaveKind::Sram},
      {"gbsav", SaveKind::Sram},
      {"mc", SaveKind::MemoryCard},
      {"mcr", SaveKind::MemoryCard},
      {"mcd", SaveKind::MemoryCard},
      {"gme", SaveKind::MemoryCard},
      {"vgs", SaveKind::MemoryCard},
      {"vmp", SaveKind::MemoryCard},
      {"psx", SaveKind::MemoryCard},
      {"mc2", SaveKind::MemoryCard},
      {"ps2", SaveKind::MemoryCard},
      {"psu", SaveKind::MemoryCard},
      {"vm1", SaveKind::MemoryCard},
      {"bin_mcd", SaveKind::MemoryCard},
      {"ncs", SaveKind::State},
      {"sgm", SaveKind::State},
      {"gqs", SaveKind::State},
      {"zst", SaveKind::State},
      {"sna", SaveKind::State},
      {"freeze", SaveKind::State},
      {"state", SaveKind::State},
      {"", SaveKind::Other},
  }};
  for (const auto& [w, k] : words)
    if (w == e) return k;
  // "st0" passes by its first two letters and a digit, "001" by its three digits. "ps2" and "mc2"
  // do not get this far, as the table has already answered for them.
  if (e.size() == 3) {
    std::string_view two = std::string_view(e).substr(0, 2);
    if ((two == "st" || two == "ss" || two == "gs" || two == "sn" || two == "zs") && is_digit(e[2]))
      return SaveKind::State;
    if (is_digit(e[0]) && is_digit(e[1]) && is_digit(e[2])) return SaveKind::State;
  }
  // Plain "state" is in the table; this takes it with anything behind it, such as "state1" or
  // "state12".
  if (e.size() > 5 && e.starts_with("state")) return SaveKind::State;
  return SaveKind::Other;
}

Result<uint64_t> import_save_file(Database& db, const DataPaths& paths, uint64_t rom_id,
                                  const fs::path& file) {
  auto bytes = ops::read_source(file);
  if (!bytes) return fail(ops::text_not_readable(bytes.error()));
  // The id is drawn before anything is stored because the stored file name is made from it.
  uint64_t id = draw_id(db);
  std::string name = save_file_name(id, file);
  // Writing comes before the record is added, so a failed write leaves no record pointing to a
  // file that is not there.
  if (auto w = ops::write_stored(paths.saves_dir, name, *bytes); !w)
    return fail(ops::text_copy_failed(w.error()));
  // Falls back to the stored name, so this must run before `name` is moved into the record below.
  std::string display = ops::file_name_text(file).value_or(name);
  SaveKind kind = save_kind_from_ext(ops::extension_of(file));
  Rom* rom = find_rom(db, rom_id);
  if (!rom) return fail(ops::text_rom_not_found());
  rom->saves.push_back(SaveGame{
      .id = id, .name = std::move(display), .notes = {}, .file = std::move(name), .kind = kind});
  if (auto s = save_database(paths.db_json, db); !s) return fail(s.error());
  return id;
}

// "Zelda (USA) [!]" is cut at the first bracket, leaving "Zelda " to be normalised. Without a
// bracket `cut` is npos and substr keeps the whole name.
std::string save_match_key(std::string_view name) {
  size_t cut = name.find_first_of("[(");
  return normalize_search_text(name.substr(0, cut));
}

// The length rule comes first because containment is loose: a key of one or two characters would
// turn up inside many unrelated names. It also makes an empty key match nothing.
bool save_names_match(std::string_view a, std::string_view b) {
  if (char_count(a) <= 2 || char_count(b) <= 2) return false;
  return a == b || a.find(b) != std::string_view::npos || b.find(a) != std::string_view::npos;
}

// A folder that cannot be opened adds nothing and raises no error, so the caller simply gets fewer
// files.
void collect_save_files(const fs::path& folder, int depth, std::vector<fs::path>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    std::error_code sec;
    fs::file_status st = it->status(sec);  // follows links
    if (sec) continue;
    if (fs::is_directory(st)) {
      // Links to folders are followed, so the falling depth is also what ends a link that leads
      // back to a parent folder.
      if (depth > 0) collect_save_files(it->path(), depth - 1, out);
    } else if (fs::is_regular_file(st)) {
      out.push_back(it->path());
    }
  }
}

Result<SaveImportCounts> import_saves_from_folder(Database& db, const DataPaths& paths,
                                                  uint64_t rom_id, const fs::path& folder) {
  Rom* rom = find_rom(db, rom_id);
  if (!rom) return fail(ops::text_rom_not_found());
  const std::string k1 = save_match_key(rom->name);
  fs::path source;
  if (!rom->file.empty())
    source = path_from_utf8(rom->file);
  else if (rom->link)
    source = path_from_utf8(*rom->link);
  // With neither a file nor a link `source` is empty, and then only the entry's name can bring a
  // match.
  const std::string k2 = save_match_key(path_stem(source));
  std::vector<fs::path> files;
  collect_save_files(folder, 2, files);
  SaveImportCounts counts;
  for (const fs::path& p : files) {
    if (save_kind_from_ext(ops::extension_of(p)) == SaveKind::Other) continue;
    // Counted before the names are compared, so `examined` includes save files that belong to
    // other games.
    ++counts.examined;
    std::string k = save_match_key(path_stem(p));
    if (k.empty() || !(save_names_match(k, k1) || save_names_match(k, k2))) continue;
    // A file that fails to import is only left out of `imported`; the loop goes on with the next
    // one.
    if (import_save_file(db, paths, rom_id, p)) ++counts.imported;
  }
  return counts;
}

Result<void> replace_save_file(Database& db, const DataPaths& paths, uint64_t rom_id,
                               uint64_t save_id, const fs::path& file) {
  auto bytes = ops::read_source(file);
  if (!bytes) return fail(ops::text_not_readable(bytes.error()));
  std::string name = save_file_name(save_id, file);
  // Written beside and renamed over, so a failed write keeps the old file of the same name.
  if (auto w = ops::write_stored(paths.saves_dir, name, *bytes); !w)
    return fail(ops::text_copy_failed(w.error()));
  // Searched only now, when the new bytes are stored, so the record is not changed if reading or
  // writing fails.
  SaveGame* s = find_save(db, rom_id, save_id);
  if (!s) return save_database(paths.db_json, db);
  std::string old = std::exchange(s->file, name);
  // Gets both file names and a callback that puts the old name back into the record.
  return ops::save_switched_file(paths.db_json, db, paths.saves_dir, old, name,
                                 [&] { s->file = old; });
}

Result<void> rename_save(Database& db, const fs::path& db_json, uint64_t rom_id, uint64_t save_id,
                         std::string_view name) {
  // A blank name is ignored and the save keeps the one it has.
  std::string_view t = trim_white_space(name);
  if (SaveGame* s = find_save(db, rom_id, save_id); s && !t.empty()) s->name = std::string(t);
  return save_database(db_json, db);
}

Result<void> set_save_notes(Database& db, const fs::path& db_json, uint64_t rom_id,
                            uint64_t save_id, std::string_view notes) {
  if (SaveGame* s = find_save(db, rom_id, save_id)) s->notes = std::string(notes);
  return save_database(db_json, db);
}

Result<void> set_save_kind(Database& db, const fs::path& db_json, uint64_t rom_id, uint64_t save_id,
                           SaveKind kind) {
  if (SaveGame* s = find_save(db, rom_id, save_id)) s->kind = kind;
  return save_database(db_json, db);
}

Result<void> delete_save(Database& db, const DataPaths& paths, uint64_t rom_id, uint64_t save_id) {
  if (Rom* rom = find_rom(db, rom_id)) {
    auto it = std::find_if(rom->saves.begin(), rom->saves.end(),
                           [&](const SaveGame& s) { return s.id == save_id; });
    if (it != rom->saves.end()) {
      // The file name is taken out before erase, which ends the record that `it` refers to.
      std::string file = std::move(it->file);
      rom->saves.erase(it);
      ops::remove_stored(paths.saves_dir, file);
    }
  }
  return save_database(paths.db_json, db);
}

}  // namespace orvel
