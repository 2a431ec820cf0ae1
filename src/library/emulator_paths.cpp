// Path resolution of emulator entries; kept apart from the operations that save, so starting
// an emulator needs nothing of the store.
#include <system_error>

#include "core/utf8path.h"
#include "library/emulators.h"

namespace orvel {

namespace fs = std::filesystem;

bool is_existing_regular_file(const fs::path& p) {
  std::error_code ec;
  auto st = fs::status(p, ec);
  return !ec && fs::is_regular_file(st);
}

fs::path resolve_data_path(const fs::path& data_dir, std::string_view stored) {
  fs::path p = path_from_utf8(stored);
  if (p.is_absolute()) return p;
  fs::path base = data_dir.parent_path();
  if (base.empty()) base = ".";
  return base / p;
}

bool emulator_file_exists(const fs::path& data_dir, std::string_view stored) {
  if (stored.empty()) return false;
  return is_existing_regular_file(resolve_data_path(data_dir, stored));
}

}  // namespace orvel
