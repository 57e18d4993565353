// Cost of logging a line through the facade into the size-limited file (standard output sent to
// /dev/null while measuring, so the terminal's speed does not count).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "log/logging.hpp"
#include "platform/linux/system_clock.hpp"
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

// The log's standard output goes to /dev/null; the results to the original standard output.
int main(int argc, char** argv) {
  const int results_fd = ::dup(STDOUT_FILENO);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, STDOUT_FILENO);
  ::close(null);
  std::ofstream results("/dev/fd/" + std::to_string(results_fd));

  benchmark::Initialize(&argc, argv);
  benchmark::ConsoleReporter reporter;
  reporter.SetOutputStream(&results);
  reporter.SetErrorStream(&results);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
