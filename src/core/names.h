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

}  // namespace orvel
