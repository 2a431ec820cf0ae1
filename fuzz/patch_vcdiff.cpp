// Any bytes after the VCDIFF magic and version as a patch over a small ROM.
#include <algorithm>

#include "patch_fuzz.h"

namespace {

bool varint(const std::vector<uint8_t>& b, size_t& p, uint64_t& v) {
  v = 0;
  for (int i = 0; i < 10 && p < b.size(); ++i) {
    uint8_t x = b[p++];
    v = (v << 7) | (x & 0x7F);
    if (!(x & 0x80)) return true;
  }
  return false;
}

// The format allows 4 GiB of target from a few bytes (runs); inputs declaring more than the
// fuzzer's memory limit allows are skipped. The windows are walked the way the decoder reads
// them, as far as they can be read.
bool acceptable(const std::vector<uint8_t>& b) {
  if (b.size() < 5) return true;
  size_t p = 5;
  uint8_t hdr = b[4];
  if (hdr & 1) ++p;
  uint64_t v;
  if (hdr & 4) {
    if (!varint(b, p, v) || v > b.size() - std::min(p, b.size())) return true;
    p += v;
  }
  uint64_t total = 0;
  while (p < b.size()) {
    uint8_t win = b[p++];
    if (win & 3)
      if (!varint(b, p, v) || !varint(b, p, v)) return true;
    if (!varint(b, p, v) || !varint(b, p, v)) return true;
    total += std::min<uint64_t>(v, 1ull << 30);
    if (total > (512ull << 20)) return false;
    ++p;  // the section indicator
    uint64_t sections = 0;
    for (int i = 0; i < 3; ++i) {
      if (!varint(b, p, v)) return true;
      sections += std::min<uint64_t>(v, b.size());
    }
    if (win & 4) p += 4;
    if (p > b.size() || sections > b.size() - p) return true;
    p += sections;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orvel::fuzz::fuzz_patch("\xD6\xC3\xC4\x00", data, size, acceptable);
}
