/*
 * Tests writing a snippet list to a CSV file. The file holds a UTF-8 byte-order mark and the
 * three-column header, then one LF-ended record per snippet, in the order trigger, description,
 * content. Fields with a comma, a quote, CR or LF are wrapped in quotes, with inner quotes
 * doubled, while blanks, tabs, # and backslashes stay bare. A successful write logs one Info line
 * with the path and the count. The failures shown here, an uncreatable path and a device that
 * refuses writes, return a message and log nothing.
 */
#include "io/csv_writer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "files.hpp"
#include "files/file_access.hpp"
#include "log_capture.hpp"
#include "os_errors.hpp"
#include "temp_dir.hpp"

namespace quillet {
namespace {

using testing::read_file;

constexpr std::string_view kHead = "\xEF\xBB\xBF触发词,描述,内容\n";

Snippet snippet(std::string trigger, std::string tag, std::string content) {
  // The arguments come in the file's column order, trigger, description, content, while the
  // Snippet is built with content before tag; its other fields are fixed values.
  return Snippet{"1-0001", std::move(trigger), std::move(content), std::move(tag), "1", "1"};
}

struct QuotingCase {
  const char* name;
  Snippet snippet;
  std::string record;
  friend void PrintTo(const QuotingCase& tested, std::ostream* out) { *out << tested.name; }
};

class CsvQuoting : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(CsvQuoting, WritesTheRecord) {
  testing::TempDir dir;
  const auto path = dir.path() / "out.csv";
  // The whole file must be the header followed by this one record.
  ASSERT_TRUE(write_snippets_csv(files::utf8_text(path), {GetParam().snippet}));
  EXPECT_EQ(read_file(path), std::string(kHead) + GetParam().record);
}

// Worked: x,"y" is written as "x,""y""", wrapped with each inner quote doubled, and a lone quote
// becomes four quote characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvQuoting,
    ::testing::Values(
        QuotingCase{"plain_in_column_order", snippet("t", "d", "c"), "t,d,c\n"},
        QuotingCase{"comma_and_quotes", snippet("t", "", "x,\"y\""), "t,,\"x,\"\"y\"\"\"\n"},
        QuotingCase{"lone_quote", snippet("\"", "d", "c"), "\"\"\"\",d,c\n"},
        QuotingCase{"crlf_kept_inside_quotes", snippet("t", "d", "a\r\nb"), "t,d,\"a\r\nb\"\n"},
        QuotingCase{"carriage_return_alone", snippet("t", "d", "a\rb"), "t,d,\"a\rb\"\n"},
        QuotingCase{"line_feed", snippet("t", "a\nb", "c"), "t,\"a\nb\",c\n"},
        QuotingCase{"blanks_and_tabs_bare", snippet("t", "  d\t ", " c "), "t,  d\t , c \n"},
        QuotingCase{"hash_and_backslash_bare", snippet("#t\\x", "d", "C:\\dir"),
                    "#t\\x,d,C:\\dir\n"},
        QuotingCase{"chinese_bare", snippet("你好", "问候", "<p>你好</p>"),
                    "你好,问候,<p>你好</p>\n"},
        QuotingCase{"all_empty", snippet("", "", ""), ",,\n"}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(CsvWriter, EmptyListIsTheHeaderAlone) {
  testing::TempDir dir;
  testing::LogCapture log;
  const std::string path = files::utf8_text(dir.path() / "empty.csv");
  ASSERT_TRUE(write_snippets_csv(path, {}));
  const std::string bytes = read_file(dir.path() / "empty.csv");
  EXPECT_EQ(bytes, kHead);
  EXPECT_EQ(bytes.size(), 27u);
  // The single log line names the full path and the count 0.
  EXPECT_EQ(log.lines(), (std::vector<testing::LoggedLine>{{log::Level::Info, "app_lib::io",
                                                            "📤 导出完成: " + path + " → 0 条"}}));
}

TEST(CsvWriter, ManyRecordsCrossTheBuffersIntact) {
  // Fields of many sizes, one larger than both buffers, land in the file byte for byte.
  SnippetList list;
  std::string expected(kHead);
  for (int i = 0; i < 3000; ++i) {
    // Content lengths cycle from 0 to 96, and record 1500 holds 20000 bytes. Every fifth content
    // also gets ,"q" added and must be quoted: i=5 gives xxxxx,"q", written as "xxxxx,""q""".
    const std::string run(i == 1500 ? 20000 : static_cast<std::size_t>(i % 97), 'x');
    const bool quoted = i % 5 == 0;
    list.push_back(snippet("t" + std::to_string(i), "d", quoted ? run + ",\"q\"" : run));
    expected +=
        "t" + std::to_string(i) + ",d," + (quoted ? "\"" + run + ",\"\"q\"\"\"" : run) + "\n";
  }
  testing::TempDir dir;
  testing::LogCapture log;
  const std::string path = files::utf8_text(dir.path() / "many.csv");
  ASSERT_TRUE(write_snippets_csv(path, list));
  EXPECT_EQ(read_file(dir.path() / "many.csv"), expected);
  EXPECT_EQ(log.messages(), std::vector<std::string>{"📤 导出完成: " + path + " → 3000 条"});
}

TEST(CsvWriter, EmptiesAnExistingFile) {
  testing::TempDir dir;
  const auto path = dir.path() / "old.csv";
  // The 5000 old bytes must all be gone, not partly overwritten.
  testing::write_file(path, std::string(5000, 'z'));
  ASSERT_TRUE(write_snippets_csv(files::utf8_text(path), {snippet("a", "b", "c")}));
  EXPECT_EQ(read_file(path), std::string(kHead) + "a,b,c\n");
}

struct OpenFailureCase {
  const char* name;
  const char* relative_path;
  std::string error;
  friend void PrintTo(const OpenFailureCase& tested, std::ostream* out) { *out << tested.name; }
};

class CsvWriterOpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(CsvWriterOpenFailure, NamesTheSystemsReason) {
  testing::TempDir dir;
  // a_folder exists, so the second case asks for a file where a directory already stands.
  std::filesystem::create_directory(dir.path() / "a_folder");
  testing::LogCapture log;
  const auto path = dir.path() / GetParam().relative_path;
  auto written = write_snippets_csv(files::utf8_text(path), {snippet("a", "b", "c")});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), GetParam().error);
  // On failure nothing is logged and no file is left at the path.
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(std::filesystem::is_regular_file(path));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvWriterOpenFailure,
    ::testing::Values(OpenFailureCase{"missing_folder", "missing/out.csv",
                                      "无法创建文件: " + testing::kNoSuchFolder},
                      OpenFailureCase{"a_folder_of_that_name", "a_folder",
                                      "无法创建文件: " + testing::kFolderInTheWay}),
    [](const auto& tested) { return std::string(tested.param.name); });

#ifndef _WIN32
// /dev/full takes the open and refuses every write, so the step that first pushes bytes fails.
// Windows has no such device.
struct FullDiskCase {
  const char* name;
  std::size_t snippets;
  std::string error;
  friend void PrintTo(const FullDiskCase& tested, std::ostream* out) { *out << tested.name; }
};

class CsvWriterFullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(CsvWriterFullDisk, FailsWhereTheBuffersArePushed) {
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full on this machine";
  }
  // Each record is about 71 bytes. With 3 snippets the failure surfaces at the buffer flush; with
  // 1000, some 71 KB, it surfaces earlier, in a write.
  SnippetList list(GetParam().snippets, snippet("trigger", "description", std::string(50, 'c')));
  testing::LogCapture log;
  auto written = write_snippets_csv("/dev/full", list);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), GetParam().error);
  EXPECT_TRUE(log.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvWriterFullDisk,
    ::testing::Values(FullDiskCase{"fits_the_buffers", 3,
                                   "刷新缓冲区失败: No space left on device (os error 28)"},
                      FullDiskCase{"larger_than_the_buffers", 1000,
                                   "写入数据失败: No space left on device (os error 28)"}),
    [](const auto& tested) { return std::string(tested.param.name); });
#endif

}  // namespace
}  // namespace quillet
