// Images as the thumbnail service sends them: any bytes that pass the download's signature
// check are decoded for the preview and for every view that shows a cover.
#include "core/image.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvel::ImageLimits shown = orvel::SHOWN_IMAGE_LIMITS;
  shown.channels = 4;
  (void)orvel::decode_image(std::span<const uint8_t>(data, size), shown);
  return 0;
}
