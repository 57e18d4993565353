// The per-thread generator behind snippet ids: fast, not cryptographic, uniform over 0 to 9999.
#pragma once

#include <cstdint>
#include <limits>

namespace quillet {

inline constexpr unsigned kSnippetIdNumbers = 10000;

// xoshiro256**: small state, fast, good statistical quality.
class SnippetIdRandom {
 public:
  using result_type = std::uint64_t;

  explicit SnippetIdRandom(std::uint64_t seed);

  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
  result_type operator()();

 private:
  std::uint64_t state_[4];
};

// A number below `bound` from a source of uniform 64-bit words. Words from the incomplete top
// range would favour the low numbers, so they are thrown away and drawn again.
template <class Source>
unsigned uniform_below(Source& source, unsigned bound) {
  constexpr std::uint64_t kWords = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t accepted_limit = kWords - (kWords % bound + 1) % bound;  // inclusive
  for (;;) {
    const std::uint64_t word = source();
    if (word <= accepted_limit) {
      return static_cast<unsigned>(word % bound);
    }
  }
}

// The calling thread's generator, seeded on first use from the monotonic clock and the thread.
SnippetIdRandom& thread_snippet_id_random();

}  // namespace quillet
