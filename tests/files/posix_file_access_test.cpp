// The file layer's promises about what only POSIX has: modes, pipes, symbolic links and sockets.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "files.hpp"
#include "files/file_access.hpp"
#include "files_fixture.hpp"

namespace quillet::files {
namespace {

// The 07777 mask keeps the permission and special bits and drops the file-type bits. If stat
// fails, the zeroed info makes the result 0.
mode_t permissions_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST_F(Files, AReplacedFileKeepsItsPermissions) {
  ASSERT_TRUE(replace_file_durably(file, "first"));
  // The mode set between the two replacements must carry over to the new content.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(replace_file_durably(file, "second"));
  EXPECT_EQ(quillet::testing::read_file(file), "second");
  EXPECT_EQ(permissions_of(file), 0640U);
}

TEST_F(Files, ReadRefusesAPipeWithoutWaiting) {
  // The pipe is a non-regular file, and reading it must fail with EINVAL instead of blocking.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);  // no writer: a blocking open would hang here
  FileBytes bytes;
  const FileStatus read = read_regular_file(file, 0, bytes);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, EINVAL);
}

TEST_F(Files, NewFilesBesideAndOwnerOnlyAppendsAreTheUsersAlone) {
  const auto kept = write_new_file_beside(file, ".kept", "one");
  ASSERT_TRUE(kept);
  // 0600 gives access to the owner alone, for the kept copy and for the log opened for appending.
  EXPECT_EQ(permissions_of(*kept), 0600U);

  const auto log_path = dir.path() / "Quillet.log";
  auto log = open_file(log_path, OpenMode::Append, Permissions::OwnerOnly);
  ASSERT_TRUE(log);
  EXPECT_EQ(permissions_of(log_path), 0600U);
}

TEST_F(Files, ALockIsNeverTakenThroughALink) {
  const std::filesystem::path lock_path = dir.path() / "instance.lock";
  ASSERT_TRUE(open_file(lock_path, OpenMode::Lock, Permissions::OwnerOnly));
  std::filesystem::create_symlink(lock_path, dir.path() / "link.lock");
  // The lock file exists, but opening it through a link is refused with ELOOP.
  const auto through_link = open_file(dir.path() / "link.lock", OpenMode::Lock);
  ASSERT_FALSE(through_link);
  EXPECT_EQ(through_link.error().code, ELOOP);
}

TEST(FilesOnSockets, AClosedPeerIsAnErrorNotASignal) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  // mine owns ends[0]; ends[1] is closed so the write finds no reader and fails with EPIPE.
  const FileHandle mine = FileHandle::adopt_socket(ends[0]);
  ::close(ends[1]);
  // Without the socket's own flag the write would end this test program with SIGPIPE.
  const FileStatus written = write_all(mine, "hand-over");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, EPIPE);
}

}  // namespace
}  // namespace quillet::files
