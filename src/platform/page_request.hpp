// Main thread only: the page's requests are answered there, one at a time.
// One request of the page on the program's own scheme, and its answer.
#pragma once

#include <string>
#include <string_view>

namespace quillet {

struct PageRequest {
  std::string_view method;  // "GET", "POST", …
  std::string_view path;    // as it stands in the URI, percent-encoded
  std::string_view body;
};

struct PageResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  // The Content-Security-Policy the host sends with the answer; empty: none.
  std::string content_security_policy;
};

}  // namespace quillet
