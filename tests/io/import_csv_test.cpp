#include "io/import_csv.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files.hpp"
#include "files/file_access.hpp"
#include "io/csv_writer.hpp"
#include "log_capture.hpp"
#include "os_errors.hpp"
#include "temp_dir.hpp"

namespace quillet {
namespace {

using namespace std::string_literals;

constexpr std::string_view kHeader = "触发词,描述,内容\n";

class ImportFile : public ::testing::Test {
 protected:
  Result<std::vector<CsvItem>> parse(std::string_view bytes) {
    testing::write_file(file(), std::string(bytes));
    return parse_import_csv(path());
  }
  std::filesystem::path file() const { return dir_.path() / "import.csv"; }
  // The file's name as the program's callers give it: UTF-8.
  std::string path() const { return files::utf8_text(file()); }

 private:
  testing::TempDir dir_;
};

struct ErrorCase {
  const char* name;
  std::string bytes;
  std::string error;
  friend void PrintTo(const ErrorCase& tested, std::ostream* out) { *out << tested.name; }
};

class ImportFileError : public ImportFile, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ImportFileError, AnswersTheMessage) {
  testing::LogCapture log;
  auto rows = parse(GetParam().bytes);
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error(), GetParam().error);
  EXPECT_TRUE(log.lines().empty());
}

const std::string kLayoutError =
    "表格格式错误，请按模版格式导入（需要「触发词」「描述」「内容」三列）";

// The template saved as UTF-16 by a spreadsheet: little-endian after its byte-order mark.
std::string utf16_little_endian(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

const std::string kUtf16HeaderError =
    "读取表头失败: CSV parse error: record 0 (line 1, field: 0, byte: 0): invalid utf-8: invalid "
    "UTF-8 in field 0 near byte index 0";

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportFileError,
    ::testing::Values(
        ErrorCase{"empty_file", "", "文件为空，缺少表头"},
        ErrorCase{"bom_only", "\xEF\xBB\xBF", "文件为空，缺少表头"},
        ErrorCase{"empty_lines_only", "\r\n\n\r", "文件为空，缺少表头"},
        ErrorCase{"two_header_columns", "触发词,描述\na,b\n", kLayoutError},
        ErrorCase{"columns_swapped", "描述,触发词,内容\na,b,c\n",
                  "表格格式错误：第 1 列应为「触发词」，实际为「描述」"},
        ErrorCase{"third_column_named_otherwise", "触发词, 描述 ,正文 \na,b,c\n",
                  "表格格式错误：第 3 列应为「内容」，实际为「正文」"},
        ErrorCase{"header_only", std::string(kHeader), "文件中没有有效数据"},
        ErrorCase{"no_row_kept", std::string(kHeader) + "a,b\n  ,x,y\n\u3000,x,y\n\n",
                  "文件中没有有效数据"},
        ErrorCase{"gbk_header",
                  "\xB4\xA5\xB7\xA2\xB4\xCA,\xC3\xE8\xCA\xF6,\xC4\xDA\xC8\xDD\r\na,b,c\r\n",
                  "读取表头失败: CSV parse error: record 0 (line 1, field: 0, byte: 0): invalid "
                  "utf-8: invalid UTF-8 in field 0 near byte index 0"},
        ErrorCase{"utf16_with_mark", utf16_little_endian(u"触发词,描述,内容\r\na,b,c\r\n"),
                  kUtf16HeaderError},
        ErrorCase{"utf16_without_mark",
                  utf16_little_endian(u"触发词,描述,内容\r\na,b,c\r\n").substr(2),
                  kUtf16HeaderError},
        ErrorCase{"nul_bytes_in_the_header", "触发词\0,描述,内容\n"s,
                  "表格格式错误：第 1 列应为「触发词」，实际为「触发词\0」"s},
        ErrorCase{"bad_data_row_drops_all", std::string(kHeader) + "a,b,c\nd,e,f\xFF\n",
                  "读取数据行失败: CSV parse error: record 2 (line 3, field: 2, byte: 30): "
                  "invalid utf-8: invalid UTF-8 in field 2 near byte index 1"}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(ImportFileOpen, MissingFileNamesTheSystemsReason) {
  testing::TempDir dir;
  auto rows = parse_import_csv(files::utf8_text(dir.path() / "gone.csv"));
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error(), "无法打开文件: " + testing::kNoSuchFile);
}

#ifndef _WIN32
// A named pipe that nobody writes to. Should a reader wait in opening it, a writer comes after
// a while and leaves at once, so that the reader sees an empty file instead of hanging the test.
class PipeWithoutWriter {
 public:
  explicit PipeWithoutWriter(const std::filesystem::path& path) : path_(path) {
    if (::mkfifo(path.c_str(), 0600) != 0) {
      std::abort();
    }
    rescue_ = std::thread([this] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!done_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // Succeeds only while a reader is there: a reader that waits in open.
      while (!done_) {
        const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
          ::close(writer);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~PipeWithoutWriter() {
    done_ = true;
    rescue_.join();
  }

 private:
  std::filesystem::path path_;
  std::atomic<bool> done_{false};
  std::thread rescue_;
};

// What the file picker may hand over besides a file: each is refused when it is opened, and
// none is waited on or read.
TEST(ImportFileOpen, AnythingButARegularFileIsRefusedWithoutWaiting) {
  testing::TempDir dir;
  const auto folder = dir.path() / "folder.csv";
  std::filesystem::create_directory(folder);
  const auto device = dir.path() / "device.csv";
  std::filesystem::create_symlink("/dev/null", device);
  const auto pipe = dir.path() / "pipe.csv";
  PipeWithoutWriter no_writer(pipe);

  for (const auto& [path, error] : std::vector<std::pair<std::filesystem::path, std::string>>{
           {folder, "无法打开文件: Is a directory (os error 21)"},
           {device, "无法打开文件: Invalid argument (os error 22)"},
           {pipe, "无法打开文件: Invalid argument (os error 22)"}}) {
    auto rows = parse_import_csv(path.string());
    ASSERT_FALSE(rows) << path;
    EXPECT_EQ(rows.error(), error) << path;
  }
}
#endif

struct HeaderCase {
  const char* name;
  std::string header;
  friend void PrintTo(const HeaderCase& tested, std::ostream* out) { *out << tested.name; }
};

class ImportHeaderAccepted : public ImportFile, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(ImportHeaderAccepted, ReadsTheRow) {
  auto rows = parse(GetParam().header + "a,b,c\n");
  ASSERT_TRUE(rows) << rows.error();
  EXPECT_EQ(*rows, (std::vector<CsvItem>{{"a", "b", "c"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportHeaderAccepted,
    ::testing::Values(HeaderCase{"with_bom", "\xEF\xBB\xBF触发词,描述,内容\n"},
                      HeaderCase{"two_boms", "\xEF\xBB\xBF\xEF\xBB\xBF触发词,描述,内容\n"},
                      HeaderCase{"crlf", "触发词,描述,内容\r\n"},
                      HeaderCase{"blanks_and_ideographic_spaces",
                                 " 触发词\t,\u3000描述\u3000,\u00A0内容 \n"},
                      HeaderCase{"mark_after_blanks", " \uFEFF\uFEFF触发词,描述,内容\n"},
                      HeaderCase{"fourth_column", "触发词,描述,内容,备注\n"},
                      HeaderCase{"quoted_names", "\"触发词\",\"描述\",\"内容\"\n"}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(ImportFile, MarkBeforeBlanksIsNotCleaned) {
  // Blanks are trimmed first and the marks stripped after, so a mark before a blank stays.
  auto rows = parse("触发词,\uFEFF 描述,内容\na,b,c\n");
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error(), "表格格式错误：第 2 列应为「描述」，实际为「 描述」");
}

TEST_F(ImportFile, KeepsRowsByTheRules) {
  testing::LogCapture log;
  auto rows = parse(std::string(kHeader) +
                    "  abc ,  desc\u3000, content  \n"  // trigger and tag trimmed, content kept
                    "two,fields\n"                      // too short: skipped
                    " \t,x,y\n"                         // blank trigger: skipped
                    "\n"                                // empty line: no record
                    "four,d,c,ignored\n"                // fields after the third ignored
                    "multi,,\"line 1\nline 2\r\nline 3\"\n"
                    "abc,again,same new trigger twice\n");
  ASSERT_TRUE(rows) << rows.error();
  EXPECT_EQ(*rows, (std::vector<CsvItem>{{"abc", "desc", " content  "},
                                         {"four", "d", "c"},
                                         {"multi", "", "line 1\nline 2\r\nline 3"},
                                         {"abc", "again", "same new trigger twice"}}));
  EXPECT_EQ(log.lines(), (std::vector<testing::LoggedLine>{{log::Level::Info, "app_lib::io",
                                                            "📥 解析完成: " + path() + " → 4 条"}}));
}

// Hostile files that are still template files read by the same rules: NUL bytes are text, line
// ends of every kind mix, a byte-order mark after the start is text (two exports pasted into
// one keep the second header as a row, its trigger beginning with U+FEFF, which is no blank),
// and the end of the file closes a quote left open.
TEST_F(ImportFile, HostileTemplateFilesReadByTheRules) {
  const std::string nul(1, '\0');
  const struct {
    const char* name;
    std::string bytes;
    std::vector<CsvItem> rows;
  } cases[] = {
      {"nul_bytes",
       std::string(kHeader) + "a" + nul + "b," + nul + ",\"c" + nul + "\"\n" + nul + "\n" + nul +
           ",\"d\"" + nul + ",e\n",
       {{"a" + nul + "b", nul, "c" + nul}, {nul, "d" + nul, "e"}}},
      {"mixed_line_ends",
       "触发词,描述,内容\ra,b,c\nd,e,\"f\rg\"\r\nh,i,j\r\r\n",
       {{"a", "b", "c"}, {"d", "e", "f\rg"}, {"h", "i", "j"}}},
      {"two_exports_pasted_together",
       "\xEF\xBB\xBF" + std::string(kHeader) + "a,b,c\n\xEF\xBB\xBF" + std::string(kHeader) +
           "d,e,f\n",
       {{"a", "b", "c"}, {"\uFEFF触发词", "描述", "内容"}, {"d", "e", "f"}}},
      {"ends_inside_quotes", std::string(kHeader) + "a,b,\"c\nd,e,f\n", {{"a", "b", "c\nd,e,f\n"}}},
  };
  for (const auto& tested : cases) {
    auto rows = parse(tested.bytes);
    ASSERT_TRUE(rows) << tested.name << ": " << rows.error();
    EXPECT_EQ(*rows, tested.rows) << tested.name;
  }
}

TEST(ImportRoundTrip, ExportedFileReadsBackTheSameRows) {
  const SnippetList stored = {
      {"1-0001", "sig", "Best,\n\"Quill\"\r\nthe end", "签名, with comma", "1", "2"},
      {"1-0002", "#hash", "C:\\path\\to", "", "1", "1"},
      {"1-0003", "你好", "<p style=\"color: red\">你好，世界</p>", "问候", "1", "1"},
      {"1-0004", "blank", "  spaced content  ", "  spaced tag  ", "1", "1"},
      {"1-0005", "quote", "\"", "\"\"", "1", "1"},
  };
  testing::TempDir dir;
  const std::string path = files::utf8_text(dir.path() / "export.csv");
  ASSERT_TRUE(write_snippets_csv(path, stored));
  auto rows = parse_import_csv(path);
  ASSERT_TRUE(rows) << rows.error();
  std::vector<CsvItem> expected;
  for (const Snippet& snippet : stored) {
    expected.push_back({snippet.trigger, snippet.tag, snippet.content});
  }
  expected[3].tag = "spaced tag";  // descriptions come back trimmed
  EXPECT_EQ(*rows, expected);
}

}  // namespace
}  // namespace quillet
