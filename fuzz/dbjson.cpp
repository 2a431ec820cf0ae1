// db.json reading: any bytes either give a library or a positioned error, and every library
// read writes back to a text that reads to the same library and the same text again.
#include "library/dbjson.h"

#include <cstdlib>
#include <string>

#include "library/store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto db = orvel::parse_database(std::span(data, size));
  if (!db) {
    if (db.error().find(" at line ") == std::string::npos) abort();
    return 0;
  }
  std::string first = orvel::database_to_json(*db);
  auto again = orvel::parse_database(
      std::span(reinterpret_cast<const uint8_t*>(first.data()), first.size()));
  if (!again) abort();
  if (orvel::database_to_json(*again) != first) abort();
  orvel::migrate_database(*again);
  return 0;
}
