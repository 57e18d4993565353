/*
 * Tests repair_data. It keeps the first snippet with each id and gives each later one a new id
 * made from the clock, then saves the list. It answers and logs one summary of the total, the
 * number renewed and the number of groups. Ids are compared exactly, places and other fields never
 * change, and repeated triggers play no part. A failed save answers its error and logs nothing.
 */
#include "commands/repair_command.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "command_fixture.hpp"
#include "log/logging.hpp"
#include "log_capture.hpp"
#include "os_errors.hpp"

namespace quillet::testing {
namespace {

// The summary text built from the total, the renewed count and the number of duplicate groups.
std::string summary(int total, int fixed, int groups) {
  return "数据修复完成：" + std::to_string(total) + " 条 → 无重复。修复了 " +
         std::to_string(fixed) + " 条重复 ID（原重复 " + std::to_string(groups) + " 组）";
}

struct RepairCase {
  std::string_view name;
  std::vector<std::string> ids;
  // true marks a snippet that must come back with a new id.
  std::vector<bool> renewed;  // per snippet, in file order
  int fixed;
  int groups;
};

void PrintTo(const RepairCase& c, std::ostream* out) {
  *out << c.name;
}

class Repair : public CommandFixture, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(Repair, RenewsEveryLaterCarrierOfAnId) {
  const auto& param = GetParam();
  SnippetList before;
  for (std::size_t i = 0; i < param.ids.size(); ++i) {
    // Triggers alternate between two values, so triggers repeat in every case with several
    // snippets, yet only ids decide what is renewed.
    before.push_back(snippet(param.ids[i], "trigger" + std::to_string(i % 2)));
  }
  store(before);
  LogCapture log;

  const auto answer = call("repair_data");

  const std::string text = summary(static_cast<int>(before.size()), param.fixed, param.groups);
  EXPECT_EQ(answer, (CommandAnswer{true, "\"" + text + "\""}));
  // Exactly one info line, under the commands target, carrying the same text as the answer.
  EXPECT_EQ(log.lines(), (std::vector<LoggedLine>{
                             {log::Level::Info, std::string(log::kTargetCommands), "🔧 " + text}}));
  const auto after = stored();
  ASSERT_EQ(after.size(), before.size());
  const std::regex id_form(std::string(kNowMillis) + R"(-\d{4})");
  for (std::size_t i = 0; i < after.size(); ++i) {
    Snippet expected = before[i];
    if (param.renewed[i]) {
      EXPECT_TRUE(std::regex_match(after[i].id, id_form)) << after[i].id;
      expected.id = after[i].id;
    }
    // Nothing but a renewed id changes, and nothing moves.
    EXPECT_EQ(after[i], expected) << "snippet " << i;
  }
}

// Worked case AABBB: A's second copy and B's second and third copies are renewed, giving 3 fixed
// in 2 groups. Ids that differ in case or by a leading space are distinct, and an empty list is
// still saved and summarised as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Repair,
    ::testing::Values(
        RepairCase{"ABACA", {"A", "B", "A", "C", "A"}, {false, false, true, false, true}, 2, 1},
        RepairCase{"AABBB", {"A", "A", "B", "B", "B"}, {false, true, false, true, true}, 3, 2},
        RepairCase{"AllDifferent", {"A", "B", "C", "D"}, {false, false, false, false}, 0, 0},
        RepairCase{"CaseDiffers", {"A", "a", " A"}, {false, false, false}, 0, 0},
        RepairCase{"Empty", {}, {}, 0, 0}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

class RepairFile : public CommandFixture {};

// A missing store is saved as an empty array, and the summary reports 0.
TEST_F(RepairFile, MissingFileIsRepairedIntoAnEmptyList) {
  ASSERT_FALSE(file_bytes());
  EXPECT_EQ(call("repair_data"), (CommandAnswer{true, "\"" + summary(0, 0, 0) + "\""}));
  EXPECT_EQ(file_bytes(), "[]");
}

TEST_F(RepairFile, FailedSaveAnswersItsErrorAndLogsNothing) {
  // A folder at the store's path loads as empty, but the save fails with kFolderInTheWay, which is
  // answered as is.
  std::filesystem::create_directories(file());
  LogCapture log;
  EXPECT_EQ(call("repair_data"), (CommandAnswer{false, "\"" + kFolderInTheWay + "\""}));
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace quillet::testing
