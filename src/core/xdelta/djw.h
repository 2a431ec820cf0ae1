// DJW secondary decompression: several canonical Huffman tables chosen per sector, with the
// code lengths sent move-to-front and run coded.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/xdelta/vcdiff.h"

namespace orvel::xdelta {

// Bits are taken from each byte starting with its least significant bit.
struct BitReader {
  const uint8_t* pos;
  const uint8_t* end;
  uint32_t byte = 0;
  uint32_t mask = 0x100;  // the next bit of `byte`; 0x100 means a new byte is needed

  explicit BitReader(std::span<const uint8_t> s) : pos(s.data()), end(s.data() + s.size()) {}

  // One bit, or -1 when the bytes are used up.
  int bit() {
    if (mask == 0x100) {
      if (pos == end) return -1;
      byte = *pos++;
      mask = 1;
    }
    int b = (byte & mask) ? 1 : 0;
    mask <<= 1;
    return b;
  }
};

// A value of n ≤ 5 bits, the first bit taken being the most significant.
XResult<uint32_t> read_bits(BitReader& br, unsigned n);

struct HuffmanDecoder {
  int min_len = 1;
  int max_len = 0;  // 0: no symbol in use, every code is invalid
  std::array<int64_t, 21> limit{};
  std::array<int64_t, 21> base{};
  std::vector<uint16_t> inorder;  // symbols in use, by (length, value)
};

// Canonical decoder from code lengths (0: symbol absent), lengths at most `max_length` (≤ 20).
HuffmanDecoder build_huffman_decoder(std::span<const uint8_t> lengths, size_t alphabet,
                                     unsigned max_length);

// One symbol whose offset among the symbols in use is at most `max_offset`.
XResult<uint16_t> decode_huffman_symbol(BitReader& br, const HuffmanDecoder& dec,
                                        unsigned max_offset);

// `count` values sent as move-to-front positions with run codes (symbols 0 and 1 repeat the
// front entry); with `skip` > 0 a value whose entry `skip` places earlier is 0 is 0 as well
// and costs no bits.
XResult<std::vector<uint8_t>> read_code_lengths(BitReader& br, const HuffmanDecoder& dec,
                                                std::vector<uint8_t>& mtf, size_t count,
                                                size_t skip);

}  // namespace orvel::xdelta
