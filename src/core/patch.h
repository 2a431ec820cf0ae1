// Patch engine: recognises a patch format and turns ROM bytes plus patch bytes into the
// patched image. Pure functions over byte strings; the only outside value read is the
// language flag, when a text is made.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

enum class PatchFormat : uint8_t { Ips, Ups, Bps, Ppf, Xdelta };

// The name a format is shown and stored under: "IPS", "UPS", "BPS", "PPF", "xdelta".
std::string_view patch_format_name(PatchFormat format);

// Format by the leading bytes of a patch file; none when nothing matches.
std::optional<PatchFormat> detect_patch_format(std::span<const uint8_t> data);
// Format by a file extension without the dot (ASCII case ignored); none when unknown.
std::optional<PatchFormat> patch_format_from_extension(std::string_view ext);

struct PatchError {
  enum class Kind : uint8_t {
    UnknownFormat,
    BadSignature,
    Truncated,
    OutOfBounds,
    TooLarge,
    Message
  };
  Kind kind = Kind::UnknownFormat;
  std::string text;  // the finished text of a Message, empty for the other kinds

  static PatchError of(Kind kind) { return PatchError{kind, {}}; }
  friend bool operator==(const PatchError&, const PatchError&) = default;
};

// The text of an error in the language selected now (a Message carries its own text).
std::string patch_error_message(const PatchError& error);

struct PatchOutput {
  std::vector<uint8_t> data;
  std::vector<std::string> warnings;  // findings that did not stop the patch
};

using PatchResult = std::expected<PatchOutput, PatchError>;

// Applies a patch whose format is taken from its leading bytes. The ROM is only read.
PatchResult apply_patch(std::span<const uint8_t> rom, std::span<const uint8_t> patch);

// Largest output whose size is named in a patch (UPS and BPS target sizes).
inline constexpr uint64_t MAX_DECLARED_OUTPUT = 512ull << 20;

// A zero-filled byte string of exactly `size` bytes, or TooLarge (over the limit or no memory).
std::expected<std::vector<uint8_t>, PatchError> alloc_output(uint64_t size);

}  // namespace orvel
