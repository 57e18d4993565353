#include "benchmark_runner.hpp"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "data/heap_reuse.hpp"

namespace quillet::bench {
namespace {

// Keeps every run's time per iteration while the wrapped reporter prints it.
class TimingReporter final : public benchmark::BenchmarkReporter {
 public:
  explicit TimingReporter(std::unique_ptr<benchmark::BenchmarkReporter> shown)
      : shown_(std::move(shown)) {}

  bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
        samples_[run.run_name.function_name + "/" + run.run_name.args].push_back(
            run.real_accumulated_time / static_cast<double>(run.iterations));
      }
    }
    shown_->ReportRuns(runs);
  }
  void Finalize() override { shown_->Finalize(); }

  Timings timings() const {
    Timings medians;
    for (auto [name, seconds] : samples_) {
      std::sort(seconds.begin(), seconds.end());
      medians[name] = seconds[seconds.size() / 2];
    }
    return medians;
  }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> shown_;
  std::map<std::string, std::vector<double>> samples_;
};

std::unique_ptr<benchmark::BenchmarkReporter> reporter_for(std::string_view format, bool colour) {
  if (format == "json") {
    return std::make_unique<benchmark::JSONReporter>();
  }
  return std::make_unique<benchmark::ConsoleReporter>(
      colour ? benchmark::ConsoleReporter::OO_ColorTabular
             : benchmark::ConsoleReporter::OO_Tabular);
}

// The value of --benchmark_format, read before the library takes its flags.
std::string_view format_flag(int argc, char** argv) {
  constexpr std::string_view kFlag = "--benchmark_format=";
  std::string_view format = "console";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, kFlag.size()) == kFlag) {
      format = arg.substr(kFlag.size());
    }
  }
  return format;
}

}  // namespace

int run_benchmarks(int argc, char** argv, const Summary& summary) {
  keep_freed_memory_for_reuse();  // as the program does
  const int results_fd = ::dup(STDOUT_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (results_fd < 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0) {
    return 1;
  }
  ::close(null);
  const bool terminal = ::isatty(results_fd) == 1;
  std::ofstream results("/dev/fd/" + std::to_string(results_fd));
  ::close(results_fd);

  const std::string_view format = format_flag(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  auto shown = reporter_for(format, terminal);
  shown->SetOutputStream(&results);
  shown->SetErrorStream(&results);
  TimingReporter reporter(std::move(shown));
  reporter.SetOutputStream(&results);
  reporter.SetErrorStream(&results);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (summary) {
    // Machine-read formats keep their output whole; the summary goes beside it.
    summary(reporter.timings(), format == "console" ? results : std::cerr);
  }
  results.flush();
  return results ? 0 : 1;
}

}  // namespace quillet::bench
