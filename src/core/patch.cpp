/*
 * Chooses a patch decoder by the patch's leading bytes and passes its result on, along with output
 * and checksum helpers kept in one place. A failure travels as a PatchError kind and becomes text
 * only in patch_error_message, so its language is the one set at that moment. A checksum mismatch
 * in an xdelta patch is a warning, and the patched bytes are still returned. The file extension
 * plays no part in apply_patch.
 */
#include "core/patch.h"

#include <algorithm>
#include <cstring>

#include "core/checksum.h"
#include "core/fileio.h"
#include "core/patch_formats.h"
#include "core/text.h"
#include "core/xdelta/vcdiff.h"

namespace orvel {

std::string_view patch_format_name(PatchFormat format) {
  switch (format) {
    case PatchFormat::Ips:
      return "IPS";
    case PatchFormat::Ups:
      return "UPS";
    case PatchFormat::Bps:
      return "BPS";
    case PatchFormat::Ppf:
      return "PPF";
    case PatchFormat::Xdelta:
      return "xdelta";
  }
  return "";
}

// Every signature is tested against the real length, so a file of just "PPF" matches while "PATC"
// does not.
std::optional<PatchFormat> detect_patch_format(std::span<const uint8_t> data) {
  auto starts = [&](std::string_view sig) {
    return data.size() >= sig.size() && std::memcmp(data.data(), sig.data(), sig.size()) == 0;
  };
  // Covers the direct reads of data[0] to data[2] below, which have no length test of their own.
  if (data.size() < 3) return std::nullopt;
  if (starts("PATCH")) return PatchFormat::Ips;
  if (starts("UPS1")) return PatchFormat::Ups;
  if (starts("BPS1")) return PatchFormat::Bps;
  if (starts("PPF")) return PatchFormat::Ppf;
  if (data[0] == 0xD6 && data[1] == 0xC3 && data[2] == 0xC4) return PatchFormat::Xdelta;
  return std::nullopt;
}

// Compares the whole extension: "IPS" matches, ".ips" with its dot does not.
std::optional<PatchFormat> patch_format_from_extension(std::string_view ext) {
  std::string lower(ext);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (lower == "ips") return PatchFormat::Ips;
  if (lower == "ups") return PatchFormat::Ups;
  if (lower == "bps") return PatchFormat::Bps;
  if (lower == "ppf") return PatchFormat::Ppf;
  if (lower == "xdelta" || lower == "vcdiff" || lower == "xdelta3") return PatchFormat::Xdelta;
  return std::nullopt;
}

std::string patch_error_message(const PatchError& error) {
  using K = PatchError::Kind;
  switch (error.kind) {
    case K::UnknownFormat:
      return tr("Unbekanntes Patch-Format (weder IPS, UPS, BPS, PPF noch xdelta).",
                "Unknown patch format (not IPS, UPS, BPS, PPF or xdelta).");
    case K::BadSignature:
      return tr("Die Patch-Datei hat eine ungültige Kennung.",
                "The patch file has an invalid signature.");
    case K::Truncated:
      return tr("Die Patch-Datei ist unvollständig oder beschädigt.",
                "The patch file is incomplete or damaged.");
    case K::OutOfBounds:
      return tr("Der Patch schreibt außerhalb der erwarteten Größe.",
                "The patch writes outside the expected size.");
    case K::TooLarge:
      return tr("Das Ergebnis wäre unsinnig groß – die Patch-Datei ist vermutlich beschädigt.",
                "The result would be implausibly large – the patch file is probably damaged.");
    case K::Message:
      return error.text;
  }
  return error.text;
}

// The declared size is checked before any memory is requested; exactly MAX_DECLARED_OUTPUT is
// still accepted. Exceptions from the allocation end here, so callers only have to handle the
// error value.
std::expected<std::vector<uint8_t>, PatchError> alloc_output(uint64_t size) {
  if (size > MAX_DECLARED_OUTPUT) return patch_detail::fail_with(PatchError::Kind::TooLarge);
  try {
    std::vector<uint8_t> out;
    patch_detail::reserve_output(out, size);
    out.resize(size);
    return out;
  } catch (const std::exception&) {
    return patch_detail::fail_with(PatchError::Kind::TooLarge);
  }
}

namespace patch_detail {

void reserve_output(std::vector<uint8_t>& out, size_t n) { reserve_bytes(out, n); }

namespace {
// 128 KiB: each piece is checksummed right after it is written, before the next one is added.
constexpr size_t kCrcPiece = 128u << 10;
}

// `crc` and `also` are running values, so successive calls continue one checksum over all appended
// bytes. 300 KiB are handled as 128, 128 and 44. `src` must not point into `out`, because the
// insert may move or reallocate its storage. With n = 0 nothing changes.
void append_with_crc(std::vector<uint8_t>& out, const uint8_t* src, size_t n, uint32_t& crc,
                     uint32_t* also) {
  for (size_t done = 0; done < n;) {
    size_t len = std::min(kCrcPiece, n - done);
    out.insert(out.end(), src + done, src + done + len);
    // Taken anew after each insert, since growth can invalidate earlier pointers into `out`.
    std::span<const uint8_t> piece(out.data() + out.size() - len, len);
    crc = crc32(piece, crc);
    if (also) *also = crc32(piece, *also);
    done += len;
  }
}

void append_zeros_with_crc(std::vector<uint8_t>& out, size_t n, uint32_t& crc) {
  for (size_t done = 0; done < n;) {
    size_t len = std::min(kCrcPiece, n - done);
    // `resize` value-initialises the new bytes, which makes them the zeros being checksummed.
    out.resize(out.size() + len);
    crc = crc32(std::span<const uint8_t>(out.data() + out.size() - len, len), crc);
    done += len;
  }
}

// The CRC is padded to eight hex digits, so 0x1A2B appears as 00001A2B.
std::string source_crc_warning(uint32_t expected) {
  return fmt(tr("Die Quell-ROM passt nicht exakt zu diesem Patch (erwartete CRC {:08X}).",
                "The source ROM does not exactly match this patch (expected CRC {:08X})."),
             expected);
}

std::string target_crc_warning() {
  return tr("Die gepatchte ROM hat nicht die vom Patch erwartete Prüfsumme.",
            "The patched ROM does not have the checksum the patch expects.");
}

}  // namespace patch_detail

PatchResult apply_patch(std::span<const uint8_t> rom, std::span<const uint8_t> patch) {
  auto format = detect_patch_format(patch);
  if (!format) return patch_detail::fail_with(PatchError::Kind::UnknownFormat);
  switch (*format) {
    case PatchFormat::Ips:
      return patch_detail::apply_ips(rom, patch);
    case PatchFormat::Ups:
      return patch_detail::apply_ups(rom, patch);
    case PatchFormat::Bps:
      return patch_detail::apply_bps(rom, patch);
    case PatchFormat::Ppf:
      return patch_detail::apply_ppf(rom, patch);
    case PatchFormat::Xdelta: {
      auto decoded = xdelta::decode_vcdiff(rom, patch);
      // Decoder errors have their own type and are converted, so callers see one error type for
      // all formats.
      if (!decoded) return std::unexpected(xdelta::to_patch_error(decoded.error()));
      PatchOutput out;
      // Moves only the target bytes out; the mismatch flag in `decoded` is still valid to read
      // afterwards.
      out.data = std::move(decoded->target);
      // The window checksums tell a wrong source ROM apart from a clean result.
      if (decoded->checksum_mismatch) out.warnings.push_back(patch_detail::target_crc_warning());
      return out;
    }
  }
  // Reached only if the format holds none of the listed values; each case above returns.
  return patch_detail::fail_with(PatchError::Kind::UnknownFormat);
}

}  // namespace orvel
