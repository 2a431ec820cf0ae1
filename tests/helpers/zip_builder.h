// Hand-built ZIP archives (names, methods, flags and checksums exactly as a test wants them,
// also the ones no honest writer makes) and a raw reader of a central directory.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvel::test {

using ZipBytes = std::vector<uint8_t>;

// Turns a list of entry descriptions into archive bytes, and parses such bytes back into records,
// purely in memory. build_zip writes each local header and body in turn and gathers the matching
// central records on the side, because the central directory has to follow the last body.
// read_central_directory starts from the end record and never looks at local headers or bodies.
// Fields are written as given, so a wrong checksum or a repeated name goes through unchanged.
struct RawZipEntry {
  std::string name;
  std::string data;
  uint16_t method = 8;                         // 0 stored, 8 Deflate, anything else as given
  uint16_t flags = 0;                          // bit 0: encrypted, bit 11: UTF-8 name
  std::optional<uint32_t> crc = std::nullopt;  // the real CRC-32 unless set
  // Appended after `data`: `filler_size` copies of `filler`, then `suffix` (made while
  // compressing, so a huge but compressible entry costs little memory).
  uint64_t filler_size = 0;
  char filler = ' ';
  std::string suffix = {};
};

namespace detail {
inline void le16(ZipBytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void le32(ZipBytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
}  // namespace detail

inline ZipBytes build_zip(const std::vector<RawZipEntry>& entries) {
  using detail::le16;
  using detail::le32;
  ZipBytes out, central;
  for (const RawZipEntry& e : entries) {
    // Body: compress data + filler + suffix in pieces.
    ZipBytes body;
    uLong crc = crc32(0, nullptr, 0);
    uint64_t size = 0;
    z_stream zs{};
    // Negative window bits give raw Deflate without the zlib header and trailer, which is the form
    // a ZIP body needs.
    if (e.method == 8 && deflateInit2(&zs, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("deflateInit2");
    std::string chunk(1 << 20, e.filler);
    // Checksum and size are taken from the plain bytes before compression. Methods other than 8
    // copy the bytes as they are, whatever the header then claims.
    auto feed = [&](const char* p, size_t n, bool last) {
      crc = crc32(crc, reinterpret_cast<const Bytef*>(p), static_cast<uInt>(n));
      size += n;
      if (e.method != 8) {
        body.insert(body.end(), p, p + n);
        return;
      }
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p));
      zs.avail_in = static_cast<uInt>(n);
      uint8_t buf[65536];
      int r;
      do {
        zs.next_out = buf;
        zs.avail_out = sizeof buf;
        r = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
        body.insert(body.end(), buf, buf + (sizeof buf - zs.avail_out));
      } while (zs.avail_out == 0 || (last && r != Z_STREAM_END));
    };
    feed(e.data.data(), e.data.size(), false);
    // A filler of 2.5 MiB goes in as pieces of 1, 1 and 0.5 MiB, all from the same chunk.
    for (uint64_t left = e.filler_size; left > 0;) {
      size_t n = left < chunk.size() ? size_t(left) : chunk.size();
      feed(chunk.data(), n, false);
      left -= n;
    }
    // Needed even for an empty suffix, because only this call finishes the Deflate stream.
    feed(e.suffix.data(), e.suffix.size(), true);
    if (e.method == 8) deflateEnd(&zs);
    uint32_t c = e.crc ? *e.crc : uint32_t(crc);

    uint32_t offset = uint32_t(out.size());
    le32(out, 0x04034b50);
    le16(out, 20);
    // Bit 0 merely marks the entry as encrypted; the body stays plain.
    le16(out, e.flags);
    le16(out, e.method);
    le16(out, 0);
    // DOS date 0x21 is month 1 (1 << 5) plus day 1 in year 0, so 1 January 1980.
    le16(out, 0x21);
    le32(out, c);
    le32(out, uint32_t(body.size()));
    // No ZIP64 record is written, so sizes and offsets have to fit in 32 bits.
    le32(out, uint32_t(size));
    le16(out, uint32_t(e.name.size()));
    le16(out, 0);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), body.begin(), body.end());

    le32(central, 0x02014b50);
    le16(central, 0x031E);
    le16(central, 20);
    le16(central, e.flags);
    le16(central, e.method);
    le16(central, 0);
    le16(central, 0x21);
    le32(central, c);
    le32(central, uint32_t(body.size()));
    le32(central, uint32_t(size));
    le16(central, uint32_t(e.name.size()));
    le16(central, 0);
    le16(central, 0);
    le16(central, 0);
    le16(central, 0);
    // The Unix mode sits in the upper 16 bits: a folder, known by its trailing slash, gets 0755
    // and a file 0644.
    le32(central, (e.name.ends_with('/') ? 040755u : 0100644u) << 16);
    le32(central, offset);
    central.insert(central.end(), e.name.begin(), e.name.end());
  }
  uint32_t cd_offset = uint32_t(out.size());
  out.insert(out.end(), central.begin(), central.end());
  le32(out, 0x06054b50);
  le16(out, 0);
  le16(out, 0);
  le16(out, uint32_t(entries.size()));
  le16(out, uint32_t(entries.size()));
  le32(out, uint32_t(central.size()));
  le32(out, cd_offset);
  le16(out, 0);
  return out;
}

// One central-directory record as stored.
struct CentralEntry {
  std::string name;
  uint16_t made_by = 0, flags = 0, method = 0, time = 0, date = 0;
  uint32_t external = 0, compressed = 0, size = 0, local_offset = 0;
  uint16_t extra_len = 0;
  std::vector<uint8_t> extra;
};

inline std::vector<CentralEntry> read_central_directory(const ZipBytes& z,
                                                        std::string* comment = nullptr) {
  auto u16 = [&](size_t at) { return uint16_t(z.at(at) | z.at(at + 1) << 8); };
  auto u32 = [&](size_t at) { return uint32_t(u16(at) | uint32_t(u16(at + 2)) << 16); };
  // An end record without a comment is 22 bytes long, so the search starts there and steps back
  // over a comment, 5 steps for 5 bytes. If no signature exists, the index wraps below zero and
  // at() throws.
  size_t eocd = z.size() - 22;
  while (u32(eocd) != 0x06054b50) --eocd;
  if (comment) *comment = std::string(z.begin() + eocd + 22, z.end());
  size_t n = u16(eocd + 10), at = u32(eocd + 16);
  std::vector<CentralEntry> out;
  for (size_t i = 0; i < n; ++i) {
    if (u32(at) != 0x02014b50) throw std::runtime_error("bad central record");
    CentralEntry e;
    e.made_by = u16(at + 4);
    e.flags = u16(at + 8);
    e.method = u16(at + 10);
    e.time = u16(at + 12);
    e.date = u16(at + 14);
    e.compressed = u32(at + 20);
    e.size = u32(at + 24);
    size_t nl = u16(at + 28), el = u16(at + 30), cl = u16(at + 32);
    e.external = u32(at + 38);
    e.local_offset = u32(at + 42);
    e.name.assign(z.begin() + at + 46, z.begin() + at + 46 + nl);
    e.extra_len = uint16_t(el);
    e.extra.assign(z.begin() + at + 46 + nl, z.begin() + at + 46 + nl + el);
    // The fixed part takes 46 bytes; a record named "db.json" without extra data or comment is
    // thus 53 bytes long.
    at += 46 + nl + el + cl;
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace orvel::test
