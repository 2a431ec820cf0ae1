/*
 * Parses the JSON listing of a git tree into GitTreeEntry records and picks the PNG names out of
 * them. parse_git_tree runs one JsonReader over the bytes; read_record handles both the outer
 * record and, through read_entries and read_entry, each element of its list. These helpers return
 * false on failure, and parse_git_tree then takes the message from the reader. next_png_name
 * returns views into the entries' paths, so the entries must outlive the names.
 */
#include "covers/git_tree.h"

#include <algorithm>
#include <string>

#include "library/json.h"

namespace orvel {

namespace {

constexpr std::string_view ENTRY = "struct GitTreeEntry";
constexpr std::string_view TREE = "struct GitTree";

// One record as an object or as an array of its fields. `read_field(k)` reads field k;
// `required` fields must be there; `label` and the field count name it in errors.
template <size_t N, class ReadField>
bool read_record(JsonReader& r, const std::string_view (&names)[N], const bool (&required)[N],
                 std::string_view label, ReadField read_field) {
  if (r.failed()) return false;
  const int c = r.peek();
  if (c == '{') {
    if (!r.begin()) return false;
    bool seen[N] = {};
    bool first = true, more;
    std::string_view key;
    for (;;) {
      if (!r.next_key(first, more, key)) return false;
      if (!more) break;
      size_t k = 0;
      while (k < N && names[k] != key) ++k;
      // No name matched: an unknown key is tolerated, but its value must be consumed to reach the
      // next key.
      if (k == N) {
        if (!r.colon() || !r.skip_value()) return false;
        continue;
      }
      if (seen[k]) {
        if (r.peek() == '}') r.bump();
        return r.fail("duplicate field `" + std::string(names[k]) + "`");
      }
      seen[k] = true;
      if (!r.colon() || !read_field(k)) return false;
    }
    if (!r.end_object()) return false;
    for (size_t k = 0; k < N; ++k)
      if (required[k] && !seen[k]) return r.fail("missing field `" + std::string(names[k]) + "`");
    return true;
  }
  if (c == '[') {
    if (!r.begin()) return false;
    bool first = true, more;
    // Position picks the field here: ["a.png", "blob"] ends at k = 2 and passes because sha is
    // optional, while ["a.png"] ends at k = 1 and fails with "invalid length 1".
    for (size_t k = 0; k < N; ++k) {
      if (!r.next_element(first, more)) return false;
      if (!more) {
        for (size_t j = k; j < N; ++j)
          if (required[j]) {
            if (!r.end_array()) return false;
            return r.fail("invalid length " + std::to_string(k) + ", expected " +
                          std::string(label) + " with " + std::to_string(N) +
                          (N == 1 ? " element" : " elements"));
          }
        break;
      }
      if (!read_field(k)) return false;
    }
    return r.end_array();
  }
  return r.invalid_type(label);
}

bool read_entry(JsonReader& r, GitTreeEntry& e) {
  static constexpr std::string_view names[] = {"path", "type", "sha"};
  static constexpr bool required[] = {true, true, false};
  return read_record(r, names, required, ENTRY, [&](size_t k) {
    return r.read_string(k == 0 ? e.path : k == 1 ? e.type : e.sha);
  });
}

bool read_entries(JsonReader& r, std::vector<GitTreeEntry>& out) {
  if (r.failed()) return false;
  if (r.peek() != '[') return r.invalid_type("a sequence");
  if (!r.begin()) return false;
  bool first = true, more;
  for (;;) {
    if (!r.next_element(first, more)) return false;
    if (!more) break;
    // Appended first so that the strings are read in place; after a failure the half-filled entry
    // goes away with the whole tree.
    out.emplace_back();
    if (!read_entry(r, out.back())) return false;
  }
  return r.end_array();
}

}  // namespace

Result<GitTree> parse_git_tree(std::span<const uint8_t> bytes) {
  JsonReader r(bytes);
  GitTree tree;
  static constexpr std::string_view names[] = {"tree"};
  static constexpr bool required[] = {true};
  const bool ok =
      read_record(r, names, required, TREE, [&](size_t) { return read_entries(r, tree.tree); });
  if (!ok || !r.end_document()) return fail(r.error_text());
  return tree;
}

bool plausible_file_name(std::string_view name) {
  constexpr size_t MAX_FILE_NAME = 255;
  if (name.size() > MAX_FILE_NAME) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 names
    // would be rejected as control characters.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

bool is_object_id(std::string_view id) {
  return id.size() == 40 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// Advances `rest` past each entry it looks at, skipped ones included, so repeated calls walk the
// list once until nullopt. The suffix match is case-sensitive, and "a.png.png" yields "a".
std::optional<std::string_view> next_png_name(std::span<const GitTreeEntry>& rest) {
  while (!rest.empty()) {
    const GitTreeEntry& e = rest.front();
    rest = rest.subspan(1);
    if (e.type != "blob" || !e.path.ends_with(".png") || !plausible_file_name(e.path)) continue;
    std::string_view name = e.path;
    while (name.ends_with(".png")) name.remove_suffix(4);
    return name;
  }
  return std::nullopt;
}

}  // namespace orvel
