// Any bytes as query and text (split at the first NUL): the score must not crash, the prepared
// query must agree with the one-shot score, and the folded form must be stable.
#include "core/fuzzy.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t nul = in.find('\0');
  std::string_view query = in.substr(0, nul);
  std::string_view text = nul == std::string_view::npos ? in : in.substr(nul + 1);

  auto score = orvel::fuzzy_score(query, text);
  check(orvel::FuzzyQuery(query).score(text) == score);
  std::string folded = orvel::normalize_search_text(text);
  check(orvel::normalize_search_text(folded) == folded);
  for (char c : folded) check((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ');
  // Folding both sides first changes nothing.
  check(orvel::fuzzy_score(orvel::normalize_search_text(query), folded) == score);
  (void)orvel::is_subsequence(query, text);
  return 0;
}
