// File-name helpers: comparable extensions and names safe on every platform.
#pragma once

#include <string>
#include <string_view>

namespace orvel {

// The extension of the last component of `path` with ASCII letters lower-cased; empty when
// there is none. '\\' and '/' both separate components, on every platform.
std::string lower_extension(std::string_view path);

// `name` with every character other than ASCII letters, digits, blank, '-', '.' and '_'
// replaced by one '_' (one per character, whatever its length in UTF-8).
std::string sanitize_file_name(std::string_view name);

// True when `name` is one file name that every system holds as it is: valid UTF-8, at most
// 255 UTF-16 units, no control character, none of < > : " / \ | ? *, no trailing dot or
// blank, and no device name such as "CON" or "nul.txt" ("C:x", "a.sfc:evil", "\\server"
// and ".." are all refused). The same rule on every system, since a data folder moves
// between them through backups; a name it refuses is reported, never quietly changed.
bool is_portable_file_name(std::string_view name);

}  // namespace orvel
