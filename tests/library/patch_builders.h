// Small patch files assembled in tests: IPS records, and BPS/UPS patches that replace a few
// bytes of a source of known size.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/checksum.h"

namespace orvel::testing {

struct Edit {
  uint32_t offset;
  std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> make_ips(const std::vector<Edit>& edits) {
  std::vector<uint8_t> p = {'P', 'A', 'T', 'C', 'H'};
  for (const Edit& e : edits) {
    p.push_back(static_cast<uint8_t>(e.offset >> 16));
    p.push_back(static_cast<uint8_t>(e.offset >> 8));
    p.push_back(static_cast<uint8_t>(e.offset));
    p.push_back(static_cast<uint8_t>(e.bytes.size() >> 8));
    p.push_back(static_cast<uint8_t>(e.bytes.size()));
    p.insert(p.end(), e.bytes.begin(), e.bytes.end());
  }
  for (char c : std::string_view("EOF")) p.push_back(static_cast<uint8_t>(c));
  return p;
}

inline void put_varint(std::vector<uint8_t>& out, uint64_t v) {
  while (true) {
    uint8_t x = v & 0x7F;
    v >>= 7;
    if (v == 0) {
      out.push_back(0x80 | x);
      return;
    }
    out.push_back(x);
    --v;
  }
}

inline void put_crc(std::vector<uint8_t>& out, uint32_t crc) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
}

// A BPS patch turning `source` into `target` (same size) by reading unchanged runs from the
// source and writing changed runs literally.
inline std::vector<uint8_t> make_bps(std::span<const uint8_t> source,
                                     std::span<const uint8_t> target) {
  std::vector<uint8_t> p = {'B', 'P', 'S', '1'};
  put_varint(p, source.size());
  put_varint(p, target.size());
  put_varint(p, 0);
  size_t i = 0;
  while (i < target.size()) {
    bool same = i < source.size() && source[i] == target[i];
    size_t j = i;
    while (j < target.size() && (j < source.size() && source[j] == target[j]) == same) ++j;
    put_varint(p, ((j - i - 1) << 2) | (same ? 0 : 1));
    if (!same) p.insert(p.end(), target.begin() + i, target.begin() + j);
    i = j;
  }
  put_crc(p, crc32(source));
  put_crc(p, crc32(target));
  put_crc(p, crc32(p));
  return p;
}

// A UPS patch of the same kind; `source_crc` lets a test claim another source.
inline std::vector<uint8_t> make_ups(std::span<const uint8_t> source,
                                     std::span<const uint8_t> target, uint32_t source_crc) {
  std::vector<uint8_t> p = {'U', 'P', 'S', '1'};
  put_varint(p, source.size());
  put_varint(p, target.size());
  size_t pos = 0;
  for (size_t i = 0; i < target.size();) {
    uint8_t s = i < source.size() ? source[i] : 0;
    if (s == target[i]) {
      ++i;
      continue;
    }
    put_varint(p, i - pos);
    while (i < target.size()) {
      uint8_t si = i < source.size() ? source[i] : 0;
      if (si == target[i]) break;
      p.push_back(si ^ target[i]);
      ++i;
    }
    p.push_back(0);
    ++i;  // the terminator also steps over one (unchanged) byte
    pos = i;
  }
  put_crc(p, source_crc);
  put_crc(p, crc32(target));
  put_crc(p, crc32(p));
  return p;
}

}  // namespace orvel::testing
