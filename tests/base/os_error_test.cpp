/*
 * Checks that os_error_text puts " (os error N)" after the system message for an errno value, that
 * last_os_error_text and failure read errno and an OsError the same way, and which codes count as
 * missing.
 */
#include "base/os_error.hpp"

#include <gtest/gtest.h>
#include <cerrno>

namespace quillet {
namespace {

TEST(OsErrorText, IsTheSystemMessageWithTheNumber) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
  EXPECT_EQ(os_error_text(EISDIR), "Is a directory (os error 21)");
}

TEST(OsErrorText, LastErrorReadsErrno) {
  errno = ENOTDIR;
  EXPECT_EQ(last_os_error_text(), "Not a directory (os error 20)");
  EXPECT_EQ(failure(OsError{EACCES}).value(), "Permission denied (os error 13)");
}

// ENOTDIR counts as missing: a file standing where a directory should be means the path's target
// is absent.
TEST(OsError, IsMissingForAMissingFileOrAFileOnTheWay) {
  EXPECT_TRUE(OsError{ENOENT}.is_missing());
  EXPECT_TRUE(OsError{ENOTDIR}.is_missing());
  EXPECT_FALSE(OsError{EACCES}.is_missing());
  EXPECT_FALSE(OsError{EISDIR}.is_missing());
}

}  // namespace
}  // namespace quillet
