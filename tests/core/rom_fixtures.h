// Small builders for ROM images in tests: zero buffers with header bytes poked in.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace orvel::test {

using Bytes = std::vector<uint8_t>;

inline Bytes zeros(size_t n, uint8_t fill = 0) { return Bytes(n, fill); }

inline void poke(Bytes& b, size_t at, std::string_view text) {
  std::memcpy(b.data() + at, text.data(), text.size());
}
inline void poke(Bytes& b, size_t at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t x : bytes) b[at++] = x;
}
inline void poke_u16le(Bytes& b, size_t at, uint16_t v) {
  poke(b, at, {uint8_t(v), uint8_t(v >> 8)});
}
inline void poke_u16be(Bytes& b, size_t at, uint16_t v) {
  poke(b, at, {uint8_t(v >> 8), uint8_t(v)});
}
inline void poke_u32be(Bytes& b, size_t at, uint32_t v) {
  poke(b, at, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// The copier (SMD) form of a plain Mega Drive image whose length is a multiple of 16 KiB:
// a 512-byte header with AA BB at bytes 8 and 9, then per block the odd bytes, then the even.
inline Bytes interleave_smd(const Bytes& plain) {
  Bytes out(512, 0);
  out[0] = static_cast<uint8_t>(plain.size() / 16384);
  out[8] = 0xAA;
  out[9] = 0xBB;
  for (size_t b = 0; b < plain.size(); b += 16384) {
    Bytes block(16384);
    for (size_t j = 0; j < 8192; ++j) {
      block[j] = plain[b + 2 * j + 1];
      block[8192 + j] = plain[b + 2 * j];
    }
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

// A Mega Drive image laid out as a real cartridge: 68000 vector table, then the header at
// 0x100 with the fields in their usual places. Unused vectors point at `handler`.
inline Bytes md_cartridge(size_t size, uint32_t handler = 0x00000206) {
  Bytes b = zeros(size);
  poke_u32be(b, 0x000, 0x00FFFE00);  // initial stack pointer
  poke_u32be(b, 0x004, 0x00000200);  // reset
  for (size_t v = 0x008; v < 0x100; v += 4) poke_u32be(b, v, handler);
  poke(b, 0x100, "SEGA MEGA DRIVE ");
  poke(b, 0x110, "(C)SEGA 1994.JUN");
  poke(b, 0x120, "SONIC THE             HEDGEHOG 3              ");
  poke(b, 0x150, "SONIC THE             HEDGEHOG 3              ");
  poke(b, 0x180, "GM MK-1079 -00");
  poke(b, 0x190, "J6              ");
  poke_u32be(b, 0x1A0, 0x00000000);
  poke_u32be(b, 0x1A4, static_cast<uint32_t>(size - 1));
  poke_u32be(b, 0x1A8, 0x00FF0000);
  poke_u32be(b, 0x1AC, 0x00FFFFFF);
  poke(b, 0x1B0, "RA");
  poke(b, 0x1F0, "JUE             ");
  // Code from 0x200 on: a few words so that the checksum is not trivially zero.
  for (size_t i = 0x200; i + 1 < size; i += 2) poke_u16be(b, i, static_cast<uint16_t>(i * 7));
  return b;
}

// The Mega Drive checksum: 16-bit big-endian words from 0x200, summed modulo 65536.
inline uint16_t md_sum(const Bytes& b) {
  uint32_t s = 0;
  for (size_t i = 0x200; i + 1 < b.size(); i += 2) s += b[i] << 8 | b[i + 1];
  return static_cast<uint16_t>(s);
}

}  // namespace orvel::test
