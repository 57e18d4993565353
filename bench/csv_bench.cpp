// CSV import and export at the sizes of a large store: a 100k-row file scanned against 10k
// stored snippets (goal: at most 1 s), and 100k snippets exported and backed up. Hostile import
// files at sizes from 4 to 64 MB show whether reading stays linear in the file's size: the time
// per byte stays flat, and each family's fitted complexity is O(N) with a small RMS.
#include <benchmark/benchmark.h>

#include "benchmark_runner.hpp"

#include <filesystem>
#include <memory>
#include <string>

#include "commands/export_snippets.hpp"
#include "commands/scan_import.hpp"
#include "data/snippet_store.hpp"
#include "fakes/fake_dialogs.hpp"
#include "files.hpp"
#include "io/csv_writer.hpp"
#include "io/import_backup.hpp"
#include "io/import_csv.hpp"
#include "test_app.hpp"

namespace quillet {
namespace {

constexpr char kContent[] =
    "<p style=\"color: #333\">Dear customer, thank you for your message.</p>"
    "<p>We will get back to you within one working day.</p>";

SnippetList make_snippets(int count) {
  SnippetList list;
  list.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    list.push_back(
        {"1700000000000-" + n, "trig" + n, kContent + n, "描述 " + n, "1700000000", "1700000000"});
  }
  return list;
}

// Rows whose triggers overlap the stored ones every tenth row.
std::string make_import_file(int rows) {
  std::string text = "\xEF\xBB\xBF触发词,描述,内容\r\n";
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i % 10 == 0 ? i / 10 : 100000 + i);
    text += "trig" + n + ",描述 " + n + ",\"" + std::string(kContent) + "\"\r\n";
  }
  return text;
}

void BM_ScanImport(benchmark::State& state) {
  testing::TestApp test;
  auto dialogs = std::make_shared<FakeDialogs>();
  test.app.dialogs = dialogs;
  if (!save_snippets(test.app, make_snippets(static_cast<int>(state.range(1))))) {
    state.SkipWithError("cannot store the snippets");
    return;
  }
  const auto file = test.root.path() / "import.csv";
  testing::write_file(file, make_import_file(static_cast<int>(state.range(0))));
  dialogs->answer_file(file);
  for (auto _ : state) {
    auto result = scan_import(test.app);
    if (!result) {
      state.SkipWithError(result.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(result->new_count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_ScanImport)->Args({100'000, 10'000})->Unit(benchmark::kMillisecond);

void BM_ParseImportCsv(benchmark::State& state) {
  testing::TempDir dir;
  const auto file = dir.path() / "import.csv";
  testing::write_file(file, make_import_file(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto rows = parse_import_csv(file.string());
    benchmark::DoNotOptimize(rows);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_ParseImportCsv)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_WriteSnippetsCsv(benchmark::State& state) {
  testing::TempDir dir;
  const SnippetList list = make_snippets(static_cast<int>(state.range(0)));
  const std::string path = (dir.path() / "export.csv").string();
  for (auto _ : state) {
    auto written = write_snippets_csv(path, list);
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_WriteSnippetsCsv)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The whole command: load snippets.json, pick a free name, write the file.
void BM_ExportSnippets(benchmark::State& state) {
  testing::TestApp test;
  auto dialogs = std::make_shared<FakeDialogs>();
  test.app.dialogs = dialogs;
  if (!save_snippets(test.app, make_snippets(static_cast<int>(state.range(0))))) {
    state.SkipWithError("cannot store the snippets");
    return;
  }
  testing::TempDir out;
  dialogs->answer_folder(out.path());
  for (auto _ : state) {
    auto result = export_snippets(test.app);
    if (!result) {
      state.SkipWithError(result.error().c_str());
      return;
    }
    state.PauseTiming();
    std::filesystem::remove(out.path() / result->path);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExportSnippets)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The backup before an import: the same bytes as the export, made in memory and created whole
// beside snippets.json (flushed to disk, which the export is not).
void BM_BackupBeforeImport(benchmark::State& state) {
  testing::TestApp test;
  const SnippetList list = make_snippets(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto backup = backup_before_import(test.app, list);
    if (!backup) {
      state.SkipWithError(backup.error().c_str());
      return;
    }
    state.PauseTiming();
    std::filesystem::remove(std::filesystem::path(*backup));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BackupBeforeImport)->Arg(100'000)->Unit(benchmark::kMillisecond);

constexpr std::string_view kTemplateHeader = "触发词,描述,内容\n";

// `count` copies of `unit` after `text`.
std::string repeated(std::string text, std::string_view unit, std::size_t count) {
  text.reserve(text.size() + unit.size() * count);
  for (std::size_t i = 0; i < count; ++i) {
    text += unit;
  }
  return text;
}

// One hostile file of about `size` bytes, read by the import.
void parse_hostile_file(benchmark::State& state, const std::string& bytes) {
  testing::TempDir dir;
  const auto file = dir.path() / "hostile.csv";
  testing::write_file(file, bytes);
  for (auto _ : state) {
    auto rows = parse_import_csv(file.string());
    if (!rows) {
      state.SkipWithError(rows.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(rows);
  }
  state.SetComplexityN(static_cast<std::int64_t>(bytes.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}

void BM_HostileOneQuotedField(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  parse_hostile_file(
      state, repeated(std::string(kTemplateHeader) + "a,b,\"", "x\r\n\"\"", size / 5) + "\"");
}

void BM_HostileShortRowsOfMixedLineEnds(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  parse_hostile_file(state,
                     repeated(std::string(kTemplateHeader), "a,b,c\ra,b,c\na,b,c\r\n", size / 19));
}

void BM_HostileRecordOfEmptyFields(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  parse_hostile_file(state, repeated(std::string(kTemplateHeader) + "a,b,c", ",", size) + "\n");
}

void BM_HostileNulBytes(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  parse_hostile_file(
      state, repeated(std::string(kTemplateHeader), std::string_view("\0,\0,\0\n", 6), size / 6));
}

BENCHMARK(BM_HostileOneQuotedField)
    ->RangeMultiplier(2)
    ->Range(4 << 20, 64 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileShortRowsOfMixedLineEnds)
    ->RangeMultiplier(2)
    ->Range(4 << 20, 64 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileRecordOfEmptyFields)
    ->RangeMultiplier(2)
    ->Range(4 << 20, 64 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileNulBytes)
    ->RangeMultiplier(2)
    ->Range(4 << 20, 64 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillet

QUILLET_BENCHMARK_MAIN()
