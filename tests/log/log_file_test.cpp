#include "log/log_file.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <fstream>
#include <sstream>

#include "files.hpp"
#include "os_errors.hpp"
#include "temp_dir.hpp"

namespace quillet::log {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// A line of exactly n bytes, its line feed included.
std::string line_of(std::size_t n, char fill = 'x') {
  return std::string(n - 1, fill) + "\n";
}

class LogFileTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  fs::path path = dir.path() / "Quillet.log";
};

TEST_F(LogFileTest, CreatesAMissingFileAndAppends) {
  auto file = LogFile::open(path);
  ASSERT_TRUE(file) << file.error();
  ASSERT_TRUE(file->append("a\n"));
  ASSERT_TRUE(file->append("b\n"));
  EXPECT_EQ(read_file(path), "a\nb\n");
  EXPECT_EQ(file->size_counter(), 4u);
}

struct StartCase {
  std::size_t existing_bytes;
  bool kept;
};

class LogFileStartRule : public LogFileTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(LogFileStartRule, RenewsAFileAtTheLimitOnly) {
  const std::string existing = line_of(GetParam().existing_bytes, 'o');
  write_file(path, existing);
  auto file = LogFile::open(path);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(read_file(path), GetParam().kept ? existing : "");
  EXPECT_EQ(file->size_counter(), GetParam().kept ? existing.size() : 0u);
  // A line that still fits is appended to a kept file.
  ASSERT_TRUE(file->append("\n"));
  EXPECT_EQ(read_file(path), GetParam().kept ? existing + "\n" : "\n");
}

INSTANTIATE_TEST_SUITE_P(Sizes, LogFileStartRule,
                         ::testing::Values(StartCase{39999, true}, StartCase{40000, false},
                                           StartCase{50000, false}),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.existing_bytes) + "Bytes";
                         });

TEST_F(LogFileTest, FillsTheFileToExactlyTheLimitThenRenews) {
  write_file(path, line_of(39990, 'o'));
  auto file = LogFile::open(path);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->append(line_of(10, 'a')));
  EXPECT_EQ(fs::file_size(path), 40000u);
  ASSERT_TRUE(file->append("b\n"));
  EXPECT_EQ(read_file(path), "b\n");
  EXPECT_EQ(file->size_counter(), 2u);
}

TEST_F(LogFileTest, RenewsBeforeALineThatWouldPassTheLimit) {
  write_file(path, line_of(39995, 'o'));
  auto file = LogFile::open(path);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->append(line_of(6, 'a')));
  EXPECT_EQ(read_file(path), line_of(6, 'a'));
}

TEST_F(LogFileTest, WritesALineLongerThanTheLimitWholeIntoAnEmptyFile) {
  auto file = LogFile::open(path);
  ASSERT_TRUE(file);
  const std::string huge = line_of(45000);
  ASSERT_TRUE(file->append(huge));
  EXPECT_EQ(read_file(path), huge);
  ASSERT_TRUE(file->append("next\n"));
  EXPECT_EQ(read_file(path), "next\n");
}

TEST_F(LogFileTest, CountsBytesWithoutReadingTheFileBack) {
  auto file = LogFile::open(path);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->append(line_of(39000)));
  // Another program empties the file; the counter still says 39000, so the next line renews.
  write_file(path, "");
  ASSERT_TRUE(file->append(line_of(2000, 'b')));
  EXPECT_EQ(file->size_counter(), 2000u);
}

// Keeps the log from being renewed while it lives.
class RenewalObstacle {
 public:
#ifdef _WIN32
  // Another program holds the log open and lets nobody delete it, as a log viewer may.
  explicit RenewalObstacle(const fs::path& log)
      : held_(CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    EXPECT_NE(held_, INVALID_HANDLE_VALUE);
  }
  ~RenewalObstacle() {
    CloseHandle(held_);
  }

 private:
  HANDLE held_;
#else
  // The log's folder turns into a file: the log can be neither deleted nor made again. (Windows
  // does not let a folder go while a file in it is open.)
  explicit RenewalObstacle(const fs::path& log) : folder_(log.parent_path()) {
    fs::remove_all(folder_);
    write_file(folder_, "in the way");
  }
  ~RenewalObstacle() {
    fs::remove(folder_);
    fs::create_directory(folder_);
  }

 private:
  fs::path folder_;
#endif
};

TEST_F(LogFileTest, KeepsAFailedLineAndWritesItWithTheNext) {
  fs::create_directory(dir.path() / "logs");
  const fs::path inside = dir.path() / "logs" / "Quillet.log";
  write_file(inside, line_of(39999, 'o'));
  auto file = LogFile::open(inside);
  ASSERT_TRUE(file);

  {
    const RenewalObstacle obstacle(inside);
    EXPECT_FALSE(file->append("first\n"));
    EXPECT_FALSE(file->append("second\n"));
    EXPECT_EQ(file->pending_bytes(), 13u);
  }
  ASSERT_TRUE(file->append("third\n"));
  EXPECT_EQ(read_file(inside), "first\nsecond\nthird\n");
  EXPECT_EQ(file->pending_bytes(), 0u);
}

TEST_F(LogFileTest, FailsToOpenWhereAFolderStands) {
  fs::create_directory(path);
  auto file = LogFile::open(path);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), testing::kFolderInTheWay);
}

}  // namespace
}  // namespace quillet::log
