// A directory listing of a thumbnail repository, as the repository host's API sends it, and
// the cover names in it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvel {

struct GitTreeEntry {
  std::string path;  // the name inside the listed folder
  std::string type;  // "tree" for a folder, "blob" for a file
  std::string sha;   // the object id (empty when absent); a folder is listed by it

  bool operator==(const GitTreeEntry&) const = default;
};

struct GitTree {
  std::vector<GitTreeEntry> tree;
};

// Reads a listing: an object (keys in any order, other keys skipped, none twice) or an array
// of the fields in the order above; only white space after it. The reader's text on failure,
// naming "struct GitTree" or "struct GitTreeEntry".
Result<GitTree> parse_git_tree(std::span<const uint8_t> bytes);

// Whether a name from a listing can be a file name: at most 255 bytes and no control
// characters (a listing is outside input, and its names are shown and stored).
bool plausible_file_name(std::string_view name);

// Whether `id` is an object id as the host names folders: 40 hexadecimal digits.
bool is_object_id(std::string_view id);

// The next cover name from `rest` on, which is advanced past it: the path of the next "blob"
// whose path ends with ".png" (lower case) and is a plausible_file_name, with every trailing
// ".png" removed. Nothing at the end.
std::optional<std::string_view> next_png_name(std::span<const GitTreeEntry>& rest);

}  // namespace orvel
