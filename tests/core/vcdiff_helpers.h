// VCDIFF test helpers: a writer for hand-made patches and a runner for the xdelta3 program,
// whose patches and decoded files serve as the reference.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "../helpers/programs.h"
#include "patch_helpers.h"  // beside this file, so that a benchmark can include both

namespace orvel::test {

// The VCDIFF integer: big-endian base 128.
inline void put_varint(Bytes& b, uint64_t v) {
  uint8_t tmp[10];
  int n = 0;
  do {
    tmp[n++] = v & 0x7F;
    v >>= 7;
  } while (v);
  while (n > 1) b.push_back(0x80 | tmp[--n]);
  b.push_back(tmp[0]);
}

// Indexes into the default instruction code table.
inline uint8_t op_run() { return 0; }                                   // size follows
inline uint8_t op_add(unsigned size = 0) { return uint8_t(1 + size); }  // 0: size follows, 1-17
inline uint8_t op_copy(unsigned mode, unsigned size = 0) {              // 0: size follows, 4-18
  return uint8_t(19 + 16 * mode + (size ? size - 3 : 0));
}

struct Window {
  uint8_t indicator = 0;  // bit 0 source segment, bit 1 target segment, bit 2 checksum
  uint64_t seg_size = 0, seg_pos = 0;
  uint64_t target_len = 0;
  uint8_t delta = 0;  // which sections are compressed
  Bytes data, inst, addr;
  uint32_t checksum = 0;

  // Setters, for building a window in one expression.
  Window& ind(uint8_t v) { return indicator = v, *this; }
  Window& seg(uint64_t size, uint64_t pos) { return seg_size = size, seg_pos = pos, *this; }
  Window& len(uint64_t v) { return target_len = v, *this; }
  Window& del(uint8_t v) { return delta = v, *this; }
  Window& dat(Bytes v) { return data = std::move(v), *this; }
  Window& ins(Bytes v) { return inst = std::move(v), *this; }
  Window& adr(Bytes v) { return addr = std::move(v), *this; }
  Window& sum(uint32_t v) { return checksum = v, *this; }

  Bytes bytes() const {
    Bytes body;
    put_varint(body, target_len);
    body.push_back(delta);
    put_varint(body, data.size());
    put_varint(body, inst.size());
    put_varint(body, addr.size());
    if (indicator & 4) put_be(body, checksum, 4);
    append(body, data);
    append(body, inst);
    append(body, addr);
    Bytes b{indicator};
    if (indicator & 3) {
      put_varint(b, seg_size);
      put_varint(b, seg_pos);
    }
    put_varint(b, body.size());
    append(b, body);
    return b;
  }
};

inline Bytes vcdiff(std::initializer_list<Window> windows,
                    Bytes header = {0xD6, 0xC3, 0xC4, 0x00, 0x00}) {
  for (const Window& w : windows) append(header, w.bytes());
  return header;
}

}  // namespace orvel::test
