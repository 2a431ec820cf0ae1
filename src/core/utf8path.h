// The one crossing between text and paths. Stored and shown text is UTF-8; a path is the
// system's form (bytes on Linux, UTF-16 on Windows). Every path made from text and every
// path turned into text goes through these, so that "ä", "日本" or an emoji names the same
// file on both systems (a path built from a plain std::string reads the ANSI code page on
// Windows).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvel {

// The path named by `text`. Well-formed UTF-8 names exactly its characters on every system.
// Ill-formed UTF-8 never throws: where names are bytes it is kept byte for byte (such text
// comes from a Linux name and names that file again); where names are UTF-16 each maximal
// ill-formed sequence becomes U+FFFD. Stored names never reach that case: db.json holds
// only valid UTF-8, and a stored name is used as a path only when it is valid UTF-8
// (is_plain_file_name).
std::filesystem::path path_from_utf8(std::string_view text);

// The path as UTF-8 for showing: exact for every well-formed name, and each part that is not
// (invalid bytes on Linux, an unpaired surrogate on Windows) shown as U+FFFD.
std::string utf8_from_path(const std::filesystem::path& path);

// The path as UTF-8 when that names the same file again (path_from_utf8 gives it back);
// none when part of it has no UTF-8 form. For text that is stored and used as a path later.
std::optional<std::string> exact_utf8_from_path(const std::filesystem::path& path);

// The path as the bytes a C library that takes UTF-8 names (libzip) opens, and the name
// helpers take: where names are bytes the bytes themselves, valid UTF-8 or not; elsewhere
// its UTF-8 as utf8_from_path gives it. path_from_utf8 gives the path back.
std::string path_bytes(const std::filesystem::path& path);

// The last component's text ("a/b.sfc" -> "b.sfc"), shown as utf8_from_path shows it.
inline std::string utf8_file_name(const std::filesystem::path& path) {
  return utf8_from_path(path.filename());
}

// UTF-16 forms, the conversion behind the UTF-16 paths: ill-formed input becomes U+FFFD,
// `exact` gives none instead.
std::u16string utf16_from_utf8(std::string_view text);
std::string utf8_from_utf16(std::u16string_view text);
std::optional<std::string> exact_utf8_from_utf16(std::u16string_view text);

}  // namespace orvel
