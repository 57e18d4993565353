/*
 * Tests the XDG autostart entry, as XdgAutostart enables, disables and reads it in a fixture
 * folder. They also cover two pure helpers: desktop_entry_enabled, which decides whether an
 * entry's text counts as on, and desktop_exec_value, which builds the quoted Exec line. Failures
 * come back as the system's message with its "(os error N)" code.
 */
#include "backends/linux/xdg_autostart.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "temp_dir.hpp"

namespace quillet {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Autostart : public ::testing::Test {
 protected:
  testing::TempDir temp;
  std::filesystem::path folder = temp.path() / "config" / "autostart";
  // The executable path holds a blank, so that quoting in Exec is tested while TryExec stays
  // unquoted.
  XdgAutostart autostart{folder, "Quillet", "/opt/Quillet Apps/quillet", {"--autostart"}};
};

TEST_F(Autostart, SwitchingOnWritesTheEntryAndAskingThenAnswersYes) {
  ASSERT_EQ(autostart.is_enabled(), false);
  ASSERT_TRUE(autostart.enable());
  EXPECT_EQ(autostart.entry_path(), folder / "Quillet.desktop");
  EXPECT_EQ(read_file(autostart.entry_path()),
            "[Desktop Entry]\nType=Application\nName=Quillet\n"
            "TryExec=/opt/Quillet Apps/quillet\n"
            "Exec=\"/opt/Quillet Apps/quillet\" --autostart\nTerminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(autostart.is_enabled(), true);
}

TEST_F(Autostart, SwitchingOffRemovesTheEntryAndAskingThenAnswersNo) {
  ASSERT_TRUE(autostart.enable());
  ASSERT_TRUE(autostart.disable());
  EXPECT_FALSE(std::filesystem::exists(autostart.entry_path()));
  EXPECT_EQ(autostart.is_enabled(), false);
}

TEST_F(Autostart, SwitchingOffWithoutAnEntryIsAnError) {
  const Status off = autostart.disable();
  ASSERT_FALSE(off);
  // The error holds only the system message and its code, with no path in it.
  EXPECT_EQ(off.error(), "No such file or directory (os error 2)");
}

TEST_F(Autostart, SwitchingOnReplacesAnEntrySwitchedOffInTheDesktopSettings) {
  std::filesystem::create_directories(folder);
  // An entry switched off with Hidden=true reads as off. Enabling must overwrite it, not leave it
  // as it was.
  std::ofstream(folder / "Quillet.desktop") << "[Desktop Entry]\nHidden=true\n";
  ASSERT_EQ(autostart.is_enabled(), false);
  ASSERT_TRUE(autostart.enable());
  EXPECT_EQ(autostart.is_enabled(), true);
}

TEST_F(Autostart, SwitchingOnWhereNoFolderCanBeMadeIsAnError) {
  std::filesystem::create_directories(folder.parent_path());
  // A plain file where the autostart folder belongs makes creating the folder fail.
  std::ofstream(folder) << "a file where the folder belongs";
  const Status on = autostart.enable();
  ASSERT_FALSE(on);
  EXPECT_NE(on.error().find("(os error "), std::string::npos) << on.error();
}

TEST_F(Autostart, AnEntryThatCannotBeReadIsAnError) {
  // A folder in the place of the entry file makes reading fail with errno 21.
  std::filesystem::create_directories(folder / "Quillet.desktop");  // a folder, not a file
  const Result<bool> answer = autostart.is_enabled();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Is a directory (os error 21)");
}

struct EntryCase {
  const char* name;
  const char* text;
  bool enabled;
};

class AutostartEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(AutostartEntry, IsOnUnlessTheDesktopSwitchedItOff) {
  EXPECT_EQ(desktop_entry_enabled(GetParam().text), GetParam().enabled);
}

// Spaces around '=', CRLF line ends, keys in other groups and commented lines are all handled.
// Text with no keys, even empty text, counts as on.
INSTANTIATE_TEST_SUITE_P(
    Texts, AutostartEntry,
    ::testing::Values(
        EntryCase{"plain", "[Desktop Entry]\nExec=x\n", true},
        EntryCase{"hidden", "[Desktop Entry]\nHidden=true\n", false},
        EntryCase{"hidden_false", "[Desktop Entry]\nHidden=false\n", true},
        EntryCase{"gnome_off", "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        EntryCase{"gnome_on", "[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
        EntryCase{"blanks_around_equals", "[Desktop Entry]\nHidden = true\r\n", false},
        EntryCase{"other_group_does_not_count", "[Desktop Entry]\n[Other]\nHidden=true\n", true},
        EntryCase{"comment", "[Desktop Entry]\n#Hidden=true\n", true},
        EntryCase{"empty", "", true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct ExecCase {
  const char* name;
  const char* path;
  const char* exec;
};

class DesktopExec : public ::testing::TestWithParam<ExecCase> {};

TEST_P(DesktopExec, QuotesThePathAndEscapesAsDesktopEntriesRequire) {
  EXPECT_EQ(desktop_exec_value(GetParam().path, {"--autostart"}), GetParam().exec);
}

// Inside the quotes, a quote, dollar, backtick or backslash first gets a backslash. Every
// backslash is then doubled again for the entry's string escaping. For example, a"b becomes a\"b
// and then a\\"b, and a\b ends as a\\\\b. A percent sign is doubled, and a line break becomes the
// two characters \n.
INSTANTIATE_TEST_SUITE_P(
    Paths, DesktopExec,
    ::testing::Values(
        ExecCase{"plain", "/usr/bin/quillet", "\"/usr/bin/quillet\" --autostart"},
        ExecCase{"blank", "/opt/My Apps/quillet", "\"/opt/My Apps/quillet\" --autostart"},
        ExecCase{"quote", "/opt/a\"b/quillet", "\"/opt/a\\\\\"b/quillet\" --autostart"},
        ExecCase{"dollar_and_backtick", "/opt/$x`y`/q", "\"/opt/\\\\$x\\\\`y\\\\`/q\" --autostart"},
        ExecCase{"backslash", "/opt/a\\b/q", "\"/opt/a\\\\\\\\b/q\" --autostart"},
        ExecCase{"percent", "/opt/100%/q", "\"/opt/100%%/q\" --autostart"},
        ExecCase{"line_break", "/opt/a\nb/q", "\"/opt/a\\nb/q\" --autostart"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(RunningExecutable, IsThisTestProgram) {
  const Result<std::filesystem::path> path = running_executable_path();
  ASSERT_TRUE(path) << path.error();
  EXPECT_TRUE(path->is_absolute());
  // The name is that of the test program built from these tests.
  EXPECT_EQ(path->filename(), "test_linux_session");
}

}  // namespace
}  // namespace quillet
