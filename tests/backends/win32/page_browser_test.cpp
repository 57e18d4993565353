/*
 * Checks the helpers that start the page in a browser app window. Quoted arguments must come back
 * unchanged through the system's own command-line splitting. The browser command line must hold
 * the plan's folders, size and position in a fixed order, and a window must be centred in the work
 * area. The browser path must be read from the current user's App Paths registry entry, without
 * its quotes.
 */
#include "backends/win32/page_browser.hpp"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace quillet {
namespace {

// The arguments as the started program reads them back.
std::vector<std::wstring> split(const std::wstring& line) {
  int count = 0;
  // CommandLineToArgvW hands back the whole array in one allocation, which is freed with LocalFree
  // once its strings have been copied into the vector.
  wchar_t** arguments = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> out(arguments, arguments + count);
  LocalFree(arguments);
  return out;
}

TEST(QuoteArgument, IsReadBackAsItWas) {
  // Each case is one that simple quoting gets wrong: a blank, an empty argument, trailing
  // backslashes before a closing quote, embedded quotes, backslash runs ahead of a quote, and a
  // character outside the basic plane. The trailing "next" shows that the quoted text ends where
  // it should.
  for (const std::wstring argument :
       {L"plain", L"with blank", L"", L"C:\\Program Files\\", L"say \"hi\"", L"a\\\\\"b",
        L"\\\\server\\share\\", L"trailing\\\\", L"词 \U0001F600"}) {
    SCOPED_TRACE(std::string(argument.begin(), argument.end()));
    const std::vector<std::wstring> read =
        split(L"program.exe " + quote_argument(argument) + L" next");
    ASSERT_EQ(read.size(), 3U);
    EXPECT_EQ(read[1], argument);
    EXPECT_EQ(read[2], L"next");
  }
}

TEST(EdgeCommandLine, OpensAnAppWindowOfTheProgramsOwnProfileAtTheTablesSize) {
  AppWindowPlan plan;
  plan.profile_folder = L"C:\\Users\\A B\\AppData\\Local\\com.quillet.app\\webview";
  plan.cache_folder = L"C:\\Users\\A B\\AppData\\Local\\com.quillet.app\\webview-cache";
  plan.width = 900;
  plan.height = 680;
  plan.position = POINT{190, 60};
  const std::vector<std::wstring> arguments =
      split(edge_command_line(L"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
                              "http://127.0.0.1:40123/index.html#key=00ff", plan));
  // The vectors compare element by element, so the flags must come in exactly this order, with the
  // position last.
  EXPECT_EQ(arguments,
            (std::vector<std::wstring>{
                L"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
                L"--app=http://127.0.0.1:40123/index.html#key=00ff",
                L"--user-data-dir=C:\\Users\\A B\\AppData\\Local\\com.quillet.app\\webview",
                L"--disk-cache-dir=C:\\Users\\A B\\AppData\\Local\\com.quillet.app\\webview-cache",
                L"--window-size=900,680", L"--no-first-run", L"--no-default-browser-check",
                L"--window-position=190,60"}));
}

TEST(CentredPosition, PutsTheWindowInTheMiddleOfTheWorkArea) {
  RECT area{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
  const POINT corner = centred_position(200, 100);
  // An odd margin leaves one pixel more on the right or at the bottom.
  EXPECT_NEAR(corner.x - area.left, area.right - (corner.x + 200), 1);
  EXPECT_NEAR(corner.y - area.top, area.bottom - (corner.y + 100), 1);
  // A window larger than the screen starts at its corner.
  const POINT big = centred_position(100000, 100000);
  EXPECT_EQ(big.x, area.left);
  EXPECT_EQ(big.y, area.top);
}

TEST(FindEdge, ReadsTheUsersAppPathsEntry) {
  constexpr const wchar_t* kKey =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  const std::wstring edge = L"\"C:\\Program Files\\Edge 词\\msedge.exe\"";
  // The byte count includes the terminating null of the REG_SZ text; the null value name writes
  // the key's default value, which is the one find_edge reads.
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(edge.c_str()),
                           static_cast<DWORD>((edge.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const std::optional<std::wstring> found = find_edge();
  // The entry is deleted right after the lookup and before the expectation, so a failed comparison
  // does not leave it in the user's registry.
  RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
  // Without its quotes.
  EXPECT_EQ(found, L"C:\\Program Files\\Edge 词\\msedge.exe");
}

}  // namespace
}  // namespace quillet
