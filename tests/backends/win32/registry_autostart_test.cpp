/*
 * Tests the autostart switch, which writes, deletes and reads a Run value and an approval value in
 * the current user's registry. Each test works on its own pair of keys under a root made from the
 * test's name. SetUp creates only the Run key and TearDown deletes the whole tree, so the approval
 * key exists only where a test makes it. The parameterised cases write Run and approval values of
 * each kind by hand and check which of them the reader counts as switched on.
 */
#include "backends/win32/registry_autostart.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace quillet {
namespace {

// Each test works under a key of its own, never on the user's real Run key, so tests of one
// profile running at once never meet.
std::wstring test_key_root() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : name) {
    // Parameterised test names contain slashes, which become dots in the key name. The widening
    // copy then maps each char to one wchar_t, which keeps ASCII names intact.
    c = c == '/' ? '.' : c;
  }
  return L"SOFTWARE\\QuilletTests\\" + std::wstring(name.begin(), name.end());
}

constexpr std::string_view kProduct = "Quillet";
constexpr wchar_t kValueName[] = L"Quillet";

struct Value {
  DWORD type = REG_NONE;
  std::vector<unsigned char> bytes;
};

std::optional<Value> read_value(const std::wstring& key_path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  Value value;
  DWORD size = 0;
  // The first query passes no buffer and only reports the data size, which then sizes the buffer
  // for the second query. A missing key or a missing value gives nullopt either way.
  LSTATUS status = RegQueryValueExW(key, kValueName, nullptr, &value.type, nullptr, &size);
  if (status == ERROR_SUCCESS) {
    value.bytes.resize(size);
    status = RegQueryValueExW(key, kValueName, nullptr, &value.type, value.bytes.data(), &size);
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

void make_key(const std::wstring& key_path) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key_path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void write_value(const std::wstring& key_path, DWORD type,
                 const std::vector<unsigned char>& bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key_path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(
      RegSetValueExW(key, kValueName, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
      ERROR_SUCCESS);
  RegCloseKey(key);
}

std::vector<unsigned char> utf16_bytes(const std::wstring& text) {
  const auto* first = reinterpret_cast<const unsigned char*>(text.c_str());
  // Includes the terminating null, so the result matches a REG_SZ value stored with its terminator
  // byte for byte.
  return {first, first + (text.size() + 1) * sizeof(wchar_t)};
}

// The approval bytes that enable is expected to write when switching on; tests compare them whole.
const std::vector<unsigned char> kApprovedOn = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

class RegistryAutostartTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(make_key(keys_.run)); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, root_.c_str()); }

  const std::wstring root_ = test_key_root();
  // root_ must stay declared before keys_, and keys_ before autostart_, because members are
  // initialised in declaration order and each one uses the one before it.
  const AutostartKeys keys_{root_ + L"\\Run", root_ + L"\\StartupApproved\\Run"};
  RegistryAutostart autostart_{
      kProduct, L"C:\\Program Files\\Quillet\\quillet.exe", {"--autostart"}, keys_};
};

TEST_F(RegistryAutostartTest, SwitchingOnWritesTheQuotedPathAndTheApprovalThenAsksYes) {
  // The approval key is made here because SetUp makes only the Run key, and this test expects
  // enable to write an approval value into it.
  ASSERT_NO_FATAL_FAILURE(make_key(keys_.approval));
  ASSERT_TRUE(autostart_.enable());

  const std::optional<Value> run = read_value(keys_.run);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(run->bytes, utf16_bytes(L"\"C:\\Program Files\\Quillet\\quillet.exe\" --autostart"));
  const std::optional<Value> approval = read_value(keys_.approval);
  ASSERT_TRUE(approval);
  EXPECT_EQ(approval->type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(approval->bytes, kApprovedOn);
  EXPECT_EQ(autostart_.is_enabled(), Result<bool>(true));
}

TEST_F(RegistryAutostartTest, SwitchingOnReplacesADesktopsOff) {
  // Here the approval value is one that the reader takes as switched off; enable must overwrite it
  // with the on bytes.
  write_value(keys_.approval, REG_BINARY, {3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_EQ(autostart_.is_enabled(), Result<bool>(false));
  ASSERT_TRUE(autostart_.enable());
  EXPECT_EQ(read_value(keys_.approval)->bytes, kApprovedOn);
  EXPECT_EQ(autostart_.is_enabled(), Result<bool>(true));
}

TEST_F(RegistryAutostartTest, AnApprovalKeyThatIsNotThereIsNoError) {
  // No approval key exists in this test. enable still succeeds, and with no approval value the Run
  // value alone counts as on.
  ASSERT_TRUE(autostart_.enable());
  EXPECT_TRUE(read_value(keys_.run));
  EXPECT_EQ(autostart_.is_enabled(), Result<bool>(true));
}

TEST_F(RegistryAutostartTest, SwitchingOffDeletesTheRunValueAndLeavesTheApproval) {
  // The approval value is written by hand first, so the later check shows that disable leaves it
  // in place.
  write_value(keys_.approval, REG_BINARY, kApprovedOn);
  ASSERT_TRUE(autostart_.enable());
  ASSERT_TRUE(autostart_.disable());

  EXPECT_FALSE(read_value(keys_.run));
  EXPECT_TRUE(read_value(keys_.approval));
  EXPECT_EQ(autostart_.is_enabled(), Result<bool>(false));
}

TEST_F(RegistryAutostartTest, SwitchingOffWithoutAValueIsTheSystemsError) {
  const Status off = autostart_.disable();
  ASSERT_FALSE(off);
  // Code 2 is ERROR_FILE_NOT_FOUND, returned for the missing Run value. The error must also carry
  // the system's message text ahead of that number.
  EXPECT_TRUE(off.error().ends_with(" (os error 2)")) << off.error();
  EXPECT_GT(off.error().size(), std::string(" (os error 2)").size()) << "the system's message";
}

TEST_F(RegistryAutostartTest, WithoutTheRunKeyEveryOperationIsAnError) {
  // Deleting the whole root also removes the Run key that SetUp made. The last check shows that
  // enable fails rather than creating that key again.
  RegDeleteTreeW(HKEY_CURRENT_USER, root_.c_str());
  const Result<bool> asked = autostart_.is_enabled();
  ASSERT_FALSE(asked);
  EXPECT_TRUE(asked.error().ends_with(" (os error 2)")) << asked.error();
  EXPECT_FALSE(autostart_.enable());
  EXPECT_FALSE(autostart_.disable());
  EXPECT_FALSE(read_value(keys_.run));
}

struct RunValueCase {
  const char* name;
  DWORD run_type;
  std::optional<std::vector<unsigned char>> approval;
  bool enabled;
};

class RegistryAutostartAsking : public RegistryAutostartTest,
                                public ::testing::WithParamInterface<RunValueCase> {};

TEST_P(RegistryAutostartAsking, ReadsTheRunValueAndTheDesktopsSwitch) {
  const RunValueCase& c = GetParam();
  // REG_DWORD cases get four bytes of number; every other type gets a quoted program path as text
  // with its terminator.
  const std::vector<unsigned char> run =
      c.run_type == REG_DWORD ? std::vector<unsigned char>{1, 0, 0, 0} : utf16_bytes(L"\"x.exe\"");
  write_value(keys_.run, c.run_type, run);
  if (c.approval) {
    write_value(keys_.approval, REG_BINARY, *c.approval);
  }
  EXPECT_EQ(autostart_.is_enabled(), Result<bool>(c.enabled));
}

std::vector<unsigned char> long_value_with_zero_tail() {
  // 200 bytes of 7 whose last 8 bytes are zero. The case expects this value to be read in full and
  // counted as on.
  std::vector<unsigned char> bytes(200, 7);
  std::fill(bytes.end() - 8, bytes.end(), 0);
  return bytes;
}

// Text of any of the three string types counts as on, and a number counts as off. With an approval
// value present, the cases expect off for any nonzero byte among the last eight, and on for a
// value shorter than eight bytes.
INSTANTIATE_TEST_SUITE_P(
    Values, RegistryAutostartAsking,
    ::testing::Values(
        RunValueCase{"TextWithoutApproval", REG_SZ, std::nullopt, true},
        RunValueCase{"ExpandableText", REG_EXPAND_SZ, std::nullopt, true},
        RunValueCase{"TextList", REG_MULTI_SZ, std::nullopt, true},
        RunValueCase{"NotText", REG_DWORD, std::nullopt, false},
        RunValueCase{"ApprovedOn", REG_SZ, kApprovedOn, true},
        RunValueCase{
            "SwitchedOffInTheDesktop", REG_SZ,
            std::vector<unsigned char>{3, 0, 0, 0, 0x5a, 0x1c, 0x3e, 0xa1, 0x8f, 0x2d, 0xd9, 0x01},
            false},
        RunValueCase{"OneByteOfTheTailSet", REG_SZ,
                     std::vector<unsigned char>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
        RunValueCase{"ShorterThanEightBytes", REG_SZ,
                     std::vector<unsigned char>{3, 1, 1, 1, 1, 1, 1}, true},
        RunValueCase{"LongerThanABufferWithAZeroTail", REG_SZ, long_value_with_zero_tail(), true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(RunValueText, QuotesThePathAndAddsEachArgumentAfterABlank) {
  // The path is always quoted, even with no blanks in it. Each argument follows after a single
  // blank, without quotes.
  EXPECT_EQ(run_value_text(L"C:\\Q\\quillet.exe", {}), L"\"C:\\Q\\quillet.exe\"");
  EXPECT_EQ(run_value_text(L"C:\\用户\\q.exe", {"--autostart", "b"}),
            L"\"C:\\用户\\q.exe\" --autostart b");
}

TEST(RunningExecutablePath, IsThisTestProgram) {
  const Result<std::wstring> path = running_executable_path();
  ASSERT_TRUE(path);
  // The expected name is the test program's own, so renaming the test target breaks this check.
  EXPECT_TRUE(path->ends_with(L"\\test_win32_backends.exe"))
      << std::string(path->begin(), path->end());
}

}  // namespace
}  // namespace quillet
