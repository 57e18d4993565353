#include "log/logging.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "app/app_config.hpp"
#include "files.hpp"
#include "files/file_access.hpp"
#include "test_app.hpp"

namespace quillet::log {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

class LoggingTest : public ::testing::Test {
 protected:
  void TearDown() override {
    stop_logging_for_tests();
    set_observer(nullptr);
  }
  testing::TestApp t;
  fs::path expected_path = t.root.path() / "local" / "com.quillet.app" / "logs" / "Quillet.log";
};

TEST_F(LoggingTest, CreatesTheFolderAndWritesLinesTimedByTheHandlesClock) {
  ASSERT_TRUE(start_logging(t.app));
  EXPECT_EQ(*log_file_path(t.app), expected_path);
  info(kTargetApp, "🚀 {} 启动中...", kProductName);
  warn(kTargetKeyboard, "⚠️  {}", 2);
  EXPECT_EQ(read_file(expected_path),
            "[2026-06-24][01:51:29][app_lib][INFO] 🚀 Quillet 启动中...\n"
            "[2026-06-24][01:51:29][app_lib::keyboard][WARN] ⚠️  2\n");
}

TEST_F(LoggingTest, AppendsAcrossStarts) {
  ASSERT_TRUE(start_logging(t.app));
  info(kTargetApp, "first run");
  stop_logging_for_tests();
  ASSERT_TRUE(start_logging(t.app));
  info(kTargetApp, "second run");
  EXPECT_EQ(read_file(expected_path),
            "[2026-06-24][01:51:29][app_lib][INFO] first run\n"
            "[2026-06-24][01:51:29][app_lib][INFO] second run\n");
}

// A launch that only hands over to the running copy must leave the file that copy writes to.
TEST_F(LoggingTest, LeavesAFullFileUntilTheStartRuleIsApplied) {
  fs::create_directories(expected_path.parent_path());
  const std::string full(50000, 'o');
  write_file(expected_path, full);
  ASSERT_TRUE(start_logging(t.app));
  EXPECT_EQ(read_file(expected_path), full);

  ASSERT_TRUE(apply_log_start_rule());
  EXPECT_EQ(read_file(expected_path), "");
  info(kTargetApp, "after");
  EXPECT_EQ(read_file(expected_path), "[2026-06-24][01:51:29][app_lib][INFO] after\n");
}

TEST_F(LoggingTest, TheStartRuleWithoutAFileDoesNothing) {
  EXPECT_TRUE(apply_log_start_rule());
}

TEST_F(LoggingTest, FailsWhenTheFolderCannotBeMade) {
  fs::create_directories(t.root.path() / "local" / "com.quillet.app");
  std::ofstream(t.root.path() / "local" / "com.quillet.app" / "logs") << "a file";
  auto started = start_logging(t.app);
  ASSERT_FALSE(started);
  // The start's failure message names the folder, then the system's text.
  const std::string folder = files::utf8_text(t.root.path() / "local" / "com.quillet.app" / "logs");
  EXPECT_TRUE(started.error().starts_with(folder + ": ")) << started.error();
  EXPECT_NE(started.error().find("(os error "), std::string::npos) << started.error();
}

TEST_F(LoggingTest, FailsWithoutALocalDataFolder) {
  t.folders->set_local(std::nullopt);
  EXPECT_FALSE(start_logging(t.app));
}

TEST_F(LoggingTest, ObserverSeesEveryRecord) {
  std::vector<std::string> seen;
  set_observer([&](const Record& r) { seen.push_back(fmt::format("{}|{}", r.target, r.message)); });
  error(kTargetCommands, "a{}", 1);
  trace(kTargetIo, "b");
  EXPECT_EQ(seen, (std::vector<std::string>{"app_lib::commands|a1", "app_lib::io|b"}));
}

TEST_F(LoggingTest, LinesOfManyThreadsNeverMix) {
  ASSERT_TRUE(start_logging(t.app));
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([i] {
      for (int j = 0; j < kLines; ++j) {
        info(kTargetKeyboard, "thread {} line {} {}", i, j, std::string(40, 'x'));
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  // 8 x 200 lines of 99 bytes pass 40000 bytes: the file was renewed on the way, so check that
  // every line in it is whole and none is repeated.
  std::istringstream content(read_file(expected_path));
  std::set<std::string> lines;
  std::string line;
  int count = 0;
  const std::string prefix = "[2026-06-24][01:51:29][app_lib::keyboard][INFO] thread ";
  while (std::getline(content, line)) {
    ++count;
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    ASSERT_EQ(line.substr(line.size() - 41), " " + std::string(40, 'x')) << line;
    lines.insert(line);
  }
  EXPECT_GT(count, 0);
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(count));
  EXPECT_LE(fs::file_size(expected_path), 40000u);
}

}  // namespace
}  // namespace quillet::log
