/*
 * Windows counterpart: here the codes are Win32 codes. The checks cover the message's shape, not
 * its exact words: a nonempty message on one line with no trailing space, then " (os error N)".
 */
#include "base/os_error.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

// A suffix check that first ensures the suffix is no longer than the text, so the compare offset
// cannot underflow.
bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(Win32ErrorText, IsTheSystemMessageOnOneLineWithTheNumber) {
  for (const DWORD code :
       {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_SHARING_VIOLATION}}) {
    const std::string text = os_error_text(static_cast<int>(code));
    const std::string number = " (os error " + std::to_string(code) + ")";
    ASSERT_TRUE(ends_with(text, number)) << text;
    // The number suffix is removed, so the remaining checks apply only to the message part.
    const std::string message = text.substr(0, text.size() - number.size());
    EXPECT_FALSE(message.empty()) << code;
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(message.back(), ' ') << text;
  }
  EXPECT_NE(os_error_text(ERROR_FILE_NOT_FOUND), os_error_text(ERROR_ACCESS_DENIED));
}

// last_os_error reads the calling thread's last-error value, which SetLastError has just set.
TEST(Win32ErrorText, LastErrorReadsTheThreadsCode) {
  SetLastError(ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(last_os_error(), OsError{ERROR_PATH_NOT_FOUND});
  EXPECT_TRUE(OsError{ERROR_PATH_NOT_FOUND}.is_missing());
  EXPECT_TRUE(OsError{ERROR_FILE_NOT_FOUND}.is_missing());
  EXPECT_FALSE(OsError{ERROR_ACCESS_DENIED}.is_missing());
}

TEST(Win32ErrorText, CodeWithoutAMessageStillNamesTheNumber) {
  // 0x2fffffff is 805306367 in decimal; the number is printed even when no message exists for it.
  EXPECT_EQ(os_error_text(0x2fffffff), "Unknown error (os error 805306367)");
}

}  // namespace
}  // namespace quillet
