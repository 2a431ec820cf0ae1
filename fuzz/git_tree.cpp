// Repository listings as the host's API sends them: outside input read by the name-list job.
#include "covers/git_tree.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto tree = orvel::parse_git_tree(std::span<const uint8_t>(data, size));
  if (tree) {
    std::span<const orvel::GitTreeEntry> rest = tree->tree;
    while (orvel::next_png_name(rest)) {
    }
  }
  return 0;
}
