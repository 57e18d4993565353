// The backup before an import on a disk that fills up: Linux only, where a file-size limit makes
// the disk full for this process alone.
#include "io/import_backup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/snippet_store.hpp"
#include "file_size_limit.hpp"
#include "files.hpp"
#include "files/file_access.hpp"
#include "io/csv_writer.hpp"
#include "log_capture.hpp"
#include "temp_dir.hpp"
#include "test_app.hpp"

namespace quillet {
namespace {

// Over 16,000 bytes of CSV: twice what the full disk below lets through.
SnippetList store_of_16_kilobytes() {
  SnippetList list;
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(i);
    list.push_back({"1-" + n, "trigger" + n, std::string(150, 'c'), "tag " + n, "1", "1"});
  }
  return list;
}

// A backup cut short would be taken for one by the user: there is none at all instead.
TEST(ImportBackup, OnAFullDiskThereIsNoBackupFileAtAll) {
  testing::TestApp test;
  const SnippetList list = store_of_16_kilobytes();
  const auto folder = data_dir(test.app);
  Result<std::string> backup;
  {
    testing::LogCapture log;
    testing::FileSizeLimit full_disk(8192);
    backup = backup_before_import(test.app, list);
    EXPECT_TRUE(log.lines().empty());
  }
  ASSERT_FALSE(backup);
  EXPECT_EQ(backup.error(), "无法创建文件: File too large (os error 27)");
  EXPECT_TRUE(std::filesystem::is_empty(folder)) << "neither the backup nor a temporary file";

  // With room again, the backup is whole.
  backup = backup_before_import(test.app, list);
  ASSERT_TRUE(backup) << backup.error();
  testing::TempDir scratch;
  const auto expected = scratch.path() / "expected.csv";
  ASSERT_TRUE(write_snippets_csv(files::utf8_text(expected), list));
  EXPECT_EQ(testing::read_file(files::utf8_path(*backup)), testing::read_file(expected));
  EXPECT_GT(std::filesystem::file_size(expected), 2 * 8192U) << "twice what the full disk took";
}

}  // namespace
}  // namespace quillet
