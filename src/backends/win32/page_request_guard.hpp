// Who may use the page's loopback server: only the page the program opened. Every request must
// name the server exactly in its Host, so that a site whose name leads to 127.0.0.1 cannot reach
// it; a request sent from another origin is refused; and every request but a plain read (the
// commands) must come from the page's own origin with the run's secret in the program's own
// header, which only the page holds. Nothing here sends a CORS header.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillet {

inline constexpr std::string_view kPageKeyHeader = "X-Quillet-Key";

// What the guard reads of a request; a header that is absent is none.
struct IncomingPageRequest {
  std::string_view method;
  std::optional<std::string_view> host;
  std::optional<std::string_view> origin;
  std::optional<std::string_view> key;
};

class PageRequestGuard {
 public:
  PageRequestGuard(int port, std::string secret);

  // "http://127.0.0.1:<port>"
  const std::string& origin() const { return origin_; }
  const std::string& secret() const { return secret_; }

  // Why the request is refused, for the log (it never holds the secret); none when it passes.
  std::optional<std::string_view> refusal(const IncomingPageRequest& request) const;

  // The text with the secret left out wherever it stands in it, for a log line.
  std::string without_secret(std::string_view text) const;

 private:
  std::string host_;
  std::string origin_;
  std::string secret_;
};

// Whether two texts are equal, in a time that does not tell how much of them matched.
bool same_secret(std::string_view given, std::string_view secret);

}  // namespace quillet
