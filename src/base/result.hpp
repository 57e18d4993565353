// The one result type of every layer: a value, or the error that says why there is none. The
// error is the text the user or a log will see unless an interface names a richer one (the file
// layer's OsError, the input hook's HookError).
#pragma once

#include <string>
#include <tl/expected.hpp>
#include <utility>

namespace quillet {

template <class T, class Error = std::string>
using Result = tl::expected<T, Error>;

using Status = Result<void>;

inline tl::unexpected<std::string> failure(std::string text) {
  return tl::unexpected<std::string>(std::move(text));
}

}  // namespace quillet
