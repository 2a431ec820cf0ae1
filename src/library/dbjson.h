// The exact text of db.json and its strict reader.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/result.h"
#include "library/json.h"
#include "library/records.h"

namespace orvel {

// The db.json text of `db`: two-space indentation, LF line ends, no final line end, every
// key in declared order (`dark_mode` and the save guard are not written).
std::string database_to_json(const Database& db);
void append_database_json(std::string& out, const Database& db);
// Writes the same text through `out` (a streaming writer), without finishing it.
void write_database_json(JsonOut& out, const Database& db);

// Reads db.json text into a Database; the error is "{message} at line {} column {}".
Result<Database> database_from_json(std::span<const uint8_t> bytes);

}  // namespace orvel
