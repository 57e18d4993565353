#include "log/log_line.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "fakes/fake_clock.hpp"

namespace quillet::log {
namespace {

using std::chrono::system_clock;

std::string line_at(std::int64_t unix_nanos, Level level, std::string_view target,
                    std::string_view message) {
  std::string out;
  append_log_line(FakeClock::at_unix_nanos(unix_nanos), level, target, message, out);
  return out;
}

TEST(LogLine, HasDateTimeTargetLevelAndMessage) {
  // 2026-06-24 01:51:29.987 UTC: the fraction is dropped, not rounded.
  EXPECT_EQ(line_at(1'782'265'889'987'000'000, Level::Info, "app_lib", "🚀 Quillet 启动中..."),
            "[2026-06-24][01:51:29][app_lib][INFO] 🚀 Quillet 启动中...\n");
}

struct LevelCase {
  Level level;
  const char* word;
};

class LogLineLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LogLineLevel, ShowsItsWord) {
  EXPECT_EQ(line_at(0, GetParam().level, "app_lib::keyboard", "m"),
            fmt::format("[1970-01-01][00:00:00][app_lib::keyboard][{}] m\n", GetParam().word));
}

INSTANTIATE_TEST_SUITE_P(Levels, LogLineLevel,
                         ::testing::Values(LevelCase{Level::Error, "ERROR"},
                                           LevelCase{Level::Warn, "WARN"},
                                           LevelCase{Level::Info, "INFO"},
                                           LevelCase{Level::Debug, "DEBUG"},
                                           LevelCase{Level::Trace, "TRACE"}),
                         [](const auto& param_info) { return std::string(param_info.param.word); });

#ifdef _WIN32
// The C runtime's own spelling of the environment calls; it knows zones only as "NAME-offset".
int setenv(const char* name, const char* value, int /*overwrite*/) {
  return _putenv_s(name, value);
}
int unsetenv(const char* name) {
  return _putenv_s(name, "");
}
const char* const kEightHoursAhead = "CST-8";
#else
const char* const kEightHoursAhead = "Asia/Shanghai";
#endif

TEST(LogLine, IsInUtcWhateverTheTimeZone) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", kEightHoursAhead, 1);
  tzset();
  // 09:30 in a zone eight hours ahead of UTC is 01:30 UTC.
  const std::string line = line_at(1'782'264'600'000'000'000, Level::Info, "app_lib", "x");
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  EXPECT_EQ(line, "[2026-06-24][01:30:00][app_lib][INFO] x\n");
}

TEST(LogLine, PadsEveryNumberAndHandlesTimesBefore1970) {
  EXPECT_EQ(line_at(-1'000'000'000, Level::Warn, "t", "x"), "[1969-12-31][23:59:59][t][WARN] x\n");
  // Half a second before 1970 still belongs to the last second of 1969.
  EXPECT_EQ(line_at(-500'000'000, Level::Warn, "t", "x"), "[1969-12-31][23:59:59][t][WARN] x\n");
  EXPECT_EQ(line_at(978'310'861'000'000'000, Level::Info, "t", "x"),
            "[2001-01-01][01:01:01][t][INFO] x\n");
}

TEST(LogLine, KeepsLineBreaksOfTheMessageWithoutPrefix) {
  EXPECT_EQ(line_at(0, Level::Info, "t", "one\ntwo"), "[1970-01-01][00:00:00][t][INFO] one\ntwo\n");
}

TEST(LogLine, AppendsToWhatIsThere) {
  std::string out = "before|";
  append_log_line(system_clock::time_point{}, Level::Info, "t", "", out);
  EXPECT_EQ(out, "before|[1970-01-01][00:00:00][t][INFO] \n");
}

}  // namespace
}  // namespace quillet::log
