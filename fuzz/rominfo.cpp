// Any bytes through system detection and every header analysis; the normalised and the
// original form of an image must give the same record.
#include "core/rominfo.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "core/detect.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool same(const orvel::RomInfo& a, const orvel::RomInfo& b) {
  return a.internal_title == b.internal_title && a.region == b.region && a.map_mode == b.map_mode &&
         a.size == b.size && a.crc32 == b.crc32 && a.checksum_ok == b.checksum_ok &&
         a.has_copier_header == b.has_copier_header;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvel;
  std::span<const uint8_t> bytes(data, size);
  constexpr std::string_view paths[] = {"game.bin", "game.iso", "noext", "dir/.gba", "x.SFC"};
  for (std::string_view path : paths) (void)detect_system(path, bytes, System::Snes);

  for (System s : ALL_SYSTEMS) {
    RomInfo r = rom_info(s, bytes);
    check(!r.region.empty() && !r.map_mode.empty());
  }

  // The analyses read SMD and N64 byte orders in place; the converted copies must agree.
  auto plain = smd_deinterleave(bytes);
  check(same(rom_info(System::Md, bytes), rom_info(System::Md, plain)));
  check(is_smd_layout(bytes) ? plain.size() == size - SMD_HEADER : plain.size() == size);
  auto big = n64_to_big_endian(bytes);
  check(big.size() == size);
  RomInfo a = rom_info(System::N64, bytes), b = rom_info(System::N64, big);
  check(a.crc32 == b.crc32 && a.internal_title == b.internal_title && a.region == b.region);
  return 0;
}
