/*
 * Decides which system an image belongs to and rewrites two image layouts into plain byte order. A
 * known extension settles the system at once; otherwise the content tests run in a fixed order and
 * the first hit wins, so moving a test can change the result for images that satisfy several. The
 * same layout checks serve both jobs: the N64 byte order is both a detection test and the input of
 * the conversion, and the SMD check decides how the Mega Drive marker is read and whether an image
 * is de-interleaved. No state is kept between calls.
 */
#include "core/detect.h"

#include <array>
#include <cstring>

#include "core/names.h"

namespace orvel {
namespace {

struct ExtensionEntry {
  std::string_view ext;
  System system;
};

// Keys are lower case without a dot, matching what lower_extension is compared with. Extensions
// absent here, such as "bin" or "iso", leave the decision to the content tests.
constexpr ExtensionEntry EXTENSIONS[] = {
    {"sfc", System::Snes}, {"smc", System::Snes}, {"swc", System::Snes}, {"fig", System::Snes},
    {"z64", System::N64},  {"v64", System::N64},  {"n64", System::N64},  {"u64", System::N64},
    {"nes", System::Nes},  {"fds", System::Nes},  {"unf", System::Nes},  {"unif", System::Nes},
    {"gb", System::Gb},    {"gbc", System::Gb},   {"sgb", System::Gb},   {"gba", System::Gba},
    {"agb", System::Gba},  {"md", System::Md},    {"gen", System::Md},   {"smd", System::Md},
    {"68k", System::Md},   {"sms", System::Sms},  {"gg", System::Sms},   {"sg", System::Sms},
    {"nds", System::Nds},  {"srl", System::Nds},  {"dsi", System::Nds},  {"ids", System::Nds},
    {"cue", System::Ps1},  {"cso", System::Psp},
};

// The offset is compared first because the subtraction is unsigned: with 10 bytes and offset 12 it
// would wrap to a huge value and let memcmp read past the end.
bool bytes_at(std::span<const uint8_t> data, size_t offset, std::string_view text) {
  return offset <= data.size() && data.size() - offset >= text.size() &&
         std::memcmp(data.data() + offset, text.data(), text.size()) == 0;
}

bool starts_with(std::span<const uint8_t> data, std::array<uint8_t, 4> magic) {
  return data.size() >= 4 && std::memcmp(data.data(), magic.data(), 4) == 0;
}

// "SEGA" at 0x100 of the plain image, read in place: de-interleaving the whole image for
// four bytes would double the peak memory of a large file.
bool md_sega_marker(std::span<const uint8_t> data) {
  // Interleaving tears the text apart: "S" lies at file offset 8832 and "E" at 640, so a plain
  // comparison at 0x100 cannot find it.
  if (is_smd_layout(data)) {
    if (data.size() - SMD_HEADER < 0x110) return false;
    const char want[] = "SEGA";
    for (size_t i = 0; i < 4; ++i)
      if (smd_plain_byte(data, 0x100 + i) != static_cast<uint8_t>(want[i])) return false;
    return true;
  }
  return data.size() >= 0x110 && bytes_at(data, 0x100, "SEGA");
}

bool sms_marker(std::span<const uint8_t> data) {
  // Each offset starts the last 16 bytes of a 32, 16 or 8 KiB area. The size test asks for all 16
  // bytes, though the marker fills only eight.
  for (size_t h : {size_t{0x7FF0}, size_t{0x3FF0}, size_t{0x1FF0}})
    if (data.size() >= h + 0x10 && bytes_at(data, h, "TMR SEGA")) return true;
  return false;
}

}  // namespace

// The three patterns are the same four bytes: in order, swapped within pairs, and fully reversed.
N64ByteOrder n64_byte_order(std::span<const uint8_t> data) {
  if (starts_with(data, {0x80, 0x37, 0x12, 0x40})) return N64ByteOrder::BigEndian;
  if (starts_with(data, {0x37, 0x80, 0x40, 0x12})) return N64ByteOrder::ByteSwapped;
  if (starts_with(data, {0x40, 0x12, 0x37, 0x80})) return N64ByteOrder::LittleEndian;
  return N64ByteOrder::Unrecognised;
}

uint16_t crc16_modbus(std::span<const uint8_t> data) {
  uint16_t crc = 0xFFFF;
  // Each byte enters at the low end and bits leave to the right. A single byte 0xFF turns 0xFFFF
  // into 0xFF00, whose eight low bits are zero, so eight plain shifts give 0x00FF.
  for (uint8_t b : data) {
    crc ^= b;
    for (int k = 0; k < 8; ++k)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

size_t find_marker(std::span<const uint8_t> data, std::string_view marker) {
  std::string_view hay(reinterpret_cast<const char*>(data.data()), data.size());
  return hay.find(marker);
}

bool is_psp_disc(std::span<const uint8_t> data) {
  if (data.size() < 4) return false;
  if (bytes_at(data, 0, "CISO")) return true;
  auto window = disc_window(data);
  for (std::string_view marker : {"UMD_DATA.BIN", "PSP_GAME", "PSPGAME"})
    if (find_marker(window, marker) != std::string_view::npos) return true;
  return false;
}

bool is_ps1_disc(std::span<const uint8_t> data) {
  auto window = disc_window(data);
  constexpr auto npos = std::string_view::npos;
  if (find_marker(window, "Sony Computer Entertainment") != npos) return true;
  // Neither text is enough alone; both must occur in the window, in either order and at any
  // distance.
  return find_marker(window, "BOOT") != npos && find_marker(window, "cdrom:") != npos;
}

System detect_system(std::string_view path, std::span<const uint8_t> data, System fallback) {
  std::string ext = lower_extension(path);
  // A match returns without looking at the bytes, so even an empty file gets a system from its
  // extension.
  for (const auto& e : EXTENSIONS)
    if (e.ext == ext) return e.system;

  const size_t n = data.size();
  if (n >= 16 && starts_with(data, {'N', 'E', 'S', 0x1A})) return System::Nes;
  // The checksum covers the first 0x15E bytes and is stored right behind them, low byte first:
  // 0x34 0x12 reads as 0x1234. The size test keeps both stored bytes in range.
  if (n >= 0x160 &&
      crc16_modbus(data.first(0x15E)) == static_cast<uint16_t>(data[0x15E] | data[0x15F] << 8))
    return System::Nds;
  // Byte 0xB2 of a Mega Drive image lies in its 68000 vector table, and a handler address
  // such as 0x000096xx puts 0x96 there: a "SEGA" header outranks the one-byte GBA test, but
  // only that test.
  if (n >= 0xC0 && data[0xB2] == 0x96) return md_sega_marker(data) ? System::Md : System::Gba;
  static constexpr uint8_t GB_LOGO[] = {0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B};
  if (n >= 0x150 && std::memcmp(data.data() + 0x104, GB_LOGO, sizeof GB_LOGO) == 0)
    return System::Gb;
  if (n64_byte_order(data) != N64ByteOrder::Unrecognised) return System::N64;
  if (md_sega_marker(data)) return System::Md;
  if (sms_marker(data)) return System::Sms;
  // The disc tests may search up to 16 MiB several times, so they run only after the tests at
  // fixed offsets have failed.
  if (is_psp_disc(data)) return System::Psp;
  if (is_ps1_disc(data)) return System::Ps1;
  return fallback;
}

// For the two swapping orders `dst` must not overlap `src`: converting 37 80 in place would write
// 80 over the 37 before it is read and give 80 80.
void n64_convert(N64ByteOrder order, std::span<const uint8_t> src, uint8_t* dst) {
  const size_t n = src.size();
  const uint8_t* s = src.data();
  size_t i = 0;
  if (order == N64ByteOrder::ByteSwapped) {
    for (; i + 2 <= n; i += 2) {
      dst[i] = s[i + 1];
      dst[i + 1] = s[i];
    }
  } else if (order == N64ByteOrder::LittleEndian) {
    for (; i + 4 <= n; i += 4) {
      dst[i] = s[i + 3];
      dst[i + 1] = s[i + 2];
      dst[i + 2] = s[i + 1];
      dst[i + 3] = s[i];
    }
  }
  // Big-endian and unrecognised input skips both loops, so this copies the whole image. Seven
  // little-endian bytes convert one group of four and copy three.
  if (i < n) std::memmove(dst + i, s + i, n - i);
}

std::vector<uint8_t> n64_to_big_endian(std::span<const uint8_t> data) {
  std::vector<uint8_t> out(data.size());
  if (!data.empty()) n64_convert(n64_byte_order(data), data, out.data());
  return out;
}

bool is_smd_layout(std::span<const uint8_t> data) {
  // The size conditions together mean at least one whole block after the header, 16896 bytes or
  // more, so reading bytes 8 and 9 is in range.
  return data.size() > SMD_HEADER && data.size() % SMD_BLOCK == SMD_HEADER && data[8] == 0xAA &&
         data[9] == 0xBB;
}

void smd_deinterleave_block(const uint8_t* block, uint8_t* out) {
  constexpr size_t half = SMD_BLOCK / 2;
  // The second half supplies the even output positions and the first half the odd ones; `out` must
  // be a separate buffer, since writes would overtake unread input.
  for (size_t j = 0; j < half; ++j) {
    out[2 * j] = block[half + j];
    out[2 * j + 1] = block[j];
  }
}

uint8_t smd_plain_byte(std::span<const uint8_t> data, size_t offset) {
  size_t block = offset / SMD_BLOCK, within = offset % SMD_BLOCK;
  // Offset 0x100 is even: 8192 + 128 = 8320 within the block, file offset 8832 after the header.
  // Offset 0x101 maps to 128, file offset 640.
  size_t src = within % 2 == 0 ? SMD_BLOCK / 2 + within / 2 : within / 2;
  size_t at = SMD_HEADER + block * SMD_BLOCK + src;
  return at < data.size() ? data[at] : 0;
}

std::vector<uint8_t> smd_deinterleave(std::span<const uint8_t> data) {
  if (!is_smd_layout(data)) return std::vector<uint8_t>(data.begin(), data.end());
  // The layout check guarantees a multiple of the block size here, so the loop handles whole
  // blocks only: 33280 bytes give 32768, two blocks.
  std::vector<uint8_t> out(data.size() - SMD_HEADER);
  for (size_t b = 0; b < out.size(); b += SMD_BLOCK)
    smd_deinterleave_block(data.data() + SMD_HEADER + b, out.data() + b);
  return out;
}

}  // namespace orvel
