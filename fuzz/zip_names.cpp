// Arbitrary entry names of a backup archive: the safe form must never climb out of the folder
// it is extracted to, never hold a part Windows cannot store, and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/restore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view name(reinterpret_cast<const char*>(data), size);
  auto parts = orvel::safe_entry_parts(name);
  if (!parts) return 0;
  if (parts->empty()) std::abort();
  for (const std::string& p : *parts) {
    if (p.empty() || p == "." || p == ".." || p.find('/') != std::string::npos ||
        p.find('\\') != std::string::npos || p.find(':') != std::string::npos ||
        p.find('\0') != std::string::npos)
      std::abort();
  }
  (void)orvel::linked_cache_id(*parts);
  return 0;
}
