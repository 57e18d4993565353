// Cost of logging a line through the facade into the size-limited file (standard output goes to
// /dev/null while benchmarking, so the terminal's speed does not count).
#include <benchmark/benchmark.h>

#include <string>

#include "backends/linux/system_clock.hpp"
#include "benchmark_runner.hpp"
#include "log/logging.hpp"
#include "test_app.hpp"

namespace quillet {
namespace {

testing::TestApp& shared_app() {
  static testing::TestApp t;
  return t;
}

void BM_InfoLine(benchmark::State& state) {
  if (state.thread_index() == 0) {
    shared_app().app.clock = std::make_shared<SystemClock>();
    if (!log::start_logging(shared_app().app)) {
      state.SkipWithError("logging did not start");
    }
  }
  for (auto _ : state) {
    log::info(log::kTargetKeyboard, "✅ 命中: '{}' → '{}' (extra={})", "hello", "Hello", true);
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    log::stop_logging_for_tests();
  }
}
BENCHMARK(BM_InfoLine)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
}  // namespace quillet

QUILLET_BENCHMARK_MAIN()
