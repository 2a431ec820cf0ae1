// What a ROM image says about itself: title, region, mapping mode, checksums.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/system.h"

namespace orvel {

// Header facts of one image. Texts are German; they are translated when shown.
struct RomInfo {
  std::string internal_title;
  std::string region = "Unbekannt";
  std::string map_mode;
  uint64_t size = 0;
  // CRC-32 of the ROM proper: without a SNES copier header or the iNES header.
  uint32_t crc32 = 0;
  bool has_copier_header = false;
  bool checksum_ok = false;
};

// Analyses `data` (normalised: big-endian for N64, de-interleaved for Md) as an image of
// `system`. Never fails: data without a usable header still gives a complete record.
RomInfo rom_info(System system, std::span<const uint8_t> data);

RomInfo snes_info(std::span<const uint8_t> data);
RomInfo n64_info(std::span<const uint8_t> data);
RomInfo nes_info(std::span<const uint8_t> data);
RomInfo gb_info(std::span<const uint8_t> data);
RomInfo gba_info(std::span<const uint8_t> data);

// The record for data without a usable header: title empty, region "Unbekannt".
RomInfo no_header_info(std::string message, uint64_t size, uint32_t crc);

// Field texts of fixed-length header fields. Printable is 0x20..0x7E; trimming drops blanks.
// At most `n` bytes from the start up to the first 0x00, unprintable bytes dropped, trimmed.
std::string printable_ascii(std::span<const uint8_t> bytes, size_t n);
// Unprintable bytes (0x00 too) become blanks; trimmed. Used for 21-byte SNES and 20-byte N64
// titles and the GBA game code.
std::string snes_header_title(std::span<const uint8_t> bytes);
std::string n64_header_title(std::span<const uint8_t> bytes);
// Unprintable bytes become blanks, runs of blanks become one, trimmed.
std::string header_text_collapsed(std::span<const uint8_t> bytes);
// At least 14 of the (21) bytes are printable.
bool title_plausible(std::span<const uint8_t> bytes);

}  // namespace orvel
