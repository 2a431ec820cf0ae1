// Any bytes as a DAT text: the scanner must never crash, hang or read out of bounds, and a
// successful parse must give an index whose entries can all be looked up again.
#include "core/dat.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/text.h"
#include "core/unicode.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void run(std::string_view text) {
  auto r = orvel::parse_dat(text, "fallback");
  if (!r) return;
  check(!r->index.empty());
  r->index.for_each([&](uint32_t crc, std::string_view name) {
    auto found = r->index.find(orvel::crc_hex(crc));
    check(found && *found == name);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  run(bytes);
  run(orvel::utf8_lossy(bytes));
  // The helpers on their own, with the input as tag, line and CRC text.
  (void)orvel::xml_attribute(bytes, "name");
  (void)orvel::dat_line_value(bytes, "crc");
  (void)orvel::dat_token(bytes);
  (void)orvel::decode_xml_entities(bytes);
  if (auto key = orvel::normalize_crc_text(bytes)) check(key->size() == 8);
  if (auto c = orvel::parse_crc_text(bytes)) check(orvel::crc_text_matches(*c, bytes) == true);
  return 0;
}
