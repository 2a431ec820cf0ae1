// The one reply each cover job sends back to the interface. Every text in a reply is finished
// in the interface language.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/image.h"
#include "core/result.h"
#include "core/system.h"

namespace orvel {

// Reply of the automatic cover search for one ROM.
struct AutoCoverMessage {
  Result<std::vector<uint8_t>> result;  // the image bytes as downloaded, or a status text
  std::string name;                     // the candidate name whose download succeeded
  uint64_t rom_id = 0;                  // the ROM the search was started for
};

// Reply of the name-list job of one system.
struct CoverNamesMessage {
  System system = System::Snes;
  Result<std::vector<std::string>> result;  // sorted byte-wise, without duplicates
};

// Reply of one preview download.
struct CoverPreviewMessage {
  Result<std::vector<uint8_t>> result;  // the image bytes, or an error text
  std::string name;                     // exactly as requested
  std::optional<Image> picture{};       // the bytes decoded for the screen (none: undecodable)
};

}  // namespace orvel
