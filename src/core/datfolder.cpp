// The "dats" folder: loading, importing and removing DAT files, the CRC lookup of a ROM and the
// comparison of typed CRC texts.

#include <algorithm>
#include <cerrno>
#include <new>
#include <numeric>
#include <system_error>

#include "core/dat.h"
#include "core/fileio.h"
#include "core/names.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/utf8path.h"

namespace orvel {

namespace fs = std::filesystem;

namespace {

std::string path_text(const fs::path& p) { return utf8_from_path(p); }

// The stem used as the DAT's name when its header names none.
std::string fallback_name(const fs::path& file) {
  return exact_utf8_from_path(file.filename().stem()).value_or("ROM");
}

bool exists_no_follow(const fs::path& p) { return file_status(p, false).has_value(); }

bool is_plain_name(std::string_view name) {
  // The length 3 is spelled out because the literal contains a NUL; built from the pointer alone,
  // the view would end before it and NUL would not be refused.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace

// Each file is parsed into an index of its own first, which gives the count per file, and is then
// merged into the shared one.
DatFolder load_dat_folder(const fs::path& dats_dir) {
  DatFolder out;
  std::error_code ec;
  fs::directory_iterator it(dats_dir, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // A failed step ends the listing; what was collected up to then is still sorted and returned.
    if (ec) break;
    const fs::path& path = it->path();
    std::error_code sec;
    if (!it->is_regular_file(sec) || sec) continue;
    std::string file = utf8_file_name(path);
    std::string ext = lower_extension(file);
    if (ext != "dat" && ext != "xml") continue;
    try {
      auto bytes = read_file(path);
      if (!bytes) continue;
      std::string text = utf8_lossy(std::span<const uint8_t>(*bytes));
      // The raw bytes are dropped before parsing, so only the decoded text and the growing index
      // are held together.
      bytes = {};
      auto parsed = parse_dat(text, fallback_name(path));
      if (!parsed) continue;
      out.collections.push_back(DatCollection{file, std::move(parsed->name), parsed->index.size()});
      // Merging follows the listing order, not the sorted one: if b.dat is listed before a.dat,
      // b's name stays for a CRC both contain.
      out.index.merge(parsed->index);
    } catch (const std::bad_alloc&) {
      // A file too large to hold is passed over like an unreadable one.
    }
  }
  sort_dat_collections(out.collections);
  return out;
}

// Parsing here only checks the file and yields its name. What gets written is the bytes as read,
// not the decoded text, so the copy equals the source.
Result<std::string> import_dat_file(const fs::path& dats_dir, const fs::path& source) {
  auto not_readable = [](const std::string& why) {
    return fail(fmt(tr("DAT nicht lesbar: {}", "DAT not readable: {}"), why));
  };
  auto bytes = read_file(source);
  if (!bytes) return not_readable(bytes.error());
  std::string fallback = fallback_name(source);
  Result<ParsedDat> parsed;
  try {
    parsed = parse_dat(utf8_lossy(std::span<const uint8_t>(*bytes)), fallback);
  } catch (const std::bad_alloc&) {
    return not_readable(os_error_text(ENOMEM));
  }
  // The parser's error is already a complete message, so it goes out without the "not readable"
  // prefix.
  if (!parsed) return fail(parsed.error());

  std::string target = sanitize_file_name(path_text(source.filename()));
  if (target.empty()) target = sanitize_file_name(fallback) + ".dat";
  fs::path p = dats_dir / path_from_utf8(target);
  // Taken from the first target and not from `p`, so numbers do not pile up: with nes.dat and
  // nes-1.dat present the copy becomes nes-2.dat, not nes-1-1.dat.
  const std::string stem = utf8_from_path(path_from_utf8(target).stem());
  for (uint64_t n = 1; exists_no_follow(p); ++n)
    p = dats_dir / path_from_utf8(fmt("{}-{}.dat", stem, n));

  auto written = write_file_replacing(p, *bytes);
  if (!written)
    return fail(
        fmt(tr("DAT speichern fehlgeschlagen: {}", "Saving the DAT failed: {}"), written.error()));
  return std::move(parsed->name);
}

Result<void> remove_dat_file(const fs::path& dats_dir, std::string_view file) {
  auto failed = [](const std::string& why) {
    return fail(
        fmt(tr("DAT konnte nicht entfernt werden: {}", "Could not remove the DAT: {}"), why));
  };
  // Only a name the folder listing can have: never a path that leaves the folder.
  if (!is_plain_name(file)) return failed(os_error_text(EINVAL));
  if (auto r = remove_file(dats_dir / path_from_utf8(file)); !r) return failed(r.error());
  return {};
}

std::optional<std::string_view> dat_game_name(const DatIndex& index, std::string_view crc32,
                                              std::string_view raw_crc32) {
  if (index.empty()) return std::nullopt;
  // A text that is not exactly eight hexadecimal digits finds nothing here, so an empty or
  // malformed CRC also moves on to the raw one.
  if (auto n = index.find(crc32)) return n;
  if (!raw_crc32.empty()) return index.find(raw_crc32);
  return std::nullopt;
}

// White space is dropped everywhere and ASCII letters are upper-cased before prefixes are matched:
// "crc32: 1a2b 3c4d" becomes "CRC32:1A2B3C4D", then ":1A2B3C4D", then "1A2B3C4D".
std::optional<std::string> parse_crc_text(std::string_view text) {
  std::string_view s = trim_white_space(text);
  if (s.empty()) return std::nullopt;
  std::string t;
  t.reserve(s.size());
  for (size_t p = 0; p < s.size();) {
    size_t at = p;
    if (is_white_space(next_code_point(s, p))) continue;
    for (size_t k = at; k < p; ++k) {
      char c = s[k];
      t += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  std::string_view r = t;
  // "CRC32" must be tried before "CRC", or "32" would stay in front of the digits. A bare CRC
  // loses nothing, as R and X are no hexadecimal digits.
  if (r.starts_with("CRC32")) r.remove_prefix(5);
  if (r.starts_with("CRC")) r.remove_prefix(3);
  if (r.starts_with("0X")) r.remove_prefix(2);
  while (!r.empty() && (r.front() == ':' || r.front() == '=')) r.remove_prefix(1);
  // Short values are not padded, unlike in dat_crc_value: "1A2B" gives none.
  if (r.size() != 8) return std::nullopt;
  for (char c : r)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return std::nullopt;
  return std::string(r);
}

std::optional<bool> crc_text_matches(std::string_view a, std::string_view b) {
  auto x = parse_crc_text(a);
  if (!x) return std::nullopt;
  auto y = parse_crc_text(b);
  if (!y) return std::nullopt;
  // Both texts are in the same eight-digit upper-case form by now, so comparing strings compares
  // values.
  return *x == *y;
}

void sort_dat_collections(std::vector<DatCollection>& collections) {
  // Lower-case keys are built once per entry, and indices are sorted in place of the collections,
  // so keys[i] keeps belonging to collections[i] throughout the sort.
  std::vector<std::string> keys;
  keys.reserve(collections.size());
  for (const DatCollection& c : collections) keys.push_back(to_lower_full(c.name));
  std::vector<size_t> order(collections.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<DatCollection> sorted;
  sorted.reserve(collections.size());
  // `order` holds each index once, so no element is moved from twice.
  for (size_t i : order) sorted.push_back(std::move(collections[i]));
  collections = std::move(sorted);
}

}  // namespace orvel
