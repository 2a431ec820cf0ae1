// Small encoders that assemble IPS, UPS, BPS and PPF patches for the patch engine's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "core/checksum.h"

namespace orvel::test {

using Bytes = std::vector<uint8_t>;

// A plain literal ends at its first zero byte here, because string_view measures it like a C
// string. Data with zeros in it needs the list form below.
inline Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline Bytes bytes(std::initializer_list<int> list) {
  Bytes b;
  for (int v : list) b.push_back(uint8_t(v));
  return b;
}
inline void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline void append(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
// Writes the low n bytes of v and silently drops higher bits, so the caller must pick an n that
// fits.
inline void put_le(Bytes& b, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void put_be(Bytes& b, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
// A ROM of `n` bytes with a recognisable pattern.
inline Bytes pattern(size_t n, uint8_t seed = 1) {
  // Values wrap at 256, and as 7 is odd the sequence repeats only after 256 bytes. Seed 1 gives 1,
  // 8, 15 and so on.
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + seed);
  return b;
}

struct Ips {
  Bytes b = bytes("PATCH");
  Ips& record(uint32_t offset, const Bytes& data) {
    // Data must be 1 to 65535 bytes long: a length field of 0 marks a run, as run() writes it, and
    // a longer size would lose its upper bits.
    put_be(b, offset, 3);
    put_be(b, data.size(), 2);
    append(b, data);
    return *this;
  }
  Ips& run(uint32_t offset, uint16_t length, uint8_t fill) {
    put_be(b, offset, 3);
    put_be(b, 0, 2);
    put_be(b, length, 2);
    b.push_back(fill);
    return *this;
  }
  Bytes end(std::optional<uint32_t> cut = std::nullopt) const {
    Bytes out = b;
    append(out, "EOF");
    if (cut) put_be(out, *cut, 3);
    return out;
  }
};

// The variable-length number of UPS and BPS.
inline void put_beat(Bytes& b, uint64_t v) {
  // Seven bits go out per byte, lowest first, and the high bit marks the last byte. The decrement
  // after each continued byte gives every value one encoding: 127 is FF, 128 is 00 80, and 300 is
  // 2C 81.
  for (;;) {
    uint8_t x = v & 0x7F;
    v >>= 7;
    if (v == 0) {
      b.push_back(0x80 | x);
      return;
    }
    b.push_back(x);
    --v;
  }
}

inline void put_crcs(Bytes& b, const Bytes& source, const Bytes& target) {
  put_le(b, crc32(source), 4);
  put_le(b, crc32(target), 4);
  // Must come last: this checksum covers the whole patch so far, including the two checksums just
  // written.
  put_le(b, crc32(b), 4);
}

// A complete UPS patch from `source` to `target`.
inline Bytes ups_encode(const Bytes& source, const Bytes& target) {
  Bytes b = bytes("UPS1");
  put_beat(b, source.size());
  put_beat(b, target.size());
  // Source bytes past its end count as zero, so a longer target carries its tail in the XOR data.
  // The index must lie inside the target.
  auto x = [&](size_t i) {
    uint8_t s = i < source.size() ? source[i] : 0;
    return uint8_t(s ^ target[i]);
  };
  size_t pos = 0, last = 0;
  while (pos < target.size()) {
    if (x(pos) == 0) {
      ++pos;
      continue;
    }
    // The skip counts from one past the byte where the previous hunk's closing zero stands. With
    // differences at 3, 4 and 8, the first hunk is skip 3, two XOR bytes and a zero; last becomes
    // 6, so the next skip is 2.
    put_beat(b, pos - last);
    while (pos < target.size() && x(pos) != 0) b.push_back(x(pos++));
    b.push_back(0);
    last = ++pos;
  }
  put_crcs(b, source, target);
  return b;
}

// A BPS patch assembled action by action; relative moves are signed.
struct Bps {
  Bytes b = bytes("BPS1");
  explicit Bps(uint64_t source_size, uint64_t target_size, std::string_view metadata = {}) {
    put_beat(b, source_size);
    put_beat(b, target_size);
    put_beat(b, metadata.size());
    append(b, metadata);
  }
  Bps& source_read(uint64_t len) {
    // Lengths are stored less one above a two-bit action number, so length 3 becomes 8. A length
    // of 0 would wrap around; the same holds for empty data in target_read.
    put_beat(b, (len - 1) << 2 | 0);
    return *this;
  }
  Bps& target_read(const Bytes& data) {
    put_beat(b, (data.size() - 1) << 2 | 1);
    append(b, data);
    return *this;
  }
  // The sign sits in the lowest bit with the distance above it: +7 becomes 14 and -9 becomes 19.
  static uint64_t move(int64_t rel) {
    return rel < 0 ? (uint64_t(-rel) << 1 | 1) : uint64_t(rel) << 1;
  }
  Bps& source_copy(int64_t rel, uint64_t len) {
    put_beat(b, (len - 1) << 2 | 2);
    put_beat(b, move(rel));
    return *this;
  }
  Bps& target_copy(int64_t rel, uint64_t len) {
    put_beat(b, (len - 1) << 2 | 3);
    put_beat(b, move(rel));
    return *this;
  }
  // Source and target supply checksums alone and are not compared with the sizes or actions, so a
  // test can pass a differing target to provoke a warning.
  Bytes finish(const Bytes& source, const Bytes& target) const {
    Bytes out = b;
    put_crcs(out, source, target);
    return out;
  }
};

// A PPF patch: version 1, 2 or 3 with its header fields and records.
struct Ppf {
  int version;
  bool block_check = false;  // version 3; version 2 always has the block
  bool undo = false;         // version 3
  uint32_t made_for = 0;     // version 2
  Bytes records;

  explicit Ppf(int v) : version(v) {}
  // Set undo before the first call, since the undo bytes are added here and not in build(). The
  // size field is one byte, so data may hold at most 255 bytes.
  Ppf& record(uint64_t offset, const Bytes& data, const Bytes& undo_data = {}) {
    put_le(records, offset, version == 3 ? 8 : 4);
    records.push_back(uint8_t(data.size()));
    append(records, data);
    if (version == 3 && undo)
      append(records, undo_data.empty() ? Bytes(data.size(), 0xEE) : undo_data);
    return *this;
  }
  // Comes to 56 bytes for version 1, 1084 for version 2, and 60 for version 3, or 1084 with its
  // block.
  Bytes header() const {
    Bytes b = bytes(version == 1 ? "PPF10" : version == 2 ? "PPF20" : "PPF30");
    b.push_back(uint8_t(version - 1));
    Bytes desc(50, ' ');
    append(b, desc);
    if (version == 2) {
      put_le(b, made_for, 4);
      append(b, Bytes(1024, 0xBB));
    } else if (version == 3) {
      b.push_back(0);
      b.push_back(block_check ? 1 : 0);
      b.push_back(undo ? 1 : 0);
      b.push_back(0);
      if (block_check) append(b, Bytes(1024, 0xBB));
    }
    return b;
  }
  // The text length follows the end marker, in 4 bytes for version 2 and 2 otherwise. An empty
  // text leaves the whole part out, markers included.
  Bytes build(std::string_view diz = {}) const {
    Bytes b = header();
    append(b, records);
    if (!diz.empty()) {
      append(b, "@BEGIN_FILE_ID.DIZ");
      append(b, diz);
      append(b, "@END_FILE_ID.DIZ");
      put_le(b, diz.size(), version == 2 ? 4 : 2);
    }
    return b;
  }
};

}  // namespace orvel::test
