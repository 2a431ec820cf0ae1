// Any bytes after the UPS signature as a patch over a small ROM.
#include "patch_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orvel::fuzz::fuzz_patch("UPS1", data, size, orvel::fuzz::small_declared_target);
}
