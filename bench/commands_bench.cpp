// Answer times of the commands that the page calls most, at 1k and 10k stored snippets.
// Each call loads snippets.json afresh; add_snippet also saves the whole list.
#include <benchmark/benchmark.h>

#include "benchmark_runner.hpp"

#include <string>

#include "commands/handle_command.hpp"
#include "data/snippet_store.hpp"
#include "test_app.hpp"

namespace quillet {
namespace {

SnippetList stored_snippets(int count) {
  SnippetList list;
  list.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    list.push_back({"1782265889123-" + n, "trigger" + n,
                    "<p style=\"color: rgb(51, 51, 51);\">回复模板 " + n +
                        "，感谢您的来信。</p><p><b>Quillet</b> &amp; co.</p>",
                    "描述 " + n, "1782265889", "1782265889"});
  }
  return list;
}

void BM_GetSnippets(benchmark::State& state) {
  testing::TestApp test;
  if (!save_snippets(test.app, stored_snippets(static_cast<int>(state.range(0))))) {
    state.SkipWithError("could not write snippets.json");
    return;
  }
  for (auto _ : state) {
    auto answer = handle_command(test.app, "get_snippets", "{}");
    benchmark::DoNotOptimize(answer);
  }
}

void BM_AddSnippet(benchmark::State& state) {
  testing::TestApp test;
  if (!save_snippets(test.app, stored_snippets(static_cast<int>(state.range(0))))) {
    state.SkipWithError("could not write snippets.json");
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

BENCHMARK(BM_GetSnippets)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddSnippet)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillet

QUILLET_BENCHMARK_MAIN()
