// The page and its commands over HTTP on 127.0.0.1 only, for a browser's window (cpp-httplib).
// Each request passes the guard (page_request_guard.hpp) on the server's threads, then goes to
// the main thread through the relay and is answered there by the page's handler, one at a time.
// A refused request is answered 403 with no body, and the log gets one warning without the
// secret; the secret is never logged.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/main_window_options.hpp"

namespace quillet {

class LoopbackPageServer {
 public:
  // Made on the main thread, which answers the requests from its message loop. Serves at the
  // port kept in port_file, or at a new one, kept there from then on, when that one is taken or
  // none is kept yet. The secret is this run's own, from the system's random source.
  static Result<std::unique_ptr<LoopbackPageServer>> start(const std::filesystem::path& port_file,
                                                           PageRequestHandler handler);
  virtual ~LoopbackPageServer() = default;

  virtual int port() const = 0;

  // The address the page opens at: the page's path on the server, and the run's secret in the
  // fragment, which a browser never sends; the page takes it from there.
  virtual std::string page_address(std::string_view page_path) const = 0;
};

}  // namespace quillet
