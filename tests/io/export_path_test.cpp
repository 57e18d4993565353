/*
 * Tests the export file name and the choice of a free path for it. The name carries the clock's
 * moment at UTC+8, to the second. unique_export_path keeps the given name if it is free; otherwise
 * it adds the lowest free number from (1), and once (1) to (999) are all taken it adds the clock's
 * Unix seconds. A fake clock and a temporary folder keep each case fixed.
 */
#include "io/export_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "fakes/fake_clock.hpp"
#include "files.hpp"
#include "files/file_access.hpp"
#include "links.hpp"
#include "temp_dir.hpp"

namespace quillet {
namespace {

// Nanoseconds per second, the unit FakeClock::at_unix_nanos takes.
constexpr std::int64_t kSecond = 1'000'000'000;

struct NameCase {
  const char* name;
  std::int64_t unix_nanos;
  std::string file_name;
  friend void PrintTo(const NameCase& tested, std::ostream* out) { *out << tested.name; }
};

class ExportFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExportFileName, DatesTheMomentAtUtcPlusEight) {
  const FakeClock clock(FakeClock::at_unix_nanos(GetParam().unix_nanos));
  EXPECT_EQ(export_file_name(clock), GetParam().file_name);
}

// Worked: same_day is 01:02:03 UTC plus 0.999999999 s, so the name shows 09:02:03 with the
// fraction dropped. next_day is 20:00 UTC, which is 04:00 the following day at UTC+8. Any moment
// before 1970 gives the epoch's own name at 08:00.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFileName,
    ::testing::Values(
        NameCase{"same_day", 1'709'600'523 * kSecond + 999'999'999,
                 "Quillet词_20240305_090203.csv"},
        NameCase{"next_day", 1'709'668'800 * kSecond, "Quillet词_20240306_040000.csv"},
        NameCase{"next_year", 1'704'038'400 * kSecond, "Quillet词_20240101_000000.csv"},
        NameCase{"before_1970", -1, "Quillet词_19700101_080000.csv"},
        NameCase{"long_before_1970", -86'400 * 400 * kSecond, "Quillet词_19700101_080000.csv"},
        NameCase{"leap_day", 1'709'164'800 * kSecond, "Quillet词_20240229_080000.csv"}),
    [](const auto& tested) { return std::string(tested.param.name); });

class UniqueExportPath : public ::testing::Test {
 protected:
  std::filesystem::path pick() {
    return unique_export_path(dir_.path(), "Quillet词_20240305_090203.csv", clock_);
  }
  void take(const std::string& name) { testing::write_file(in_folder(name), "x"); }
  // The file of that UTF-8 name in the folder.
  std::filesystem::path in_folder(const std::string& name) const {
    return dir_.path() / files::utf8_path(name);
  }

 private:
  testing::TempDir dir_;
  // Fixed at 1709600523 Unix seconds, the number the fallback name must end with.
  FakeClock clock_{FakeClock::at_unix_nanos(1'709'600'523 * kSecond)};
};

TEST_F(UniqueExportPath, FreeNameIsUsedAsItIs) {
  EXPECT_EQ(pick(), in_folder("Quillet词_20240305_090203.csv"));
}

TEST_F(UniqueExportPath, TakenNameGetsTheFirstFreeNumber) {
  take("Quillet词_20240305_090203.csv");
  EXPECT_EQ(pick(), in_folder("Quillet词_20240305_090203(1).csv"));
  take("Quillet词_20240305_090203(1).csv");
  take("Quillet词_20240305_090203(3).csv");
  // With (1) and (3) taken, (2) is the lowest free number, so the search stops at the first gap.
  EXPECT_EQ(pick(), in_folder("Quillet词_20240305_090203(2).csv"));
}

TEST_F(UniqueExportPath, FolderOfThatNameCountsAsTaken) {
  std::filesystem::create_directory(in_folder("Quillet词_20240305_090203.csv"));
  EXPECT_EQ(pick(), in_folder("Quillet词_20240305_090203(1).csv"));
}

TEST_F(UniqueExportPath, DanglingLinkCountsAsFree) {
  // The link points nowhere, so its name counts as free and is reused.
  ASSERT_TRUE(
      testing::make_symlink(in_folder("nowhere"), in_folder("Quillet词_20240305_090203.csv")));
  EXPECT_EQ(pick(), in_folder("Quillet词_20240305_090203.csv"));
}

TEST_F(UniqueExportPath, AllNumbersTakenFallsBackToUnixSeconds) {
  take("Quillet词_20240305_090203.csv");
  for (int n = 1; n <= 999; ++n) {
    take("Quillet词_20240305_090203(" + std::to_string(n) + ").csv");
  }
  // The plain name and all of (1) to (999) are taken, so the suffix is an underscore and the
  // clock's Unix seconds.
  EXPECT_EQ(pick(), in_folder("Quillet词_20240305_090203_1709600523.csv"));
}

}  // namespace
}  // namespace quillet
