// load_snippets and save_snippets on lists of realistic size, each beside a baseline: reading the
// file's bytes, parsing them with the same JSON library (a parser kept from one parse to the
// next), writing and flushing the same bytes. The store's own cost shows as the ratio, printed
// after the results. The first load of a process, with nothing yet in memory to reuse, is
// measured in fresh processes of this program.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <fmt/format.h>
#include <simdjson.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "benchmark_runner.hpp"
#include "data/heap_reuse.hpp"
#include "data/snippet_store.hpp"
#include "data/snippets_file_layout.hpp"
#include "fakes/fake_clock.hpp"
#include "fakes/fake_folders.hpp"
#include "files.hpp"
#include "raw_write.hpp"
#include "test_app.hpp"

namespace quillet {
namespace {

constexpr int kImageCase = 0;  // the argument that stands for the data-URL image case
constexpr std::string_view kFirstLoadFlag = "--first-load=";
constexpr std::string_view kFirstParseFlag = "--first-parse=";
constexpr int kFreshProcesses = 5;

// About 300 bytes of editor HTML: inline styles (quotes to escape), Chinese text, a line break.
std::string html_content(int i) {
  return fmt::format(
      "<p style=\"margin: 0; color: rgb(51, 51, 51); font-size: 14px;\">您好，这是第 {} 条片段。"
      "<strong style=\"font-weight: bold;\">Thanks for your message</strong>, we will reply "
      "within one working day.<br>Best regards,<br><span style=\"color: #0070c0;\">Ann "
      "Example</span> &amp; team</p>",
      i);
}

// A 1 MB picture pasted into the editor, kept as a data URL.
std::string image_content(int i) {
  std::string base64(1 << 20, 'A');
  for (std::size_t j = 0; j < base64.size(); ++j) {
    base64[j] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
        [(j * 7 + static_cast<std::size_t>(i)) % 64];
  }
  return "<p><img src=\"data:image/png;base64," + base64 + "\" style=\"width: 320px;\"></p>";
}

SnippetList make_list(int count) {
  const bool images = count == kImageCase;
  if (images) {
    count = 1000;
  }
  SnippetList list;
  list.reserve(static_cast<std::size_t>(count) + 4);
  for (int i = 0; i < count; ++i) {
    list.push_back({fmt::format("{}-{:04}", 1782265889123 + i, i % 10000), fmt::format("sig{}", i),
                    html_content(i), fmt::format("邮件签名 {}", i), "1782265889", "1782265889"});
  }
  for (int i = 0; images && i < 4; ++i) {
    list.push_back({fmt::format("1782265999000-{:04}", i), fmt::format("pic{}", i),
                    image_content(i), "图片", "1782265999", "1782265999"});
  }
  return list;
}

long page_faults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// Pages the timed loop faulted in, per iteration: memory that was not reused.
class FaultCount {
 public:
  explicit FaultCount(benchmark::State& state) : state_(state), start_(page_faults()) {}
  ~FaultCount() {
    state_.counters["faults"] = benchmark::Counter(static_cast<double>(page_faults() - start_),
                                                   benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& state_;
  long start_;
};

void label(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.SetLabel(state.range(0) == kImageCase ? "1k snippets + 4 images of 1 MB"
                                              : fmt::format("{} snippets", state.range(0)));
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

// A data folder holding the list, saved once.
struct StoredList {
  explicit StoredList(int count) : list(make_list(count)) {
    if (!save_snippets(t.app, list)) {
      std::abort();
    }
    bytes = render_snippets_file(list).size();
  }
  testing::TestApp t;
  SnippetList list;
  std::size_t bytes = 0;
};

// Every benchmark does its work once before it is timed: the steady state of a running program.
// The first load of a process is measured on its own (print_ratios).

void BM_Load(benchmark::State& state) {
  StoredList stored(static_cast<int>(state.range(0)));
  benchmark::DoNotOptimize(load_snippets(stored.t.app));
  FaultCount faults(state);
  for (auto _ : state) {
    SnippetList list = load_snippets(stored.t.app);
    if (list.size() != stored.list.size()) {
      state.SkipWithError("load gave a different list");
    }
    benchmark::DoNotOptimize(list);
  }
  label(state, stored.bytes);
}

// Baseline: only open the file and read its bytes.
void BM_ReadRaw(benchmark::State& state) {
  StoredList stored(static_cast<int>(state.range(0)));
  const auto path = snippets_file_path(stored.t.app);
  auto buffer = std::make_unique_for_overwrite<char[]>(stored.bytes);
  auto read_once = [&] {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t got = 0;
    while (got < stored.bytes) {
      const ssize_t n = ::read(fd, buffer.get() + got, stored.bytes - got);
      if (n <= 0) {
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.get());
    benchmark::ClobberMemory();
  };
  read_once();
  for (auto _ : state) {
    read_once();
  }
  label(state, stored.bytes);
}

// Baseline: only parse the bytes, already in memory, into the library's document.
void BM_ParseBare(benchmark::State& state) {
  StoredList stored(static_cast<int>(state.range(0)));
  const simdjson::padded_string text(testing::read_file(snippets_file_path(stored.t.app)));
  simdjson::dom::parser parser;
  benchmark::DoNotOptimize(parser.parse(text));
  FaultCount faults(state);
  for (auto _ : state) {
    auto document = parser.parse(text);
    if (document.error() != simdjson::SUCCESS) {
      state.SkipWithError("the file does not parse");
    }
    benchmark::DoNotOptimize(document);
  }
  label(state, stored.bytes);
}

void BM_Save(benchmark::State& state) {
  StoredList stored(static_cast<int>(state.range(0)));
  benchmark::DoNotOptimize(save_snippets(stored.t.app, stored.list));
  FaultCount faults(state);
  for (auto _ : state) {
    if (!save_snippets(stored.t.app, stored.list)) {
      state.SkipWithError("save failed");
    }
  }
  label(state, stored.bytes);
}

// Baseline: write the same bytes over the file and flush them to disk.
void BM_WriteRaw(benchmark::State& state) {
  StoredList stored(static_cast<int>(state.range(0)));
  const auto path = snippets_file_path(stored.t.app);
  const std::string text = render_snippets_file(stored.list);
  auto write_once = [&] { bench::write_and_flush_raw(path, text); };

  write_once();
  for (auto _ : state) {
    write_once();
  }
  label(state, stored.bytes);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Arg(kImageCase)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadRaw)->Apply(sizes);
BENCHMARK(BM_ParseBare)->Apply(sizes);
BENCHMARK(BM_Load)->Apply(sizes);
BENCHMARK(BM_WriteRaw)->Apply(sizes)->UseRealTime();
BENCHMARK(BM_Save)->Apply(sizes)->UseRealTime();

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// In a fresh process: one load of the data folder under `root`, its time on standard output.
int first_load(const std::string& root) {
  App app;
  app.folders = std::make_shared<FakeFolders>(root);
  app.clock = std::make_shared<FakeClock>(FakeClock::at_unix_nanos(0));
  const auto start = Clock::now();
  const SnippetList list = load_snippets(app);
  const double elapsed = milliseconds_since(start);
  std::printf("%.3f %zu\n", elapsed, list.size());
  return list.empty() ? 1 : 0;
}

// In a fresh process: one bare parse of the file (read first, not timed), its time.
int first_parse(const std::string& file) {
  const simdjson::padded_string text(testing::read_file(file));
  simdjson::dom::parser parser;
  const auto start = Clock::now();
  const bool parsed = parser.parse(text).error() == simdjson::SUCCESS;
  std::printf("%.3f\n", milliseconds_since(start));
  return parsed ? 0 : 1;
}

// The median of the times the program's fresh processes report for `flag` and `argument`.
double median_in_fresh_processes(std::string_view flag, const std::string& argument) {
  std::vector<double> times;
  for (int i = 0; i < kFreshProcesses; ++i) {
    const std::string command = fmt::format("'/proc/{}/exe' '{}{}'", ::getpid(), flag, argument);
    FILE* child = ::popen(command.c_str(), "r");
    double ms = -1;
    if (child == nullptr || std::fscanf(child, "%lf", &ms) != 1 || ::pclose(child) != 0) {
      return -1;
    }
    times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void print_ratios(const bench::Timings& timings, std::ostream& out) {
  auto ms = [&](const std::string& name) {
    const auto found = timings.find(name);
    return found == timings.end() ? -1.0 : found->second * 1e3;
  };
  auto row = [&](const std::string& what, double value, double base) {
    if (value < 0 || base <= 0) {
      return;
    }
    out << fmt::format("{:<34} {:>9.2f} ms  {:>9.2f} ms  {:>6.2f}x\n", what, value, base,
                       value / base);
  };
  out << fmt::format("\n{:<34} {:>12}  {:>12}  {:>7}\n", "ratio", "store", "baseline", "");
  for (const int count : {1000, 10000, 100000, kImageCase}) {
    const std::string arg = std::to_string(count);
    const std::string size = count == kImageCase ? "1k + images" : arg;
    row("load / bare parse, " + size, ms("BM_Load/" + arg), ms("BM_ParseBare/" + arg));
    row("load / raw read, " + size, ms("BM_Load/" + arg), ms("BM_ReadRaw/" + arg));
    row("save / raw write+flush, " + size, ms("BM_Save/" + arg), ms("BM_WriteRaw/" + arg));
  }
  out << fmt::format("\nfirst in a fresh process (median of {}):\n", kFreshProcesses);
  for (const int count : {10000, 100000}) {
    StoredList stored(count);
    const double load = median_in_fresh_processes(kFirstLoadFlag, stored.t.root.path().string());
    const double parse =
        median_in_fresh_processes(kFirstParseFlag, snippets_file_path(stored.t.app).string());
    row("first load / first bare parse, " + std::to_string(count), load, parse);
  }
}

}  // namespace
}  // namespace quillet

int main(int argc, char** argv) {
  quillet::keep_freed_memory_for_reuse();  // as the program does before its first load
  if (argc == 2) {
    const std::string_view arg = argv[1];
    if (arg.starts_with(quillet::kFirstLoadFlag)) {
      return quillet::first_load(std::string(arg.substr(quillet::kFirstLoadFlag.size())));
    }
    if (arg.starts_with(quillet::kFirstParseFlag)) {
      return quillet::first_parse(std::string(arg.substr(quillet::kFirstParseFlag.size())));
    }
  }
  return quillet::bench::run_benchmarks(argc, argv, quillet::print_ratios);
}
