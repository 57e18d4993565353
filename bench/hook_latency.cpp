// Hook latency on X11: from an XTEST key event sent to the input hook's callback seeing it.
// Needs a display; run it on a private one:
//   python3 tests/e2e/support/with_xvfb.py -- build/bench/hook_latency [rounds]
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "backends/x11/x11_input_hook.hpp"
#include "backends/x11/x11_key_sender.hpp"

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Seen {
  std::mutex lock;
  std::condition_variable changed;
  std::size_t presses = 0;
  SteadyClock::time_point last;
};

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[at];
}

}  // namespace

int main(int argc, char** argv) {
  const long requested = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000;
  const std::size_t rounds = requested > 0 ? static_cast<std::size_t>(requested) : 2000;
  quillet::X11InputHook hook;
  quillet::X11KeySender sender;
  Seen seen;
  std::thread listener([&] {
    const auto outcome = hook.listen([&](const quillet::InputEvent& event) {
      if (event.kind == quillet::InputEventKind::KeyPress) {
        const auto now = SteadyClock::now();
        std::lock_guard guard(seen.lock);
        ++seen.presses;
        seen.last = now;
        seen.changed.notify_all();
      }
    });
    if (!outcome) {
      std::fprintf(stderr, "hook failed: %s(%u)\n", outcome.error().name.c_str(),
                   outcome.error().code);
      std::exit(1);
    }
  });

  const quillet::KeyStroke press[] = {{quillet::ScanCode::LeftCtrl, false}};
  const quillet::KeyStroke release[] = {{quillet::ScanCode::LeftCtrl, true}};
  // Wait until the context is live.
  for (;;) {
    sender.send(press);
    sender.send(release);
    std::unique_lock guard(seen.lock);
    if (seen.changed.wait_for(guard, std::chrono::milliseconds(100),
                              [&] { return seen.presses > 0; })) {
      break;
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  std::vector<double> micros;
  micros.reserve(rounds);
  for (std::size_t i = 0; i < rounds; ++i) {
    std::size_t before = 0;
    {
      std::lock_guard guard(seen.lock);
      before = seen.presses;
    }
    const auto sent = SteadyClock::now();
    sender.send(press);
    std::unique_lock guard(seen.lock);
    if (!seen.changed.wait_for(guard, std::chrono::seconds(2),
                               [&] { return seen.presses > before; })) {
      std::fprintf(stderr, "press %zu never arrived\n", i);
      return 1;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(seen.last - sent).count());
    guard.unlock();
    sender.send(release);
  }
  hook.stop();
  listener.join();
  std::printf("hook latency over %zu XTEST key presses: median %.1f us, p99 %.1f us, max %.1f us\n",
              rounds, percentile(micros, 0.5), percentile(micros, 0.99), percentile(micros, 1.0));
  return 0;
}
