/*
 * Unpacks a DJW section: a bit stream that first describes its own Huffman tables and then carries
 * the output bytes. decode_djw reads the header fields in a fixed order, since each part is needed
 * to read the next: the code-length code, the byte tables' lengths, then, with several tables, the
 * selectors that assign a table to each sector. Both lists come through read_code_lengths, and
 * every table is made by build_huffman_decoder. One BitReader is shared throughout, so a bit read
 * too many or too few shifts everything after it. Running out of bits and meeting an invalid code
 * are reported as different errors.
 */
#include "core/xdelta/djw.h"

#include <algorithm>

namespace orvel::xdelta {

namespace {

constexpr unsigned kCodeLengthSymbols = 22;
// Starting order of the move-to-front list. Symbols up to 21 name position symbol - 1, so
// positions 0 to 20 can be addressed.
constexpr std::array<uint8_t, kCodeLengthSymbols> kCodeLengthMtf = {
    0, 4, 5, 6, 7, 8, 9, 10, 3, 11, 2, 12, 13, 1, 14, 15, 16, 17, 18, 19, 20, 0};

std::unexpected<XdeltaError> invalid_code() { return corrupt("ungültiger Huffman-Code"); }

}  // namespace

// Works against the byte order of BitReader: a byte 06 yields the bits 0, 1, 1 first, so n = 3
// gives 3, not 6.
XResult<uint32_t> read_bits(BitReader& br, unsigned n) {
  uint32_t v = 0;
  for (unsigned i = 0; i < n; ++i) {
    int b = br.bit();
    if (b < 0) return incomplete();
    v = (v << 1) | uint32_t(b);
  }
  return v;
}

HuffmanDecoder build_huffman_decoder(std::span<const uint8_t> lengths, size_t alphabet,
                                     unsigned max_length) {
  HuffmanDecoder d;
  std::array<int64_t, 21> count{};
  // count, limit and base have 21 slots, so a length above 20 would index past them.
  max_length = std::min(max_length, 20u);
  size_t n = std::min(alphabet, lengths.size());
  int lo = 21, hi = 0;
  for (size_t s = 0; s < n; ++s) {
    int l = lengths[s];
    if (l == 0 || l > int(max_length)) continue;
    ++count[l];
    lo = std::min(lo, l);
    hi = std::max(hi, l);
  }
  if (hi == 0) return d;  // empty: min_len 1, max_len 0
  d.min_len = lo;
  d.max_len = hi;
  // Ordering by length and then by symbol value is what lets a code be turned into an index by one
  // subtraction.
  for (int l = lo; l <= hi; ++l)
    for (size_t s = 0; s < n; ++s)
      if (lengths[s] == l) d.inorder.push_back(uint16_t(s));
  int64_t first = 0;
  d.base[lo] = 0;
  d.limit[lo] = count[lo] - 1;
  // limit[l] is the largest code of length l, and base[l] is what to subtract from a code to get
  // its index in inorder. Lengths 1, 2, 2 give limit[1] = 0, then limit[2] = 2 * 1 + 2 - 1 = 3 and
  // base[2] = 2 * 1 - 1 = 1. A length without symbols gets a limit below any code that can reach
  // it, so decoding goes on to the next bit.
  for (int l = lo + 1; l <= hi; ++l) {
    first += count[l - 1];
    d.limit[l] = 2 * (d.limit[l - 1] + 1) + count[l] - 1;
    d.base[l] = 2 * (d.limit[l - 1] + 1) - first;
  }
  return d;
}

namespace {

// 0 and the symbol, or 1 when the bits run out, or 2 for an invalid code.
inline int huffman_symbol(BitReader& br, const HuffmanDecoder& d, unsigned max_offset,
                          uint16_t& symbol) {
  int64_t code = 0;
  int bits = 0;
  for (;;) {
    // Tested before a bit is taken, so an empty decoder (max_len 0) fails without consuming input.
    if (bits == d.max_len) return 2;
    int b = br.bit();
    if (b < 0) return 1;
    code = 2 * code + b;
    ++bits;
    if (bits >= d.min_len && code <= d.limit[bits]) break;
  }
  // With lengths 1, 2, 2 the bits 1, 1 pass limit[1], stop at code 3 and give offset 3 - 1 = 2,
  // the third symbol.
  int64_t offset = code - d.base[bits];
  if (code < d.base[bits] || offset > int64_t(max_offset) || offset >= int64_t(d.inorder.size()))
    return 2;
  symbol = d.inorder[size_t(offset)];
  return 0;
}

}  // namespace

XResult<uint16_t> decode_huffman_symbol(BitReader& br, const HuffmanDecoder& dec,
                                        unsigned max_offset) {
  uint16_t s = 0;
  switch (huffman_symbol(br, dec, max_offset, s)) {
    case 0:
      return s;
    case 1:
      return incomplete();
    default:
      return invalid_code();
  }
}

XResult<std::vector<uint8_t>> read_code_lengths(BitReader& br, const HuffmanDecoder& dec,
                                                std::vector<uint8_t>& mtf, size_t count,
                                                size_t skip) {
  std::vector<uint8_t> value;
  // The reservation is capped because count can follow from a declared size; the vector still
  // grows as values arrive.
  value.reserve(std::min<size_t>(count, 1 << 16));
  uint64_t run = 0;
  size_t pending = 0;
  unsigned k = 0;
  while (value.size() < count) {
    size_t i = value.size();
    // This test comes before the run, so a free zero inside a run does not use up a repeat.
    if (skip > 0 && i >= skip && value[i - skip] == 0) {
      value.push_back(0);
    } else if (run > 0) {
      value.push_back(mtf[0]);
      --run;
    } else if (pending > 0) {
      // Moves the entry to the front: with the list 0, 4, 5, 6 and pending 2 the value is 5 and
      // the list becomes 5, 0, 4, 6.
      uint8_t v = mtf[pending];
      std::copy_backward(mtf.begin(), mtf.begin() + pending, mtf.begin() + pending + 1);
      mtf[0] = v;
      value.push_back(v);
      pending = 0;
    } else {
      auto s = decode_huffman_symbol(br, dec, kCodeLengthSymbols);
      if (!s) return std::unexpected(s.error());
      if (*s <= 1) {
        // Consecutive run symbols add up with doubling weight: 0 then 1 gives 1 << 0 = 1 and 2 <<
        // 1 = 4, five repeats in all. Any other symbol resets k.
        run = uint64_t(*s + 1) << k;
        ++k;
        // Nothing but these repeats and free zeros can follow before the end, so a run that
        // cannot fit is already known to be too long.
        if (run > count - i) return corrupt("zu viele Wiederhol-Codes");
      } else {
        // Nothing was pushed in this pass, so the next one meets the same index and takes the
        // pending branch at once.
        pending = *s - 1;
        k = 0;
        if (pending >= mtf.size()) return invalid_code();
      }
    }
  }
  // Free zeros may have filled places the run was counted on, so repeats can be left over here.
  if (run > 0) return corrupt("zu viele Wiederhol-Codes");
  return value;
}

XResult<std::vector<uint8_t>> decode_djw(std::span<const uint8_t> payload, uint64_t size) {
  BitReader br(payload);
  auto groups_code = read_bits(br, 3);
  if (!groups_code) return std::unexpected(groups_code.error());
  const unsigned G = *groups_code + 1;
  // With a single table one sector spans the whole output, and no sector length or selectors are
  // read.
  uint64_t sector = size;
  if (G > 1) {
    auto code = read_bits(br, 5);
    if (!code) return std::unexpected(code.error());
    sector = (uint64_t(*code) + 1) * 5;
  }
  auto extra = read_bits(br, 4);
  if (!extra) return std::unexpected(extra.error());
  std::array<uint8_t, kCodeLengthSymbols> clc_lengths{};
  // Between 7 and 22 lengths are sent; the others stay 0, which marks the symbol as absent.
  for (unsigned i = 0; i < *extra + 7; ++i) {
    auto l = read_bits(br, 4);
    if (!l) return std::unexpected(l.error());
    clc_lengths[i] = uint8_t(*l);
  }
  HuffmanDecoder clc = build_huffman_decoder(clc_lengths, kCodeLengthSymbols, 15);

  std::vector<uint8_t> mtf(kCodeLengthMtf.begin(), kCodeLengthMtf.end());
  // The tables' lengths form one list, 256 per table. With skip 256, a byte that has length 0 in
  // one table has it in the following tables too, at no cost in bits.
  auto lengths = read_code_lengths(br, clc, mtf, 256 * size_t(G), 256);
  if (!lengths) return std::unexpected(lengths.error());
  std::vector<HuffmanDecoder> tables;
  for (unsigned g = 0; g < G; ++g)
    tables.push_back(
        build_huffman_decoder(std::span<const uint8_t>(*lengths).subspan(256 * g, 256), 256, 20));

  // Rounds up: size 12 with sector 5 gives 1 + 11 / 5 = 3 sectors, of 5, 5 and 2 bytes.
  const uint64_t sectors = 1 + (size - 1) / sector;
  std::vector<uint8_t> selectors;
  if (G > 1) {
    std::array<uint8_t, 9> sel_lengths{};
    for (unsigned i = 0; i < G + 1; ++i) {
      auto l = read_bits(br, 3);
      if (!l) return std::unexpected(l.error());
      sel_lengths[i] = uint8_t(*l);
    }
    HuffmanDecoder sel = build_huffman_decoder(std::span(sel_lengths).first(G + 1), G + 1, 7);
    // The selector list starts in plain numeric order, and read_code_lengths reorders it as
    // selectors are read.
    std::vector<uint8_t> sel_mtf(G + 1);
    for (unsigned i = 0; i <= G; ++i) sel_mtf[i] = uint8_t(i);
    auto s = read_code_lengths(br, sel, sel_mtf, sectors, 0);
    if (!s) return std::unexpected(s.error());
    selectors = std::move(*s);
  }

  // Every symbol takes at least one bit, so the payload bounds what can really come out.
  auto out = alloc_secondary_output(std::min<uint64_t>(size, uint64_t(payload.size()) * 8));
  if (!out) return std::unexpected(out.error());
  std::vector<uint8_t>& o = *out;
  try {
    for (uint64_t i = 0; i < sectors && o.size() < size; ++i) {
      unsigned t = G > 1 ? selectors[i] : 0;
      if (t >= G) return corrupt("Selektor außerhalb");
      const HuffmanDecoder& dec = tables[t];
      uint64_t todo = std::min<uint64_t>(sector, size - o.size());
      for (uint64_t j = 0; j < todo; ++j) {
        uint16_t sym = 0;
        int r = huffman_symbol(br, dec, 256, sym);
        if (r == 1) return incomplete();
        if (r == 2) return invalid_code();
        // The tables are built over 256 symbols, so the narrowing to a byte loses nothing.
        o.push_back(uint8_t(sym));
      }
    }
  } catch (const std::exception&) {
    return xdelta_out_of_memory();
  }
  return out;
}

}  // namespace orvel::xdelta
