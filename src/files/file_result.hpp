// What the file layer's operations return: a value, or the system error that stopped them.
#pragma once

#include "base/os_error.hpp"
#include "base/result.hpp"

namespace quillet::files {

template <class T>
using FileResult = Result<T, OsError>;
using FileStatus = Result<void, OsError>;

}  // namespace quillet::files
