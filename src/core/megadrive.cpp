/*
 * Reads title, region and checksum from a Mega Drive image, plain or SMD interleaved. One pass
 * over the plain bytes yields both the CRC-32 and the word sum, then the header is copied into a
 * small buffer and examined there. The CRC is therefore known even when no header is found. Texts
 * are produced in German, with words that lang.cpp can translate.
 */
#include "core/megadrive.h"

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/checksum.h"
#include "core/detect.h"
#include "core/text.h"

namespace orvel {
namespace {

// One past 0x1F2, the last of the three region bytes, which is the highest header offset read
// here.
constexpr size_t HEADER_END = 0x1F3;

// Walks the plain image in pieces of even length: a plain image as one view, an SMD image
// one de-interleaved 16 KiB block at a time, so no copy of the whole image is made.
template <class Fn>
void for_each_plain_piece(std::span<const uint8_t> data, bool smd, Fn&& fn) {
  if (!smd) {
    fn(data, size_t{0});
    return;
  }
  // The buffer is reused for each block, so `fn` must not keep the view. The block helper receives
  // no length, so the data behind SMD_HEADER has to be whole blocks.
  std::array<uint8_t, SMD_BLOCK> buf;
  for (size_t at = SMD_HEADER; at < data.size(); at += SMD_BLOCK) {
    smd_deinterleave_block(data.data() + at, buf.data());
    fn(std::span<const uint8_t>(buf), at - SMD_HEADER);
  }
}

}  // namespace

std::string md_region_text(uint8_t a, uint8_t b, uint8_t c) {
  auto upper = [](uint8_t x) { return x >= 'a' && x <= 'z' ? static_cast<uint8_t>(x - 32) : x; };
  const uint8_t chars[3] = {upper(a), upper(b), upper(c)};
  auto any = [&](uint8_t want) { return chars[0] == want || chars[1] == want || chars[2] == want; };
  bool japan = any('J'), usa = any('U'), europe = any('E');
  // Letters win over the digit form, so 'E' means Europe and is never read as hex 14. Otherwise
  // the first character is a hex bit mask: '5' is 1 + 4 and gives "Japan / USA", 'A' is 8 + 2 and
  // gives "Europa". Bit 2 has no name here, so '2' alone ends as "Unbekannt".
  if (!japan && !usa && !europe) {
    int v = -1;
    if (chars[0] >= '0' && chars[0] <= '9') v = chars[0] - '0';
    if (chars[0] >= 'A' && chars[0] <= 'F') v = chars[0] - 'A' + 10;
    if (v >= 0) {
      japan = v & 1;
      usa = v & 4;
      europe = v & 8;
    }
  }
  std::string out;
  auto add = [&](bool on, std::string_view name) {
    if (!on) return;
    if (!out.empty()) out += " / ";
    out += name;
  };
  add(japan, "Japan");
  add(usa, "USA");
  add(europe, "Europa");
  return out.empty() ? "Unbekannt" : out;
}

RomInfo md_info(std::span<const uint8_t> data) {
  const bool smd = is_smd_layout(data);
  const size_t size = smd ? data.size() - SMD_HEADER : data.size();

  uint32_t crc = 0;
  uint32_t sum = 0;
  for_each_plain_piece(data, smd, [&](std::span<const uint8_t> piece, size_t offset) {
    crc = crc32(piece, crc);
    // 16-bit big-endian words from 0x200 that lie wholly inside the image.
    size_t start = offset >= 0x200 ? 0 : 0x200 - offset;
    // For a plain image `start` is 0x200; for the second SMD block, at offset 0x4000, it is 0. An
    // odd last byte is left out. `sum` may wrap at 32 bits without harm, since only its low 16
    // bits are compared.
    for (size_t i = start; i + 1 < piece.size(); i += 2) sum += piece[i] << 8 | piece[i + 1];
  });

  // The header: the first 0x1F3 plain bytes.
  std::array<uint8_t, HEADER_END> head{};
  const size_t head_len = std::min(size, HEADER_END);
  if (smd) {
    for (size_t i = 0; i < head_len; ++i) head[i] = smd_plain_byte(data, i);
  } else if (head_len > 0) {
    std::memcpy(head.data(), data.data(), head_len);
  }
  // The size test comes first; `head` is zero-filled beyond the bytes that exist.
  if (size < HEADER_END || std::memcmp(head.data() + 0x100, "SEGA", 4) != 0)
    return no_header_info("Kein Mega-Drive-Header", size, crc);

  std::span<const uint8_t> h(head);
  RomInfo r;
  r.size = size;
  r.crc32 = crc;
  std::string system = header_text_collapsed(h.subspan(0x100, 16));
  std::string domestic = header_text_collapsed(h.subspan(0x120, 48));
  std::string overseas = header_text_collapsed(h.subspan(0x150, 48));
  r.internal_title = overseas.empty() ? domestic : overseas;
  r.region = md_region_text(head[0x1F0], head[0x1F1], head[0x1F2]);
  uint16_t stored = static_cast<uint16_t>(head[0x18E] << 8 | head[0x18F]);
  r.map_mode = fmt("{} · Prüfsumme {:04X}", system, stored);
  r.checksum_ok = stored == static_cast<uint16_t>(sum);
  return r;
}

}  // namespace orvel
