// The cached cover-name list of one system: a small JSON file in the data folder, written when
// a name list arrives and read when the cover picker opens. It never expires.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/system.h"

namespace orvel {

struct IndexCache {
  uint64_t fetched_at = 0;  // Unix seconds when the list arrived
  std::vector<std::string> names;

  bool operator==(const IndexCache&) const = default;
};

// "cover_index_snes.json", ... (lies directly in the data folder).
std::string index_cache_file_name(System system);

// The file's content: an object (keys in any order, other keys skipped, none twice) or an
// array [fetched_at, names]; white space around tokens. The reader's text on failure.
Result<IndexCache> parse_index_cache(std::span<const uint8_t> bytes);

// The compact form: {"fetched_at":N,"names":[...]} without white space between tokens.
std::string index_cache_json(const IndexCache& cache);

// The cached names of the system, or nothing when the file is missing, unusable or holds no
// names.
std::optional<std::vector<std::string>> read_index_cache_names(
    const std::filesystem::path& data_dir, System system);

// Writes the file of `system` whole, replacing an older one.
Result<void> write_index_cache(const std::filesystem::path& data_dir, System system,
                               const IndexCache& cache);

}  // namespace orvel
