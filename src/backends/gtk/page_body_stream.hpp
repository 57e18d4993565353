// The body of an answer to the page as WebKit reads it. WebKit sends each read of a scheme's
// answer to the web process as one message, and a message over about 4 KB travels through a
// shared-memory mapping of its own, which costs more than the bytes in it: reads are kept
// below that. A body's later parts are made only as the reads reach them, on the main thread,
// one read a turn of its loop, so that a long body never stops the loop for long.
#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <string>

#include "platform/page_request.hpp"

namespace quillet {

// The most a read gives.
inline constexpr std::size_t kPageBodyReadBytes = 3584;

// A stream of a response's body, then of what its `more` makes. A failure of `more` is the
// stream's read error. The caller owns the reference.
GInputStream* page_body_stream(std::string body, PageBodyMore more);

}  // namespace quillet
