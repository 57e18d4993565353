// The body of an answer to the page as WebKit reads it. WebKit sends each read of a scheme's
// answer to the web process as one message, and a message over about 4 KB travels through a
// shared-memory mapping of its own, which costs more than the bytes in it: reads are kept
// below that. A body's later parts are made only as the reads reach them, on the main thread,
// one read a turn of its loop, so that a long body never stops the loop for long.
//
// The web process keeps the pieces of one response in a list that it copies as each piece
// arrives, so a response costs the square of its length (216 MB took 15 s, in responses of 4 MB
// 3 s): a long body is carried by several responses, each over the next share of it.
#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <string>

#include "platform/page_request.hpp"

namespace quillet {

// The most a read gives.
inline constexpr std::size_t kPageBodyReadBytes = 3584;

// The most of a long body that one response carries.
inline constexpr std::size_t kPageResponseShareBytes = 4 * 1024 * 1024;

// A body, then what its `more` makes, read by one stream after another.
class PageBody {
 public:
  PageBody(std::string first, PageBodyMore more);

  // Up to `count` bytes, at most one read's; 0 at the end, -1 with `error` set when the rest
  // failed (and from then on 0).
  gssize read(void* buffer, std::size_t count, GError** error);

  // All of it has been read, or its rest failed or was let go of.
  bool ended() const { return at_ == part_.size() && !more_; }
  // Its rest failed or was let go of before the end.
  bool cut_off() const { return cut_off_; }

  // Lets go of the rest, and of the open file behind it.
  void let_go();

 private:
  std::string part_;  // made and not read yet from `at_` on
  std::size_t at_ = 0;
  PageBodyMore more_;
  bool cut_off_ = false;
};

// A stream over at most `share` bytes of `body`, from where the stream before it stopped. Closed
// before its share is read, it lets go of the body's rest: nobody reads on. The caller owns the
// reference.
GInputStream* page_body_stream(std::shared_ptr<PageBody> body,
                               std::size_t share = std::numeric_limits<std::size_t>::max());

// A stream of a whole body.
GInputStream* page_body_stream(std::string body, PageBodyMore more);

}  // namespace quillet
