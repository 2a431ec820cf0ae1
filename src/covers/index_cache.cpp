/*
 * Stores a system's cover names as one JSON file and reads them back. Reading passes the bytes
 * through parse_index_cache, read_cache and read_names, which share one JsonReader; it holds the
 * position and the error text, so a false return only says that it failed. Writing builds the text
 * in memory before the file is replaced.
 */
#include "covers/index_cache.h"

#include <charconv>

#include "core/fileio.h"
#include "core/utf8path.h"
#include "covers/git_tree.h"
#include "library/json.h"

namespace fs = std::filesystem;

namespace orvel {

namespace {

// Indexed by the numeric value of System, so the order must match that enum. The entries are part
// of file names on disk: after a change, existing caches are no longer found.
constexpr std::string_view SHORT_NAMES[] = {"snes", "n64", "nes", "gb",  "gba",
                                            "ps1",  "psp", "md",  "sms", "nds"};

bool read_names(JsonReader& r, std::vector<std::string>& out) {
  // A reader that has already failed keeps its error instead of getting the type error below.
  if (r.failed()) return false;
  if (r.peek() != '[') return r.invalid_type("a sequence");
  if (!r.begin()) return false;
  out.clear();
  bool first = true, more;
  for (;;) {
    if (!r.next_element(first, more)) return false;
    if (!more) break;
    // The string is read in place at the end of the list and removed again if the name is not
    // plausible, so one bad name does not reject the file.
    out.emplace_back();
    if (!r.read_string(out.back())) return false;
    // The listing's rule holds for the cache too: it may have been written before it did.
    if (!plausible_file_name(out.back())) out.pop_back();
  }
  return r.end_array();
}

bool read_cache(JsonReader& r, IndexCache& out) {
  int c = r.peek();
  if (c == '{') {
    if (!r.begin()) return false;
    bool have_time = false, have_names = false;
    bool first = true, more;
    std::string_view key;
    for (;;) {
      if (!r.next_key(first, more, key)) return false;
      if (!more) break;
      if (key == "fetched_at") {
        if (have_time) return r.fail("duplicate field `fetched_at`");
        have_time = true;
        if (!r.colon() || !r.read_u64(out.fetched_at)) return false;
      } else if (key == "names") {
        if (have_names) return r.fail("duplicate field `names`");
        have_names = true;
        if (!r.colon() || !read_names(r, out.names)) return false;
      } else if (!r.colon() || !r.skip_value()) {
        return false;
      }
    }
    if (!r.end_object()) return false;
    // Both fields are required; without this check a missing time would pass as the default 0.
    if (!have_time) return r.fail("missing field `fetched_at`");
    if (!have_names) return r.fail("missing field `names`");
    return true;
  }
  if (c == '[') {
    if (!r.begin()) return false;
    bool first = true, more;
    if (!r.next_element(first, more)) return false;
    // Stops at the first step that fails or finds no further element, so what follows handles both
    // a reader error and an array that is too short.
    if (more && r.read_u64(out.fetched_at) && r.next_element(first, more) && more &&
        read_names(r, out.names))
      return r.end_array();
    // A reader error keeps its own text. Otherwise the array ended early, as in [] or [5], and
    // gets the length message.
    if (r.failed()) return false;
    if (!r.end_array()) return false;
    return r.fail("invalid length, expected struct IndexCache with 2 elements");
  }
  return r.invalid_type("struct IndexCache");
}

}  // namespace

std::string index_cache_file_name(System system) {
  auto i = static_cast<size_t>(system);
  std::string name = "cover_index_";
  // A value of 10 or more would index past the table and takes the first entry instead.
  name += i < 10 ? SHORT_NAMES[i] : SHORT_NAMES[0];
  name += ".json";
  return name;
}

Result<IndexCache> parse_index_cache(std::span<const uint8_t> bytes) {
  JsonReader r(bytes);
  IndexCache cache;
  if (!read_cache(r, cache) || !r.end_document()) return fail(r.error_text());
  return cache;
}

std::string index_cache_json(const IndexCache& cache) {
  std::string out = "{\"fetched_at\":";
  // The largest 64-bit value has 20 digits, so 24 bytes always suffice and the conversion cannot
  // fail. No terminator is written; the length comes from res.ptr.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, cache.fetched_at);
  out.append(buf, static_cast<size_t>(res.ptr - buf));
  out += ",\"names\":[";
  for (size_t i = 0; i < cache.names.size(); ++i) {
    if (i) out += ',';
    append_json_string(out, cache.names[i]);
  }
  out += "]}";
  return out;
}

std::optional<std::vector<std::string>> read_index_cache_names(const fs::path& data_dir,
                                                               System system) {
  auto bytes = read_file(data_dir / path_from_utf8(index_cache_file_name(system)));
  if (!bytes) return std::nullopt;
  auto cache = parse_index_cache(*bytes);
  // A list left empty because its names were all dropped while reading counts as no cache too.
  if (!cache || cache->names.empty()) return std::nullopt;
  return std::move(cache->names);
}

Result<void> write_index_cache(const fs::path& data_dir, System system, const IndexCache& cache) {
  return write_file_replacing(data_dir / path_from_utf8(index_cache_file_name(system)),
                              index_cache_json(cache));
}

}  // namespace orvel
