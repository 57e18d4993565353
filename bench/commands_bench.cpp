// Answer times of the commands that the page calls most, at 1k and 10k stored snippets of short
// content and at 10k and 100k of about 2 KB each. Each call loads snippets.json afresh;
// add_snippet also saves the whole list, measured beside writing and flushing the file's bytes
// raw (the ratio is printed after the results).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <string>

#include "benchmark_runner.hpp"
#include "commands/handle_command.hpp"
#include "data/snippet_store.hpp"
#include "files.hpp"
#include "raw_write.hpp"
#include "test_app.hpp"

namespace quillet {
namespace {

// About 2 KB of editor HTML: paragraphs of Chinese and English text, as a long letter.
std::string long_content(int i) {
  std::string content;
  for (int paragraph = 0; content.size() < 2000; ++paragraph) {
    content += fmt::format(
        "<p style=\"color: rgb(51, 51, 51);\">第 {} 段：关于订单 {}-{} "
        "的说明，请查收附件并回复确认。"
        "Please find the details of order {}-{} attached.</p>",
        paragraph, i, paragraph, i, paragraph);
  }
  return content;
}

SnippetList stored_snippets(int count, bool long_contents) {
  SnippetList list;
  list.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    list.push_back({"1782265889123-" + n, "trigger" + n,
                    long_contents ? long_content(i)
                                  : "<p style=\"color: rgb(51, 51, 51);\">回复模板 " + n +
                                        "，感谢您的来信。</p><p><b>Quillet</b> &amp; co.</p>",
                    "描述 " + n, "1782265889", "1782265889"});
  }
  return list;
}

// The arguments: the snippet count, and 1 for contents of about 2 KB.
bool store(benchmark::State& state, testing::TestApp& test) {
  const bool saved = static_cast<bool>(save_snippets(
      test.app, stored_snippets(static_cast<int>(state.range(0)), state.range(1) != 0)));
  if (!saved) {
    state.SkipWithError("could not write snippets.json");
  }
  state.SetLabel(fmt::format(
      "{:.1f} MB",
      static_cast<double>(std::filesystem::file_size(snippets_file_path(test.app))) / 1e6));
  return saved;
}

void BM_GetSnippets(benchmark::State& state) {
  testing::TestApp test;
  if (!store(state, test)) {
    return;
  }
  for (auto _ : state) {
    auto answer = handle_command(test.app, "get_snippets", "{}");
    benchmark::DoNotOptimize(answer);
  }
}

void BM_AddSnippet(benchmark::State& state) {
  testing::TestApp test;
  if (!store(state, test)) {
    return;
  }
  int added = 0;
  for (auto _ : state) {
    const std::string args = R"({"trigger":"new)" + std::to_string(added++) +
                             R"(","content":"<p>新的片段</p>","tag":"bench"})";
    auto answer = handle_command(test.app, "add_snippet", args);
    if (!answer || !answer->ok) {
      state.SkipWithError("add_snippet failed");
      return;
    }
  }
}

// Baseline: write the bytes of the stored file over a copy of it and flush them to disk.
void BM_WriteRaw(benchmark::State& state) {
  testing::TestApp test;
  if (!store(state, test)) {
    return;
  }
  const std::string text = testing::read_file(snippets_file_path(test.app));
  const auto copy = snippets_file_path(test.app).replace_filename("raw-copy");
  testing::write_file(copy, text);
  for (auto _ : state) {
    bench::write_and_flush_raw(copy, text);
  }
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Args({1000, 0})->Args({10000, 0})->Args({10000, 1})->Args({100000, 1});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_GetSnippets)->Apply(sizes);
BENCHMARK(BM_AddSnippet)->Apply(sizes);
BENCHMARK(BM_WriteRaw)->Apply(sizes);

void print_ratios(const bench::Timings& timings, std::ostream& out) {
  out << fmt::format("\n{:<32} {:>12}  {:>12}  {:>7}\n", "ratio", "add_snippet", "raw write", "");
  for (const char* args : {"1000/0", "10000/0", "10000/1", "100000/1"}) {
    const auto add = timings.find(std::string("BM_AddSnippet/") + args + "/real_time");
    const auto raw = timings.find(std::string("BM_WriteRaw/") + args + "/real_time");
    if (add == timings.end() || raw == timings.end() || raw->second <= 0) {
      continue;
    }
    out << fmt::format("{:<32} {:>9.2f} ms  {:>9.2f} ms  {:>6.2f}x\n",
                       std::string("add / raw write+flush, ") + args, add->second * 1e3,
                       raw->second * 1e3, add->second / raw->second);
  }
}

}  // namespace
}  // namespace quillet

int main(int argc, char** argv) {
  return quillet::bench::run_benchmarks(argc, argv, quillet::print_ratios);
}
