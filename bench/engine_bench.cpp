// The expansion engine's costs: the hook callback per character key and per mouse event (it runs
// inside the desktop's input path, so every event waits for it), and the load-and-match part of
// an expansion run against 10k stored snippets.
#include <benchmark/benchmark.h>

#include "benchmark_runner.hpp"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "data/snippet_store.hpp"
#include "keyboard/input_event_handler.hpp"
#include "keyboard/listener_state.hpp"
#include "keyboard/trigger_match.hpp"
#include "platform/virtual_keys.hpp"
#include "test_app.hpp"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// Counts every heap allocation of the process, so a benchmark can report allocations per event.
// GCC takes the malloc/free pair of a replaced operator new for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
#pragma GCC diagnostic pop

namespace quillet {
namespace {

const ExpansionLauncher& no_launch() {
  static const ExpansionLauncher launcher = [](ExpansionJob) {};
  return launcher;
}

void BM_CharacterKey(benchmark::State& state) {
  reset_listener_state_for_tests();
  testing::TestApp t;
  const InputEvent letter{InputEventKind::KeyPress, vk::kKeyA, std::string("a")};
  int typed = 0;
  for (auto _ : state) {
    handle_input_event(t.app, letter, no_launch());
    // Words stay short, as typed words do.
    if (++typed == 12) {
      typed = 0;
      std::lock_guard guard(TYPED_BUFFER.lock);
      TYPED_BUFFER.text.clear();
    }
  }
  reset_listener_state_for_tests();
}
BENCHMARK(BM_CharacterKey);

void BM_MouseEvent(benchmark::State& state) {
  reset_listener_state_for_tests();
  testing::TestApp t;
  const InputEvent move{InputEventKind::Mouse, 0, std::nullopt};
  const long before = allocations.load();
  for (auto _ : state) {
    handle_input_event(t.app, move, no_launch());
  }
  state.counters["allocs_per_event"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MouseEvent);

SnippetList many_snippets(int count) {
  SnippetList list;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    list.push_back(Snippet{"1782265889123-" + n, "Trigger" + n,
                           "<p>Content of snippet <b>" + n + "</b> with some text</p>",
                           "description " + n, "1782265889", "1782265889"});
  }
  return list;
}

// A miss reads and compares every trigger: the worst case of a run.
void BM_LoadAndMatch10k(benchmark::State& state) {
  testing::TestApp t;
  if (!save_snippets(t.app, many_snippets(10'000))) {
    state.SkipWithError("could not write the snippets");
    return;
  }
  for (auto _ : state) {
    const SnippetList snippets = load_snippets(t.app);
    benchmark::DoNotOptimize(find_trigger_match(snippets, "nosuchword"));
  }
}
BENCHMARK(BM_LoadAndMatch10k)->Unit(benchmark::kMillisecond);

void BM_MatchOnly10k(benchmark::State& state) {
  const SnippetList snippets = many_snippets(10'000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(find_trigger_match(snippets, "nosuchword"));
  }
}
BENCHMARK(BM_MatchOnly10k)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillet

QUILLET_BENCHMARK_MAIN()
