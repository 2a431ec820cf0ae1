// Arbitrary bytes as a Windows executable: the icon reader must never crash or hang.
#include "library/exe_icon.h"

#include <cstddef>
#include <cstdint>

#include "core/ico.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  (void)orvel::icon_from_exe(bytes);
  // The same bytes as an icon file reach the decoder's directory and bitmap paths directly.
  (void)orvel::decode_ico(bytes);
  return 0;
}
