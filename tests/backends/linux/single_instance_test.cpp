/*
 * Tests the single-instance claim on a folder, as its callers see it. The first claim_instance
 * call takes the lock and gets an InstanceServer; each later call sends its text to that server
 * and comes back as HandedOver, or fails when the holder cannot be reached. The server's texts
 * queue until accept_hand_over takes them in order. The tests also cover the folder rules of
 * prepare_private_folder, the server making its files again after they are removed, and how
 * instance_folder is chosen from the environment.
 */
#include "backends/linux/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <poll.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "temp_dir.hpp"

namespace quillet {
namespace {

using namespace std::chrono_literals;

// Uses lstat, so a link reports its own mode, not its target's. Masking with 07777 keeps the
// permission bits plus the set-id and sticky bits. If lstat fails, `info` stays zeroed and the
// result is 0.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Waits for the next hand-over the server receives.
std::optional<std::string> next_hand_over(InstanceServer& server) {
  // Polls 500 times at 10 ms, about five seconds in all. A nullopt result means no hand-over
  // arrived in that time.
  for (int i = 0; i < 500; ++i) {
    if (std::optional<std::string> text = server.accept_hand_over()) {
      return text;
    }
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

class SingleInstance : public ::testing::Test {
 protected:
  testing::TempDir temp;
  std::filesystem::path folder = temp.path() / "com.quillet.app";
};

TEST_F(SingleInstance, FirstClaimListensInAUserOnlyFolder) {
  Result<InstanceClaim> first = claim_instance(folder, "", 100ms);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(std::holds_alternative<InstanceServer>(*first));
  EXPECT_EQ(mode_of(folder), 0700U);
  EXPECT_EQ(std::get<InstanceServer>(*first).accept_hand_over(), std::nullopt) << "nothing waiting";
}

// The later claim runs on another thread with a 2000 ms limit, so that this thread can accept at
// the same time.
TEST_F(SingleInstance, LaterClaimHandsItsTextToTheFirstAndEnds) {
  Result<InstanceClaim> first = claim_instance(folder, "", 100ms);
  ASSERT_TRUE(first);
  auto& server = std::get<InstanceServer>(*first);

  const std::string text = encode_hand_over("/home/u", {"--autostart", "a b"});
  auto second =
      std::async(std::launch::async, [&] { return claim_instance(folder, text, 2000ms); });
  // The encoded text is the folder and the arguments joined by '|'. The blank inside "a b" is kept
  // as it is.
  EXPECT_EQ(next_hand_over(server), "/home/u|--autostart|a b");
  Result<InstanceClaim> later = second.get();
  ASSERT_TRUE(later) << later.error();
  EXPECT_TRUE(std::holds_alternative<HandedOver>(*later));
}

// The first copy listens from its start but accepts only once its window exists: a launch in
// between has finished and ended by then.
TEST_F(SingleInstance, AHandOverWaitsInTheQueueUntilTheFirstAcceptsIt) {
  Result<InstanceClaim> first = claim_instance(folder, "", 100ms);
  ASSERT_TRUE(first);
  auto& server = std::get<InstanceServer>(*first);
  // Both claims end as HandedOver before anything is accepted. The texts then come out first in,
  // first out, and after them nothing.
  for (const std::string text : {"/a|--autostart", "/b"}) {
    Result<InstanceClaim> later = claim_instance(folder, text, 2000ms);
    ASSERT_TRUE(later) << later.error();
    EXPECT_TRUE(std::holds_alternative<HandedOver>(*later));
  }
  EXPECT_EQ(server.accept_hand_over(), "/a|--autostart");
  EXPECT_EQ(server.accept_hand_over(), "/b");
  EXPECT_EQ(server.accept_hand_over(), std::nullopt);
}

TEST_F(SingleInstance, ReleasedLockAndStaleSocketLetTheNextStartBeFirst) {
  {
    Result<InstanceClaim> first = claim_instance(folder, "", 100ms);
    ASSERT_TRUE(first);
  }  // the first copy ends; its socket file stays behind
  EXPECT_TRUE(std::filesystem::exists(folder / "instance.sock"));
  Result<InstanceClaim> next = claim_instance(folder, "", 100ms);
  ASSERT_TRUE(next) << next.error();
  EXPECT_TRUE(std::holds_alternative<InstanceServer>(*next));
}

// The lock alone decides who is first: a launch that cannot reach the holder does not run
// beside it as a second full copy.
TEST_F(SingleInstance, AHolderThatDoesNotListenMakesTheLaunchFailNamingTheSocket) {
  ASSERT_TRUE(prepare_private_folder(folder));
  // Holds the lock by hand, with no socket listening. The 50 ms claim must then fail with an error
  // naming the socket path, not go on as a second copy.
  const int lock = open((folder / "instance.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  Result<InstanceClaim> claim = claim_instance(folder, "x", 50ms);
  close(lock);
  ASSERT_FALSE(claim);
  EXPECT_EQ(claim.error(),
            (folder / "instance.sock").string() + ": No such file or directory (os error 2)");
}

// A cleaner of old files removes the socket, the lock or the whole folder while the first copy
// runs: it makes them again, and the next launch still hands over to it.
TEST_F(SingleInstance, TheFirstCopyMakesAgainWhatACleanerRemoved) {
  Result<InstanceClaim> first = claim_instance(folder, "", 100ms);
  ASSERT_TRUE(first);
  auto& server = std::get<InstanceServer>(*first);
  // Noted so that each round can check that restore keeps the same listening descriptor.
  const int listen_fd = server.listen_fd();
  const std::vector<std::function<void()>> cleaners = {
      [&] { std::filesystem::remove(folder / "instance.sock"); },
      [&] { std::filesystem::remove(folder / "instance.lock"); },
      [&] { std::filesystem::remove_all(folder); },
  };
  for (size_t round = 0; round < cleaners.size(); ++round) {
    SCOPED_TRACE(round);
    cleaners[round]();
    // The removal has to wake watch_fd within two seconds. Only then is restore called to make the
    // files again.
    pollfd watched{server.watch_fd(), POLLIN, 0};
    ASSERT_EQ(poll(&watched, 1, 2000), 1) << "the removal is noticed";
    server.restore();
    EXPECT_EQ(server.listen_fd(), listen_fd) << "the main loop keeps watching the same one";

    // Each round sends its own text, so a hand-over left over from an earlier round would not
    // match.
    const std::string text = "/w|" + std::to_string(round);
    auto later =
        std::async(std::launch::async, [&] { return claim_instance(folder, text, 500ms); });
    EXPECT_EQ(next_hand_over(server), text);
    Result<InstanceClaim> claim = later.get();
    ASSERT_TRUE(claim) << claim.error();
    EXPECT_TRUE(std::holds_alternative<HandedOver>(*claim)) << "the lock still decides";
  }
}

TEST_F(SingleInstance, WideFolderOfTheUserIsNarrowed) {
  // mkdir is cut down by the umask, so chmod is needed to really open the folder to everyone.
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  chmod(folder.c_str(), 0777);
  ASSERT_TRUE(prepare_private_folder(folder));
  EXPECT_EQ(mode_of(folder), 0700U);
}

TEST_F(SingleInstance, ALinkOrAFileInThePlaceOfTheFolderIsRefused) {
  const std::filesystem::path elsewhere = temp.path() / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  // A link to a real folder, and a plain file, both stand where the folder belongs. Both must be
  // refused, and so must a claim through the link.
  std::filesystem::create_directory_symlink(elsewhere, folder);
  EXPECT_FALSE(prepare_private_folder(folder));
  EXPECT_FALSE(claim_instance(folder, "", 10ms));

  const std::filesystem::path file = temp.path() / "file";
  std::ofstream(file) << "x";
  EXPECT_FALSE(prepare_private_folder(file));
}

TEST_F(SingleInstance, AFolderOfAnotherUserIsRefused) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to give a folder away";
  }
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // Only root may give the folder to another user id.
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  const Status prepared = prepare_private_folder(folder);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error(), folder.string() + ": not a folder of this user");
}

TEST_F(SingleInstance, APeerOfAnotherUserIsNotHeard) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to connect as another user";
  }
  Result<InstanceClaim> first = claim_instance(folder, "", 100ms);
  ASSERT_TRUE(first);
  auto& server = std::get<InstanceServer>(*first);
  // Let the other user reach the socket, as a careless folder mode would.
  chmod(temp.path().c_str(), 0755);
  chmod(folder.c_str(), 0755);
  chmod((folder / "instance.sock").c_str(), 0777);

  const pid_t child = fork();
  if (child == 0) {
    // The exit codes tell the parent where the child stopped: 2 if it could not change user, 3 if
    // it could not connect, 0 if it ran to the end.
    if (setgid(65534) != 0 || setuid(65534) != 0) {
      _exit(2);
    }
    const int peer = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (folder / "instance.sock").c_str());
    if (connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      _exit(3);
    }
    // The holder may have closed the connection already: that must not kill the peer.
    const char text[] = "/tmp|--evil";
    (void)!send(peer, text, sizeof text - 1, MSG_NOSIGNAL);
    shutdown(peer, SHUT_WR);
    char ignored;
    while (read(peer, &ignored, 1) > 0) {
    }
    _exit(0);
  }
  int status = 0;
  std::optional<std::string> heard;
  // Accepts while the child runs, for at most 200 rounds of 10 ms. Anything heard in that time
  // fails the test.
  for (int i = 0; i < 200 && waitpid(child, &status, WNOHANG) == 0; ++i) {
    if (auto text = server.accept_hand_over()) {
      heard = text;
    }
    std::this_thread::sleep_for(10ms);
  }
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the peer ended by signal " << WTERMSIG(status);
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user's connection failed";
  EXPECT_EQ(heard, std::nullopt);
}

// Sets or unsets environment variables for the life of the object.
class ScopedEnv {
 public:
  using Values = std::vector<std::pair<const char*, const char*>>;
  // The old value is copied into a string before setenv runs, since setenv can change the storage
  // that getenv's pointer points to. A null value unsets the variable. Only the name pointers are
  // kept, so they must outlive the object; here they are string literals.
  explicit ScopedEnv(const Values& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
      value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
  }
  // Puts back each saved value, or unsets any variable that was unset before.
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
  }
  // Copying is deleted so that the saved values are restored exactly once.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(InstanceFolder, FollowsTheRuntimeFolderElseTheUsersOwnCacheFolder) {
  testing::TempDir home;
  {
    ScopedEnv env(ScopedEnv::Values{{"XDG_RUNTIME_DIR", "/run/user/7"}});
    EXPECT_EQ(instance_folder("com.quillet.app").value(), "/run/user/7/com.quillet.app");
  }
  // Without a runtime folder, never a fixed name in the temporary folder that another user
  // could make first: the user's cache folder, made when missing.
  for (const char* runtime : {static_cast<const char*>(nullptr), "relative"}) {
    // XDG_CACHE_HOME is unset so that the fallback must come from HOME. A relative runtime folder
    // counts as none at all.
    ScopedEnv env(ScopedEnv::Values{
        {"XDG_RUNTIME_DIR", runtime}, {"XDG_CACHE_HOME", nullptr}, {"HOME", home.path().c_str()}});
    const Result<std::filesystem::path> folder = instance_folder("com.quillet.app");
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, home.path() / ".cache" / "com.quillet.app");
    // The cache folder under HOME is made when it is missing, and a claim in it still narrows its
    // own folder to 0700.
    EXPECT_TRUE(std::filesystem::is_directory(home.path() / ".cache"));
    Result<InstanceClaim> claim = claim_instance(*folder, "", 100ms);
    ASSERT_TRUE(claim) << claim.error();
    EXPECT_EQ(mode_of(*folder), 0700U);
  }
}

TEST(InstanceFolder, AMissingRuntimeFolderIsNamedInTheError) {
  testing::TempDir temp;
  const std::filesystem::path folder = temp.path() / "gone" / "com.quillet.app";
  // The parent "gone" does not exist. The claim fails with the folder's path and errno 2 rather
  // than making the parents.
  Result<InstanceClaim> claim = claim_instance(folder, "", 100ms);
  ASSERT_FALSE(claim);
  EXPECT_EQ(claim.error(), folder.string() + ": No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quillet
