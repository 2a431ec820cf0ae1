// A value or a finished, ready-to-show error text.
#pragma once

#include <expected>
#include <string>

namespace orvel {

template <class T>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

}  // namespace orvel
