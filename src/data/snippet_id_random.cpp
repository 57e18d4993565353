/*
 * Per-thread random source for snippet ids. Each thread's seed mixes monotonic clock ticks with
 * its hashed thread id through splitmix64, which also spreads that seed over the four state words.
 * The call operator takes its result from state_[1] before the state is advanced.
 */
#include "data/snippet_id_random.hpp"

#include <chrono>
#include <functional>
#include <thread>

namespace quillet {
namespace {

std::uint64_t rotate_left(std::uint64_t x, int k) {
  // k must lie in 1 to 63; shifting by 64 is undefined, and the shown calls use 7, 32 and 45.
  return (x << k) | (x >> (64 - k));
}

// splitmix64 spreads one seed word over the generator's state.
std::uint64_t splitmix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::uint64_t seed_for_this_thread() {
  const auto ticks =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const auto thread =
      static_cast<std::uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  // Rotating the thread hash moves its low bits into the high half, away from the clock's
  // fast-changing low bits.
  std::uint64_t mix = ticks ^ rotate_left(thread, 32);
  return splitmix64(mix);
}

}  // namespace

SnippetIdRandom::SnippetIdRandom(std::uint64_t seed) {
  for (auto& word : state_) {
    // `seed` is advanced by each call, so the four words differ.
    word = splitmix64(seed);
  }
}

SnippetIdRandom::result_type SnippetIdRandom::operator()() {
  const std::uint64_t result = rotate_left(state_[1] * 5, 7) * 9;
  const std::uint64_t shifted = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= shifted;
  state_[3] = rotate_left(state_[3], 45);
  return result;
}

SnippetIdRandom& thread_snippet_id_random() {
  // thread_local: each thread seeds its own generator on first use, so no lock is needed.
  thread_local SnippetIdRandom random(seed_for_this_thread());
  return random;
}

}  // namespace quillet
