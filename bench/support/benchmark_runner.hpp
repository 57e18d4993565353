// The main of every benchmark program. The program's log lines go to standard output, where
// they would stand among the results: while benchmarking they go to /dev/null, and the results
// to the standard output the program was started with.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>

namespace quillet::bench {

// Seconds of real time per iteration of each benchmark that ran, by "function/args" (for example
// "BM_Load/100000", whatever the time it reports): the median when it ran more than once.
using Timings = std::map<std::string, double>;

// After the results: a program's own lines (ratios between its benchmarks) to `out`.
using Summary = std::function<void(const Timings& timings, std::ostream& out)>;

// Runs the benchmarks that the command line selects, in the console format (or JSON when
// --benchmark_format=json), then the summary. Gives the exit status.
int run_benchmarks(int argc, char** argv, const Summary& summary = {});

}  // namespace quillet::bench

#define QUILLET_BENCHMARK_MAIN()                         \
  int main(int argc, char** argv) {                      \
    return ::quillet::bench::run_benchmarks(argc, argv); \
  }
