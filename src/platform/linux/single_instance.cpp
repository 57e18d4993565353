/*
 * Keeps one running copy of the program per user. claim_instance prepares the private folder and
 * tries the lock file there. The winner removes any stale socket file, binds a non-blocking Unix
 * stream listener beside the lock and keeps both in an InstanceServer. A loser connects to that
 * listener, writes its hand-over text, half-closes and waits for the first copy to close. Both
 * ends check the peer's user id through SO_PEERCRED.
 */
#include "platform/linux/single_instance.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "files/file_access.hpp"

namespace quillet {
namespace {

constexpr const char* kLockName = "instance.lock";
constexpr const char* kSocketName = "instance.sock";
// A hand-over larger than this is not a launch's working folder and arguments.
constexpr size_t kMaxHandOver = 1 << 20;
// Two seconds per blocked call, set as a socket time-out so that a stalled peer cannot hold either
// side longer.
constexpr timeval kPeerTimeout{2, 0};

Result<sockaddr_un> socket_address(const std::filesystem::path& folder) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder / kSocketName).string();
  // sun_path must also hold the terminating NUL, so a path as long as the array is refused.
  if (path.size() >= sizeof address.sun_path) {
    return failure("the instance socket path is too long: " + path);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

bool peer_is_same_user(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
         credentials.uid == geteuid();
}

// Reads to the end of the stream; none on error, time-out or too much data.
std::optional<std::string> read_to_end(const files::FileHandle& peer) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const files::FileResult<std::size_t> got = files::read_some(peer, buffer, sizeof buffer);
    if (!got) {
      return std::nullopt;
    }
    if (*got == 0) {
      return text;
    }
    text.append(buffer, *got);
    // Checked after each append: a stream of more than 1048576 bytes yields none, not a cut-off
    // text.
    if (text.size() > kMaxHandOver) {
      return std::nullopt;
    }
  }
}

files::FileHandle new_socket(int flags) {
  // SOCK_CLOEXEC keeps the socket out of programs this process starts.
  return files::FileHandle::adopt_socket(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0));
}

Result<InstanceServer> listen_as_first(const std::filesystem::path& folder,
                                       files::FileHandle& lock) {
  Result<sockaddr_un> address = socket_address(folder);
  if (!address) {
    return failure(address.error());
  }
  files::FileHandle listener = new_socket(SOCK_NONBLOCK);
  if (!listener.valid()) {
    return failure(last_os_error_text());
  }
  // Whoever held the lock before has gone; its socket file is stale.
  (void)files::remove_file(address->sun_path);
  // bind would fail on an existing file, hence the removal above; up to 8 launches can wait for
  // accept.
  if (bind(listener.native(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      listen(listener.native(), 8) != 0) {
    return failure(last_os_error_text());
  }
  return InstanceServer(std::move(lock), std::move(listener));
}

// Connects to the first copy and hands over; false when it cannot be reached in time.
bool hand_over_to_first(const std::filesystem::path& folder, std::string_view text,
                        std::chrono::milliseconds connect_wait) {
  const Result<sockaddr_un> address = socket_address(folder);
  if (!address) {
    return false;
  }
  // The deadline is fixed once and a failed connect is retried every 10 ms, so a connect_wait of
  // 500 ms allows about 50 attempts.
  const auto deadline = std::chrono::steady_clock::now() + connect_wait;
  for (;;) {
    const files::FileHandle peer = new_socket(0);
    if (!peer.valid()) {
      return false;
    }
    if (connect(peer.native(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) ==
        0) {
      setsockopt(peer.native(), SOL_SOCKET, SO_RCVTIMEO, &kPeerTimeout, sizeof kPeerTimeout);
      setsockopt(peer.native(), SOL_SOCKET, SO_SNDTIMEO, &kPeerTimeout, sizeof kPeerTimeout);
      if (!peer_is_same_user(peer.native()) || !files::write_all(peer, text)) {
        return false;
      }
      // Half-closing gives the first copy its end of stream, which read_to_end needs before it
      // returns the text.
      shutdown(peer.native(), SHUT_WR);
      // The first copy closes once it has read everything; then the hand-over is done.
      char ignored = 0;
      // recv gives 0 when the first copy closes and -1 on error or after the time-out; either ends
      // the wait with true.
      while (recv(peer.native(), &ignored, 1, 0) > 0) {
      }
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    // The first copy has taken the lock but may not listen yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

std::filesystem::path instance_folder(std::string_view identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    return std::filesystem::path(runtime) / std::string(identifier);
  }
  std::error_code ignored;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ignored);
  if (temp.empty()) {
    temp = "/tmp";
  }
  // The user id keeps users apart in a shared temporary folder: with /tmp, identifier q and uid
  // 1000 give /tmp/q-1000.
  return temp / (std::string(identifier) + "-" + std::to_string(geteuid()));
}

Status prepare_private_folder(const std::filesystem::path& folder) {
  // EEXIST is accepted; the checks below decide whether a folder already standing there may be
  // used.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return failure(last_os_error_text());
  }
  struct stat info {};
  // lstat, not stat, so a symbolic link at the path fails the S_ISDIR check instead of being
  // followed.
  if (lstat(folder.c_str(), &info) != 0) {
    return failure(last_os_error_text());
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
    return failure(folder.string() + " is not a folder of this user");
  }
  // Only a folder with some group or other bit set is changed; one at 0700 or 0500 is left as it
  // is.
  if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
    return failure(last_os_error_text());
  }
  return {};
}

std::string current_working_folder() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string() : here.string();
}

std::vector<std::string> current_arguments() {
  files::FileBytes command_line;
  const std::string_view all = files::read_regular_file("/proc/self/cmdline", 0, command_line)
                                   ? command_line.view()
                                   : std::string_view();
  std::vector<std::string> arguments;
  // For "prog\0-a\0b\0", start is 4, the passes take "-a" and "b" with end at 7 and 9, and the
  // loop stops at start 9 because 10 is the size.
  size_t start = all.find('\0');  // after the program name
  while (start != std::string::npos && start + 1 < all.size()) {
    const size_t end = all.find('\0', start + 1);
    arguments.emplace_back(all.substr(start + 1, end == std::string::npos ? end : end - start - 1));
    start = end;
  }
  return arguments;
}

std::string encode_hand_over(const std::string& working_folder,
                             const std::vector<std::string>& arguments) {
  std::string text = working_folder;
  for (const std::string& argument : arguments) {
    text += '|';
    text += argument;
  }
  return text;
}

HandOver decode_hand_over(std::string_view text) {
  HandOver hand_over;
  const size_t first = text.find('|');
  hand_over.working_folder = std::string(text.substr(0, first));
  if (first == std::string_view::npos) {
    return hand_over;
  }
  text.remove_prefix(first + 1);
  for (;;) {
    const size_t bar = text.find('|');
    hand_over.arguments.emplace_back(text.substr(0, bar));
    if (bar == std::string_view::npos) {
      return hand_over;
    }
    text.remove_prefix(bar + 1);
  }
}

// With nothing waiting, accept4 on the non-blocking listener fails at once and none is returned;
// the accepted socket blocks, bounded by the receive time-out.
std::optional<std::string> InstanceServer::accept_hand_over() {
  const files::FileHandle peer =
      files::FileHandle::adopt_socket(accept4(listener_.native(), nullptr, nullptr, SOCK_CLOEXEC));
  if (!peer.valid() || !peer_is_same_user(peer.native())) {
    return std::nullopt;
  }
  setsockopt(peer.native(), SOL_SOCKET, SO_RCVTIMEO, &kPeerTimeout, sizeof kPeerTimeout);
  return read_to_end(peer);
}

Result<InstanceClaim> claim_instance(const std::filesystem::path& folder,
                                     std::string_view hand_over,
                                     std::chrono::milliseconds connect_wait) {
  if (Status prepared = prepare_private_folder(folder); !prepared) {
    return failure(prepared.error());
  }
  const std::filesystem::path lock_path = folder / kLockName;
  auto lock = files::open_file(lock_path, files::OpenMode::Lock, files::Permissions::OwnerOnly);
  if (!lock) {
    return failure(lock.error());
  }
  const files::FileResult<bool> locked = files::try_lock(*lock);
  if (!locked) {
    return failure(locked.error());
  }
  if (*locked) {
    Result<InstanceServer> server = listen_as_first(folder, *lock);
    if (!server) {
      return failure(server.error());
    }
    return InstanceClaim(std::move(*server));
  }
  // A first copy that does not accept in time, or whose peer check fails, leads to Unreachable
  // instead of a failure.
  if (hand_over_to_first(folder, hand_over, connect_wait)) {
    return InstanceClaim(HandedOver{});
  }
  return InstanceClaim(Unreachable{});
}

}  // namespace quillet
