#include "library/paths.h"

#include "core/names.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/utf8path.h"
#include "library/records.h"

namespace orvel {

namespace {

// The last component, both separators counting on every platform (stored Windows paths are
// read on other systems too); trailing separators and "." parts after a separator are passed
// over, so "dir/x.sfc/." names x.sfc.
std::string_view file_name_of(std::string_view p) {
  std::string_view f;
  size_t cut;
  for (;;) {
    while (!p.empty() && (p.back() == '/' || p.back() == '\\')) p.remove_suffix(1);
    cut = p.find_last_of("/\\");
    f = cut == std::string_view::npos ? p : p.substr(cut + 1);
    if (f != "." || cut == std::string_view::npos) break;
    p = p.substr(0, cut);
  }
  // A drive prefix ("C:x.sfc") is no part of the name, whichever system stored the path.
  if (cut == std::string_view::npos && f.size() >= 2 && f[1] == ':' &&
      ((f[0] | 0x20) >= 'a' && (f[0] | 0x20) <= 'z'))
    f.remove_prefix(2);
  return f;
}

}  // namespace

DataPaths make_data_paths(const std::filesystem::path& data_dir) {
  DataPaths p;
  p.data_dir = data_dir;
  p.roms_dir = data_dir / "roms";
  p.hacks_dir = data_dir / "hacks";
  p.covers_dir = data_dir / "covers";
  p.attachments_dir = data_dir / "attachments";
  p.saves_dir = data_dir / "saves";
  p.emulators_dir = data_dir / "emulatoren";
  p.tmp_dir = data_dir / "tmp";
  p.dats_dir = data_dir / "dats";
  p.db_json = data_dir / "db.json";
  return p;
}

std::string path_stem(const std::filesystem::path& path) {
  std::string bytes = path_bytes(path);
  std::string_view f = file_name_of(bytes);
  if (f.empty() || f == "." || f == "..") return "ROM";
  size_t dot = f.rfind('.');
  // The last dot splits, so "a.b.sfc" gives "a.b"; a dot at position 0 belongs to the name, so
  // ".hidden" stays whole.
  std::string_view stem = (dot == std::string_view::npos || dot == 0) ? f : f.substr(0, dot);
  if (!is_valid_utf8(stem)) return "ROM";
  return std::string(stem);
}

std::string_view default_extension(System system) {
  switch (system) {
    case System::Snes:
      return "sfc";
    case System::N64:
      return "z64";
    case System::Nes:
      return "nes";
    case System::Gb:
      return "gb";
    case System::Gba:
      return "gba";
    case System::Ps1:
      return "bin";
    case System::Psp:
      return "iso";
    case System::Md:
      return "md";
    case System::Sms:
      return "sms";
    case System::Nds:
      return "nds";
  }
  // Reached only when the value is none of the listed systems, as a cast could produce.
  return "sfc";
}

namespace {

// What follows the last dot of a name can be anything a Linux name holds ("v1.0: final"): it
// keeps its characters where every system can hold them in a stored name; the others become
// '_', and trailing dots and blanks go, so the stored name passes is_plain_file_name.
std::string storable_extension(std::string_view path) {
  std::string e = utf8_lossy(lower_extension(path));
  for (char& c : e)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
        std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
      c = '_';
  while (!e.empty() && (e.back() == '.' || e.back() == ' ')) e.pop_back();
  return e;
}

}  // namespace

std::string storage_extension(const std::filesystem::path& path, System system) {
  std::string e = storable_extension(path_bytes(path));
  if (!e.empty()) return e;
  return std::string(default_extension(system));
}

std::string save_file_name(uint64_t id, const std::filesystem::path& path) {
  std::string e = storable_extension(path_bytes(path));
  std::string s = sanitize_file_name(path_stem(path));
  if (!e.empty()) return fmt("{}__{}.{}", id, s, e);
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
  return fmt("{}__{}", id, s);
}

bool is_plain_file_name(std::string_view name) { return is_portable_file_name(name); }

std::optional<std::filesystem::path> join_path(const std::filesystem::path& dir,
                                               std::string_view name) {
  if (!is_plain_file_name(name)) return std::nullopt;
  return dir / path_from_utf8(name);
}

void create_data_folders(const DataPaths& paths) {
  std::error_code ec;
  // The data folder comes first, and the error_code overload lets the loop go on after a folder
  // that cannot be made.
  for (const std::filesystem::path* dir :
       {&paths.data_dir, &paths.roms_dir, &paths.hacks_dir, &paths.covers_dir,
        &paths.attachments_dir, &paths.saves_dir, &paths.emulators_dir, &paths.tmp_dir,
        &paths.dats_dir})
    std::filesystem::create_directories(*dir, ec);
}

}  // namespace orvel
