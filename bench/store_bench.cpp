// load_snippets and save_snippets on lists of realistic size, each beside a baseline that only
// reads (or writes and flushes) the same bytes, so the store's own cost shows as the ratio.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>
#include <memory>
#include <string>

#include "data/snippet_store.hpp"
#include "data/snippets_file_layout.hpp"
#include "test_app.hpp"

namespace quillet {
namespace {

constexpr int kImageCase = 0;  // the argument that stands for the data-URL image case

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

void BM_Load(benchmark::State& state) {
  StoredList stored(static_cast<int>(state.range(0)));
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
  for (auto _ : state) {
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
  }
  label(state, stored.bytes);
}

void BM_Save(benchmark::State& state) {
  StoredList stored(static_cast<int>(state.range(0)));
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
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) {
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
  }
  label(state, stored.bytes);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Arg(kImageCase)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadRaw)->Apply(sizes);
BENCHMARK(BM_Load)->Apply(sizes);
BENCHMARK(BM_WriteRaw)->Apply(sizes)->UseRealTime();
BENCHMARK(BM_Save)->Apply(sizes)->UseRealTime();

}  // namespace
}  // namespace quillet

BENCHMARK_MAIN();
