// System detection by extension and content, and the two image layouts brought into
// canonical form: N64 byte orders and interleaved (SMD) Mega Drive images.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/system.h"

namespace orvel {

enum class N64ByteOrder : uint8_t { BigEndian, ByteSwapped, LittleEndian, Unrecognised };

// The order named by the first four bytes; `Unrecognised` for anything else or fewer bytes.
N64ByteOrder n64_byte_order(std::span<const uint8_t> data);

// The system of a file: by its extension, else by tests on its bytes, else `fallback`.
System detect_system(std::string_view path, std::span<const uint8_t> data, System fallback);

// A big-endian copy of an N64 image (a plain copy when it is big-endian or unrecognised).
std::vector<uint8_t> n64_to_big_endian(std::span<const uint8_t> data);
// Converts whole pairs/quads of `src` into `dst` (same length) from `order` to big-endian;
// trailing bytes that fill no pair or group are copied unchanged.
void n64_convert(N64ByteOrder order, std::span<const uint8_t> src, uint8_t* dst);

// Interleaved Mega Drive layout: 512-byte header with AA BB at bytes 8 and 9, then 16 KiB
// blocks holding the odd bytes first and the even bytes second.
inline constexpr size_t SMD_HEADER = 512;
inline constexpr size_t SMD_BLOCK = 16384;
bool is_smd_layout(std::span<const uint8_t> data);
// A plain copy of a Mega Drive image (an image not in SMD layout is copied unchanged).
std::vector<uint8_t> smd_deinterleave(std::span<const uint8_t> data);
// De-interleaves one 16 KiB block into `out` (16 KiB).
void smd_deinterleave_block(const uint8_t* block, uint8_t* out);
// Byte `offset` of the de-interleaved body of an SMD-layout image, read in place.
uint8_t smd_plain_byte(std::span<const uint8_t> data, size_t offset);

// Disc markers are looked for in the first 16 MiB only.
inline constexpr size_t DISC_WINDOW = 0x1000000;
inline std::span<const uint8_t> disc_window(std::span<const uint8_t> data) {
  return data.first(data.size() < DISC_WINDOW ? data.size() : DISC_WINDOW);
}
// Offset of the first whole occurrence of `marker` in `data`, or npos.
size_t find_marker(std::span<const uint8_t> data, std::string_view marker);

bool is_psp_disc(std::span<const uint8_t> data);
bool is_ps1_disc(std::span<const uint8_t> data);

// CRC-16/MODBUS: reflected polynomial 0xA001, initial 0xFFFF, no final XOR (DS header checksum).
uint16_t crc16_modbus(std::span<const uint8_t> data);

}  // namespace orvel
