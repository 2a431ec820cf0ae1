/*
 * Keeps the ROM records of a Database in step with the files they name. Linking runs through
 * link_unsaved, which reads, detects, normalises and analyses a file before add_rom_record appends
 * it; link_rom_file saves after that one file, link_rom_folder once after its walk. The other
 * editing functions change the record in memory and then write db.json, touching stored files
 * before that save. A record's file is either linked, with its path in `link`, or stored under a
 * name in the roms folder, and a set `link` takes precedence.
 */
#include "library/roms.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "core/checksum.h"
#include "core/detect.h"
#include "core/names.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/utf8path.h"
#include "library/opsupport.h"
#include "library/store.h"

namespace fs = std::filesystem;

namespace orvel {

namespace {

// Reads, recognises and analyses one file and appends its entry; does not save.
Result<uint64_t> link_unsaved(Database& db, System fallback, const fs::path& file,
                              const Progress& progress) {
  auto bytes = ops::read_source(file, progress, tr("ROM wird verknüpft", "Linking the ROM"));
  if (!bytes) return fail(ops::text_not_readable(bytes.error()));
  System system = detect_system(path_bytes(file), *bytes, fallback);
  std::vector<uint8_t> image = std::move(*bytes);
  // Works in place and needs the detected system, so it sits between detection and analysis.
  // rom_info and raw_crc32_of must both see this normalised image, since the second builds on the
  // first's CRC.
  ops::normalise_image(system, image);
  RomInfo info = rom_info(system, image);
  uint32_t raw = raw_crc32_of(system, image, info);
  // next_id holds the last id given out: with 10 stored, the ROM gets 11, its hack set 12, and 12
  // is stored. Ids are drawn only after the read succeeded, so an unreadable file uses none up.
  uint64_t rom_id = db.next_id + 1;
  uint64_t set_id = db.next_id + 2;
  db.next_id += 2;
  add_rom_record(db, rom_id, set_id, system, path_stem(file), std::string(), ops::path_text(file),
                 info, raw);
  return rom_id;
}

// Follows symbolic links, so a link to a folder counts as a folder. A status error gives false,
// the same answer as a missing file.
bool file_not_folder(const fs::path& p) {
  std::error_code ec;
  fs::file_status st = fs::status(p, ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

// The length is tested first, so memcmp never reads past the end; input that is too short simply
// doesn't match.
bool starts_with_bytes(std::span<const uint8_t> b, size_t at, std::string_view sig) {
  return b.size() >= at + sig.size() && std::memcmp(b.data() + at, sig.data(), sig.size()) == 0;
}

}  // namespace

// Compares exactly: the caller passes the extension in lower case and without a dot, so "sfc"
// matches while "SFC" and ".sfc" do not.
bool is_rom_extension(std::string_view lower_ext) {
  return std::find(ROM_EXTENSIONS.begin(), ROM_EXTENSIONS.end(), lower_ext) != ROM_EXTENSIONS.end();
}

// The returned reference points into db.roms; a later insertion or erasure there may invalidate
// it.
Rom& add_rom_record(Database& db, uint64_t rom_id, uint64_t set_id, System system, std::string name,
                    std::string file, std::optional<std::string> link, const RomInfo& info,
                    uint32_t raw_crc32) {
  Rom r{};
  r.id = rom_id;
  r.system = system;
  r.name = std::move(name);
  r.file = std::move(file);
  r.link = std::move(link);
  r.size = info.size;
  r.crc32 = crc_hex(info.crc32);
  r.raw_crc32 = crc_hex(raw_crc32);
  r.has_copier_header = info.has_copier_header;
  r.region = info.region;
  r.internal_title = info.internal_title;
  r.map_mode = info.map_mode;
  r.checksum_ok = info.checksum_ok;
  r.cover.clear();
  r.cover_zoom = 1.0f;
  r.cover_off_x = 0.0f;
  r.cover_off_y = 0.0f;
  // active_set must name a set held in hack_sets, so both take the same set_id.
  r.hack_sets.push_back(HackSet{.id = set_id, .name = {}, .hacks = {}});
  r.active_set = set_id;
  r.favorite = false;
  db.roms.push_back(std::move(r));
  return db.roms.back();
}

uint32_t raw_crc32_of(System system, std::span<const uint8_t> image, const RomInfo& info) {
  // The analysis leaves out a copier header (Super Nintendo) or an iNES header (NES); every
  // other image is checksummed whole by it already.
  size_t header = 0;
  if (system == System::Snes && info.has_copier_header && image.size() >= 512)
    header = 512;
  else if (system == System::Nes && starts_with_bytes(image, 0, std::string_view("NES\x1A", 4)))
    header = 16;
  // An image shorter than its header has no body to combine, so the analysis CRC stands as it is.
  if (header == 0 || image.size() < header) return info.crc32;
  uint32_t head = crc32(image.first(header));
  // crc32_combine joins two CRCs given the length of the second part. For a 1,049,088-byte image
  // with a 512-byte header, only those 512 bytes are hashed here and the combine length is
  // 1,048,576.
  return static_cast<uint32_t>(crc32_combine(head, info.crc32, image.size() - header));
}

Result<uint64_t> link_rom_file(Database& db, const fs::path& db_json, System fallback,
                               const fs::path& file, const Progress& progress) {
  // A failed save returns its error, but the entry and its ids stay in `db`.
  auto id = link_unsaved(db, fallback, file, progress);
  if (!id) return id;
  if (auto s = save_database(db_json, db); !s) return fail(s.error());
  return id;
}

void collect_rom_files(const fs::path& folder, int depth, std::vector<fs::path>& out) {
  // The starting folder is depth 0, so depth 8 is the last one read. As directory links are
  // followed, this limit also ends the recursion when a link points back to a parent.
  if (depth > 8) return;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // A folder that can't be opened adds no paths and reports nothing; the walk of its parent goes
  // on.
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    std::error_code sec;
    fs::file_status st = it->status(sec);  // follows links
    if (!sec && fs::is_directory(st)) {
      // An entry whose status can't be read isn't descended into but judged by its extension
      // alone, so it can still be listed and then count as failed when reading it fails.
      collect_rom_files(it->path(), depth + 1, out);
    } else if (is_rom_extension(ops::extension_of(it->path()))) {
      out.push_back(it->path());
    }
  }
}

LinkCounts link_rom_folder(Database& db, const fs::path& db_json, System fallback,
                           const fs::path& folder, const Progress& progress) {
  std::vector<fs::path> files;
  collect_rom_files(folder, 0, files);
  // linked and failed add up to the number of files found, also after a failed save: 3 linked and
  // 1 failed become 0 and 4.
  LinkCounts counts;
  for (size_t i = 0; i < files.size(); ++i) {
    const fs::path& p = files[i];
    if (link_unsaved(db, fallback, p, progress_part(progress, i + 1, files.size(), true)))
      ++counts.linked;
    else
      ++counts.failed;
  }
  // One save for the whole folder: saving after every file rewrites the growing db.json once
  // per file. When that save fails, every file counts as failed, as if each of its own saves
  // had failed; the entries stay in memory for the next save.
  if (counts.linked > 0) {
    if (!save_database(db_json, db)) {
      counts.failed += counts.linked;
      counts.linked = 0;
    }
  }
  return counts;
}

Result<void> delete_rom(Database& db, const DataPaths& paths, uint64_t rom_id) {
  auto it =
      std::find_if(db.roms.begin(), db.roms.end(), [&](const Rom& r) { return r.id == rom_id; });
  if (it != db.roms.end()) {
    // Moved out before the erase, because the file names are still needed below and erasing
    // invalidates the iterator.
    Rom rom = std::move(*it);
    db.roms.erase(it);
    if (!rom.link) ops::remove_stored(paths.roms_dir, rom.file);
    if (!rom.cover.empty()) ops::remove_stored(paths.covers_dir, rom.cover);
    for (const Hack& h : rom.hacks) ops::remove_stored(paths.hacks_dir, h.file);
    for (const HackSet& s : rom.hack_sets)
      for (const Hack& h : s.hacks) ops::remove_stored(paths.hacks_dir, h.file);
    for (const Attachment& a : rom.attachments) ops::remove_stored(paths.attachments_dir, a.file);
    for (const SaveGame& s : rom.saves) ops::remove_stored(paths.saves_dir, s.file);
  }
  return save_database(paths.db_json, db);
}

Result<void> set_rom_link(Database& db, const fs::path& db_json, uint64_t rom_id,
                          const fs::path& file) {
  if (!file_not_folder(file)) return fail(tr("Datei existiert nicht.", "File does not exist."));
  // Only `link` changes; a stored entry keeps its `file` name, but rom_file_present looks at the
  // link first. An unknown id changes no record, and the save still runs.
  if (Rom* rom = find_rom(db, rom_id)) rom->link = ops::path_text(file);
  return save_database(db_json, db);
}

Result<void> copy_linked_rom_into_database(Database& db, const DataPaths& paths, uint64_t rom_id,
                                           const Progress& progress) {
  Rom* rom = find_rom(db, rom_id);
  if (!rom) return fail(ops::text_rom_not_found());
  // An entry that is already stored counts as success, without a write or a save.
  if (!rom->link) return {};
  const fs::path link = path_from_utf8(*rom->link);
  const std::string task =
      progress ? tr("ROM wird in die Datenbank kopiert", "Copying the ROM into the database") : "";
  // Reading fills the first half of the bar, writing the second.
  auto bytes = ops::read_source(link, progress_part(progress, 1, 2, false), task);
  if (!bytes)
    return fail(fmt(tr("Verknüpfte Datei nicht lesbar: {}", "Linked file not readable: {}"),
                    bytes.error()));
  // The id in front keeps two ROMs of the same name apart: id 11 gives a name starting with
  // "11__". The extension is derived from the link, so this comes before the link is reset.
  std::string name = fmt("{}__{}.{}", rom->id, sanitize_file_name(rom->name),
                         storage_extension(link, rom->system));
  if (auto w = ops::write_stored(paths.roms_dir, name, *bytes, progress_part(progress, 2, 2, false),
                                 task);
      !w)
    return fail(ops::text_copy_failed(w.error()));
  // The record switches only after the copy was written; a failed read or write leaves the entry
  // linked as before.
  rom->file = std::move(name);
  rom->link.reset();
  rom->size = bytes->size();
  return save_database(paths.db_json, db);
}

bool rom_file_present(const fs::path& roms_dir, const Rom& rom) {
  if (rom.link) return file_not_folder(path_from_utf8(*rom.link));
  auto p = join_path(roms_dir, rom.file);
  // A name for which join_path yields no path counts as absent.
  return p && file_not_folder(*p);
}

Result<void> set_cover_from_bytes(Database& db, const DataPaths& paths, uint64_t rom_id,
                                  std::span<const uint8_t> bytes, std::string_view extension) {
  std::string e = ascii_lower(extension);
  // Decides the file name only; the bytes are stored unconverted. For ROM 11, "JPG" gives "11.jpg"
  // and "webp" gives "11.png".
  if (e != "png" && e != "jpg" && e != "jpeg" && e != "bmp") e = "png";
  std::string name = fmt("{}.{}", rom_id, e);
  // A ROM deleted meanwhile (a search that ran on) leaves no file without a record.
  Rom* rom = find_rom(db, rom_id);
  if (!rom) return fail(ops::text_rom_not_found());
  // Written beside and renamed over, so a failed write keeps the earlier cover of that name.
  if (auto w = ops::write_stored(paths.covers_dir, name, bytes); !w)
    return fail(
        fmt(tr("Cover speichern fehlgeschlagen: {}", "Saving the cover failed: {}"), w.error()));
  // Copies of the old cover name and framing, taken before the record is overwritten, so that the
  // undo callback below can put all four values back together.
  struct Framed {
    std::string cover;
    float zoom, off_x, off_y;
  } before{rom->cover, rom->cover_zoom, rom->cover_off_x, rom->cover_off_y};
  rom->cover = name;
  rom->cover_zoom = 1.0f;
  rom->cover_off_x = 0.0f;
  rom->cover_off_y = 0.0f;
  return ops::save_switched_file(paths.db_json, db, paths.covers_dir, before.cover, name, [&] {
    rom->cover = before.cover;
    rom->cover_zoom = before.zoom;
    rom->cover_off_x = before.off_x;
    rom->cover_off_y = before.off_y;
  });
}

bool has_image_signature(std::span<const uint8_t> b) {
  // The signatures are string_view literals because some contain zero bytes; as plain C strings
  // they would end at the first zero and match too much.
  auto at = [&](size_t off, std::string_view sig) { return starts_with_bytes(b, off, sig); };
  using namespace std::string_view_literals;
  if (at(0, "\x89PNG\r\n\x1A\n"sv) || at(0, "\xFF\xD8\xFF"sv)) return true;
  if (at(0, "GIF87a"sv) || at(0, "GIF89a"sv)) return true;
  // Bytes 4 to 7 hold the RIFF chunk size, which varies from file to file, so they are skipped.
  if (at(0, "RIFF"sv) && at(8, "WEBP"sv)) return true;
  if (at(0, "MM\x00\x2A"sv) || at(0, "II\x2A\x00"sv)) return true;
  if (at(0, "DDS "sv) || at(0, "BM"sv) || at(0, "\x00\x00\x01\x00"sv)) return true;
  if (at(0, "#?RADIANCE"sv)) return true;
  // The first four bytes are a big-endian box length; requiring two leading zeros accepts lengths
  // below 65536.
  if (at(0, "\x00\x00"sv) && at(4, "ftypavif"sv)) return true;
  if (at(0, "\x76\x2F\x31\x01"sv) || at(0, "qoif"sv) || at(0, "farbfeld"sv)) return true;
  // Accepts "P1" to "P7", the Netpbm family; "P8" fails.
  if (b.size() >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7') return true;
  return false;
}

Result<void> set_cover_from_file(Database& db, const DataPaths& paths, uint64_t rom_id,
                                 const fs::path& file) {
  auto bytes = ops::read_source(file);
  if (!bytes)
    return fail(fmt(tr("Bild nicht lesbar: {}", "Image not readable: {}"), bytes.error()));
  // Tested on the content before anything is stored, so a rejected file leaves the current cover
  // and record untouched.
  if (!has_image_signature(*bytes))
    return fail(tr("Diese Datei ist kein lesbares Bild.", "This file is not a readable image."));
  return set_cover_from_bytes(db, paths, rom_id, *bytes, ops::extension_of(file));
}

}  // namespace orvel
