// Results of operations that can fail: a value, or the error text the user or a log will see.
#pragma once

#include <string>
#include <tl/expected.hpp>
#include <utility>

namespace quillet {

template <class T>
using Result = tl::expected<T, std::string>;

using Status = tl::expected<void, std::string>;

inline tl::unexpected<std::string> failure(std::string text) {
  return tl::unexpected<std::string>(std::move(text));
}

}  // namespace quillet
