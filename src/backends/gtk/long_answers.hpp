// The long answers whose rest the page has still to ask for. The first response of a long
// answer names it; the page then asks for the rest with that name, a response at a time, until
// it is told that nothing is left.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "backends/gtk/page_body_stream.hpp"

namespace quillet {

class LongAnswers {
 public:
  // The name the page asks for the rest of `body` with.
  std::string keep(std::shared_ptr<PageBody> body);

  enum class RestKind {
    More,   // `body` has more to read
    Ended,  // all of it has been read: the answer is complete
    Gone,   // no such answer, or one that was cut off
  };
  struct Rest {
    RestKind kind;
    std::shared_ptr<PageBody> body;  // for More
  };

  // What the page's request for the rest of `name` gets; an answer that has ended or gone is
  // forgotten.
  Rest rest(std::string_view name);

  // A new document asks for none of them.
  void forget_all() { bodies_.clear(); }
  std::size_t size() const { return bodies_.size(); }

 private:
  std::map<std::uint64_t, std::shared_ptr<PageBody>> bodies_;
  std::uint64_t last_ = 0;
};

}  // namespace quillet
