#include "backends/linux/single_instance.hpp"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "backends/linux/home_folder.hpp"
#include "files/file_access.hpp"

namespace quillet {
namespace {

constexpr const char* kLockName = "instance.lock";
constexpr const char* kSocketName = "instance.sock";
// A hand-over larger than this is not a launch's working folder and arguments.
constexpr size_t kMaxHandOver = 1 << 20;
constexpr timeval kPeerTimeout{2, 0};
// What removes a file or the folder itself.
constexpr uint32_t kRemovals = IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;

// "<path>: <the system's text>" for the errno of the call that just failed.
std::string named_error(const std::string& path) {
  return path + ": " + last_os_error_text();
}

Result<sockaddr_un> socket_address(const std::filesystem::path& folder) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder / kSocketName).string();
  if (path.size() >= sizeof address.sun_path) {
    return failure(path + ": " + os_error_text(ENAMETOOLONG));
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
    if (text.size() > kMaxHandOver) {
      return std::nullopt;
    }
  }
}

files::FileHandle new_socket(int flags) {
  return files::FileHandle::adopt_socket(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0));
}

// A listening socket bound at the folder's socket path; a file left there is replaced.
Result<files::FileHandle> make_listener(const std::filesystem::path& folder) {
  Result<sockaddr_un> address = socket_address(folder);
  if (!address) {
    return failure(address.error());
  }
  files::FileHandle listener = new_socket(SOCK_NONBLOCK);
  if (!listener.valid()) {
    return failure(named_error(address->sun_path));
  }
  (void)files::remove_file(address->sun_path);
  if (bind(listener.native(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      listen(listener.native(), 8) != 0) {
    return failure(named_error(address->sun_path));
  }
  return listener;
}

Result<files::FileHandle> open_lock(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kLockName;
  auto lock = files::open_file(path, files::OpenMode::Lock, files::Permissions::OwnerOnly);
  if (!lock) {
    return failure(path.string() + ": " + lock.error().text());
  }
  return std::move(*lock);
}

bool same_file(const files::FileHandle& file, const std::filesystem::path& path) {
  struct stat held {};
  struct stat there {};
  return fstat(file.native(), &held) == 0 && lstat(path.c_str(), &there) == 0 &&
         held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

// Connects to the first copy and hands over; the error names the socket when it cannot be
// reached in time.
Status hand_over_to_first(const std::filesystem::path& folder, std::string_view text,
                          std::chrono::milliseconds connect_wait) {
  const Result<sockaddr_un> address = socket_address(folder);
  if (!address) {
    return failure(address.error());
  }
  const auto deadline = std::chrono::steady_clock::now() + connect_wait;
  for (;;) {
    const files::FileHandle peer = new_socket(0);
    if (!peer.valid()) {
      return failure(named_error(address->sun_path));
    }
    if (connect(peer.native(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) ==
        0) {
      setsockopt(peer.native(), SOL_SOCKET, SO_RCVTIMEO, &kPeerTimeout, sizeof kPeerTimeout);
      setsockopt(peer.native(), SOL_SOCKET, SO_SNDTIMEO, &kPeerTimeout, sizeof kPeerTimeout);
      if (!peer_is_same_user(peer.native())) {
        return failure(std::string(address->sun_path) + ": the running copy is another user's");
      }
      if (files::FileStatus written = files::write_all(peer, text); !written) {
        return failure(std::string(address->sun_path) + ": " + written.error().text());
      }
      shutdown(peer.native(), SHUT_WR);
      // The first copy closes once it has read everything; then the hand-over is done.
      char ignored = 0;
      while (recv(peer.native(), &ignored, 1, 0) > 0) {
      }
      return {};
    }
    const int error = errno;
    if (std::chrono::steady_clock::now() >= deadline) {
      return failure(std::string(address->sun_path) + ": " + os_error_text(error));
    }
    // The first copy has taken the lock but may not listen yet, or makes its socket again.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

Result<std::filesystem::path> instance_folder(std::string_view identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    return std::filesystem::path(runtime) / std::string(identifier);
  }
  Result<std::filesystem::path> cache = xdg_base_folder("XDG_CACHE_HOME", ".cache");
  if (!cache) {
    return failure(cache.error());
  }
  if (files::FileStatus created = files::create_folders(*cache); !created) {
    return failure(cache->string() + ": " + created.error().text());
  }
  return *cache / std::string(identifier);
}

Status prepare_private_folder(const std::filesystem::path& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return failure(named_error(folder.string()));
  }
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) {
    return failure(named_error(folder.string()));
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
    return failure(folder.string() + ": not a folder of this user");
  }
  if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
    return failure(named_error(folder.string()));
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
  size_t start = all.find('\0');  // after the program name
  while (start != std::string::npos && start + 1 < all.size()) {
    const size_t end = all.find('\0', start + 1);
    arguments.emplace_back(all.substr(start + 1, end == std::string::npos ? end : end - start - 1));
    start = end;
  }
  return arguments;
}

std::optional<std::string> InstanceServer::accept_hand_over() {
  const files::FileHandle peer =
      files::FileHandle::adopt_socket(accept4(listener_.native(), nullptr, nullptr, SOCK_CLOEXEC));
  if (!peer.valid() || !peer_is_same_user(peer.native())) {
    return std::nullopt;
  }
  setsockopt(peer.native(), SOL_SOCKET, SO_RCVTIMEO, &kPeerTimeout, sizeof kPeerTimeout);
  return read_to_end(peer);
}

void InstanceServer::restore() {
  alignas(inotify_event) char events[4096];
  while (read(watch_.native(), events, sizeof events) > 0) {
  }
  if (!prepare_private_folder(folder_)) {
    return;  // nothing to be done about it now; the next removal tries again
  }
  // A folder made anew needs a new watch; one still watched keeps its own.
  (void)inotify_add_watch(watch_.native(), folder_.c_str(), kRemovals);
  if (!same_file(lock_, folder_ / kLockName)) {
    Result<files::FileHandle> lock = open_lock(folder_);
    if (!lock) {
      return;
    }
    const files::FileResult<bool> locked = files::try_lock(*lock);
    if (!locked || !*locked) {
      return;  // another copy took the new lock meanwhile: it decides now
    }
    lock_ = std::move(*lock);
  }
  struct stat info {};
  if (lstat((folder_ / kSocketName).c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
    return;
  }
  if (Result<files::FileHandle> listener = make_listener(folder_)) {
    // The main loop watches the descriptor's number: the new socket takes it over.
    dup3(listener->native(), listener_.native(), O_CLOEXEC);
  }
}

Result<InstanceClaim> claim_instance(const std::filesystem::path& folder,
                                     std::string_view hand_over,
                                     std::chrono::milliseconds connect_wait) {
  if (Status prepared = prepare_private_folder(folder); !prepared) {
    return failure(prepared.error());
  }
  Result<files::FileHandle> lock = open_lock(folder);
  if (!lock) {
    return failure(lock.error());
  }
  const files::FileResult<bool> locked = files::try_lock(*lock);
  if (!locked) {
    return failure((folder / kLockName).string() + ": " + locked.error().text());
  }
  if (!*locked) {
    if (Status handed = hand_over_to_first(folder, hand_over, connect_wait); !handed) {
      return failure(handed.error());
    }
    return InstanceClaim(HandedOver{});
  }
  files::FileHandle watch = files::FileHandle::adopt(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!watch.valid() || inotify_add_watch(watch.native(), folder.c_str(), kRemovals) < 0) {
    return failure(named_error(folder.string()));
  }
  Result<files::FileHandle> listener = make_listener(folder);
  if (!listener) {
    return failure(listener.error());
  }
  return InstanceClaim(
      InstanceServer(folder, std::move(*lock), std::move(*listener), std::move(watch)));
}

}  // namespace quillet
