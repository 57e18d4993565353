// Main thread only: the page's requests are answered there, one at a time.
// One request of the page on the program's own scheme, and its answer.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace quillet {

struct PageRequest {
  std::string_view method;  // "GET", "POST", …
  std::string_view path;    // as it stands in the URI, percent-encoded
  std::string_view body;
};

// Appends the next part of a long body, made as it is sent (on the main thread, between turns of
// its loop); true while more follows. A failure cuts the body off, and the page's request fails.
using PageBodyMore = std::function<Result<bool>(std::string& out)>;

struct PageResponse {
  int status = 200;
  std::string content_type;
  std::string body;  // the whole body, or its first part when `more` is set
  // The Content-Security-Policy the host sends with the answer; empty: none.
  std::string content_security_policy;
  PageBodyMore more = {};  // the rest of a long body; none for most answers
};

}  // namespace quillet
