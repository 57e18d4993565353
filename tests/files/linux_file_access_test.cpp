// The file layer's promises about what only POSIX has: modes, pipes, symbolic links and sockets.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>

#include "file_size_limit.hpp"
#include "files.hpp"
#include "files/file_access.hpp"
#include "files_fixture.hpp"
#include "ordinary_user.hpp"

namespace quillet::files {
namespace {

// EXPECT_EQ is used here instead of ASSERT_EQ, because ASSERT macros need a function returning
// void. If stat fails, the zeroed info makes the result 0. The 07777 mask keeps the permission,
// setuid, setgid and sticky bits and drops the file-type bits.
mode_t permissions_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST_F(Files, AReplacedFileKeepsItsPermissions) {
  ASSERT_TRUE(replace_file_durably(file, "first"));
  // The mode changes between the two replacements. The second replacement must carry 0640 over to
  // the new content instead of using a default mode.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(replace_file_durably(file, "second"));
  EXPECT_EQ(quillet::testing::read_file(file), "second");
  EXPECT_EQ(permissions_of(file), 0640U);
}

// The name chooses how the test sets up the path and also labels the instance. The error is the
// errno that both ways of reading must give.
struct RefusedKind {
  const char* name;
  int error;
};

class ReadRefuses : public Files, public ::testing::WithParamInterface<RefusedKind> {};

// Both ways of reading: the whole file, and a file opened to be read piece by piece.
TEST_P(ReadRefuses, AnythingButARegularFileWithoutWaiting) {
  const std::string kind = GetParam().name;
  // With no branch taken the path would not exist at all. Each kind here makes something that is
  // neither missing nor a regular file.
  if (kind == "folder") {
    std::filesystem::create_directory(file);
  } else if (kind == "pipe") {
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);  // no writer: a blocking open would hang here
  } else if (kind == "device") {
    // A symbolic link to a character device, so the refusal has to come from what the link
    // reaches, not from the link itself.
    std::filesystem::create_symlink("/dev/zero", file);  // endless: a read would never finish
  }
  FileBytes bytes;
  // A folder gives EISDIR; a pipe and a device both give EINVAL.
  const FileStatus read = read_regular_file(file, 0, bytes);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, GetParam().error);

  const auto opened = open_file(file, OpenMode::Read);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().code, GetParam().error);
}

// The generator returns each kind's name, so the instances are labelled folder, pipe and device.
INSTANTIATE_TEST_SUITE_P(Kinds, ReadRefuses,
                         ::testing::Values(RefusedKind{"folder", EISDIR},
                                           RefusedKind{"pipe", EINVAL},
                                           RefusedKind{"device", EINVAL}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Files, AWriteProtectedFileIsNotReplacedThoughItsFolderIsWritable) {
  quillet::testing::write_file(file, "kept");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  quillet::testing::FilesAsOrdinaryUser user(dir.path());
  // The file is read-only while its folder stays writable. The check must look at the file's own
  // mode, not only at whether the folder can take a new file.
  const FileStatus checked = check_may_write(file);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().code, EACCES);
  EXPECT_TRUE(check_may_write(dir.path() / "new.json")) << "a missing file may be written";

  const FileStatus replaced = replace_file_durably(file, "new");
  ASSERT_FALSE(replaced);
  // The text is the system's message followed by the raw code, and EACCES is 13 on Linux.
  EXPECT_EQ(replaced.error().text(), "Permission denied (os error 13)");
  EXPECT_EQ(quillet::testing::read_file(file), "kept");
  EXPECT_EQ(permissions_of(file), 0444U);
  // The earlier check_may_write call on this name must not have created it.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "new.json"));
  // Exactly one entry remains, so the failed replace left no temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "nothing is written beside it";
  EXPECT_TRUE(replace_file_durably(dir.path() / "new.json", "new")) << "the folder is writable";
}

TEST_F(Files, NewFilesBesideAndOwnerOnlyAppendsAreTheUsersAlone) {
  const auto kept = write_new_file_beside(file, ".kept", "one");
  ASSERT_TRUE(kept);
  // An owner-only mode, 0600, with no group or other bits, both for the kept copy and for the log
  // opened for appending.
  EXPECT_EQ(permissions_of(*kept), 0600U);

  const auto log_path = dir.path() / "Quillet.log";
  auto log = open_file(log_path, OpenMode::Append, Permissions::OwnerOnly);
  ASSERT_TRUE(log);
  EXPECT_EQ(permissions_of(log_path), 0600U);
}

TEST_F(Files, CreateNeverWritesThroughALinkOfThatName) {
  const auto elsewhere = dir.path() / "elsewhere";
  const auto link = dir.path() / "backup.csv";
  // The link dangles: elsewhere does not exist, so following it would create a new file there.
  std::filesystem::create_symlink(elsewhere, link);
  // The name is taken by the link itself, so creation fails with EEXIST instead of writing through
  // it. The target stays absent and the link remains a link.
  const auto created = create_file_durably({link}, "bytes");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().code, EEXIST);
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// A full disk stops the bytes part-way: the file must not be there, whole or in part.
TEST_F(Files, CreateOnAFullDiskLeavesNothing) {
  const auto created = dir.path() / "backup.csv";
  {
    // The limit lasts only for this scope, and 16000 bytes exceed its 8192.
    quillet::testing::FileSizeLimit full_disk(8192);
    const auto failed = create_file_durably({created}, std::string(16000, 'x'));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, EFBIG);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // The same call now succeeds. This shows the failed attempt left no file, partial or temporary,
  // that would take the name.
  ASSERT_TRUE(create_file_durably({created}, std::string(16000, 'x')));
  EXPECT_EQ(std::filesystem::file_size(created), 16000U);
}

TEST_F(Files, ALockIsNeverTakenThroughALink) {
  const std::filesystem::path lock_path = dir.path() / "instance.lock";
  // The handle returned here is dropped at once. Only the lock file left on disk matters.
  ASSERT_TRUE(open_file(lock_path, OpenMode::Lock, Permissions::OwnerOnly));
  std::filesystem::create_symlink(lock_path, dir.path() / "link.lock");
  // Opening the lock through a link is refused with ELOOP rather than locking the file the link
  // points to.
  const auto through_link = open_file(dir.path() / "link.lock", OpenMode::Lock);
  ASSERT_FALSE(through_link);
  EXPECT_EQ(through_link.error().code, ELOOP);
}

TEST(FilesOnSockets, AClosedPeerIsAnErrorNotASignal) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  // mine takes ownership of ends[0]. ends[1] is closed by hand so that the peer is gone before the
  // write.
  const FileHandle mine = FileHandle::adopt_socket(ends[0]);
  ::close(ends[1]);
  // Without the socket's own flag the write would end this test program with SIGPIPE.
  const FileStatus written = write_all(mine, "hand-over");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, EPIPE);
}

}  // namespace
}  // namespace quillet::files
