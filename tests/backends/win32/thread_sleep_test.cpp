#include "backends/win32/thread_sleep.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/fake_clipboard.hpp"
#include "fakes/fake_key_sender.hpp"
#include "keyboard/expansion.hpp"
#include "platform/app.hpp"

namespace quillet {
namespace {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Windows' default timer tick: a wait rounded up to it lasts at least this long.
constexpr Milliseconds kDefaultTimerTick{15.625};
// How much sooner than asked a wait may end: the two clocks read it at different instants.
constexpr Milliseconds kClockSlack{1.0};

struct Wait {
  std::chrono::milliseconds asked;
  Milliseconds lasted;
};

// The real sleeper, with each wait's length as the run's thread saw it.
class MeasuringSleeper final : public Sleeper {
 public:
  void sleep(std::chrono::milliseconds duration) override {
    const auto start = std::chrono::steady_clock::now();
    real_.sleep(duration);
    const Milliseconds lasted = std::chrono::steady_clock::now() - start;
    std::lock_guard guard(lock_);
    waits_.push_back({duration, lasted});
  }

  std::vector<Wait> waits() const {
    std::lock_guard guard(lock_);
    return waits_;
  }

 private:
  ThreadSleep real_;
  mutable std::mutex lock_;
  std::vector<Wait> waits_;
};

std::vector<Wait> measure_run(std::string_view word, std::string_view content) {
  auto sleeper = std::make_shared<MeasuringSleeper>();
  App app;
  app.sleeper = sleeper;
  app.key_sender = std::make_shared<FakeKeySender>();
  app.clipboard = std::make_shared<FakeClipboard>();
  enter_replace(app, word, content, true);
  return sleeper->waits();
}

std::vector<std::chrono::milliseconds> asked_of(const std::vector<Wait>& waits) {
  std::vector<std::chrono::milliseconds> asked;
  for (const Wait& wait : waits) {
    asked.push_back(wait.asked);
  }
  return asked;
}

std::vector<std::chrono::milliseconds> run_delays(std::size_t backspaces,
                                                  std::vector<std::chrono::milliseconds> paste) {
  std::vector<std::chrono::milliseconds> delays{300ms};
  delays.insert(delays.end(), 2 * backspaces, 5ms);
  delays.push_back(80ms);
  delays.insert(delays.end(), paste.begin(), paste.end());
  return delays;
}

Milliseconds median_of_asked(const std::vector<Wait>& waits, std::chrono::milliseconds asked) {
  std::vector<Milliseconds> lasted;
  for (const Wait& wait : waits) {
    if (wait.asked == asked) {
      lasted.push_back(wait.lasted);
    }
  }
  std::sort(lasted.begin(), lasted.end());
  return lasted.empty() ? Milliseconds{0} : lasted[lasted.size() / 2];
}

void print(std::string_view name, const std::vector<Wait>& waits) {
  std::cout << name << ":";
  for (const Wait& wait : waits) {
    std::cout << " " << wait.asked.count() << "->" << wait.lasted.count();
  }
  std::cout << " (ms)\n";
}

TEST(ThreadSleep, WaitsOnAHighResolutionTimerWhereTheSystemHasOne) {
  // Every Windows 10 since 1803 has them, and so has Wine; plain Sleep is never the way.
  EXPECT_EQ(ThreadSleep().method(), ThreadSleep::Method::HighResolutionTimer);
}

// Each delay of a plain and an HTML expansion run, measured on the real sleeper. No wait may be
// shorter than asked; the 5 ms waits between Backspaces must not take the default timer tick,
// which would triple the Backspace phase (the median is asked for, so that a few late wake-ups on
// a busy machine do not count).
TEST(ThreadSleep, EveryDelayOfAnExpansionRunLastsAsLongAsAskedAndNoTick) {
  const std::string word = "signature1";  // 10 characters and the trigger key's own
  const std::size_t backspaces = 11;
  const struct {
    std::string_view name;
    std::string_view content;
    std::vector<std::chrono::milliseconds> paste;
  } runs[] = {
      {"plain", "Best regards", {50ms}},
      {"html", "<b>Best</b> regards", {100ms, 500ms}},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string(run.name));
    const std::vector<Wait> waits = measure_run(word, run.content);
    print(run.name, waits);
    ASSERT_EQ(asked_of(waits), run_delays(backspaces, run.paste));
    for (const Wait& wait : waits) {
      EXPECT_GE(wait.lasted, wait.asked - kClockSlack) << "asked " << wait.asked.count() << " ms";
    }
    EXPECT_LT(median_of_asked(waits, 5ms), kDefaultTimerTick);
  }
}

}  // namespace
}  // namespace quillet
