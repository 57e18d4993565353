#include "platform/linux/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include "platform/linux/home_folder.hpp"
#include "platform/os_error.hpp"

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

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Reads to the end of the stream; none on error, time-out or too much data.
std::optional<std::string> read_to_end(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return std::nullopt;
    }
    if (got == 0) {
      return text;
    }
    text.append(buffer, static_cast<size_t>(got));
    if (text.size() > kMaxHandOver) {
      return std::nullopt;
    }
  }
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A listening socket bound at the folder's socket path; a file left there is replaced.
Result<int> make_listener(const std::filesystem::path& folder) {
  Result<sockaddr_un> address = socket_address(folder);
  if (!address) {
    return failure(address.error());
  }
  Fd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (listener.get() < 0) {
    return failure(named_error(address->sun_path));
  }
  unlink(address->sun_path);
  if (bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      listen(listener.get(), 8) != 0) {
    return failure(named_error(address->sun_path));
  }
  return listener.release();
}

Result<int> open_lock(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kLockName;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return failure(named_error(path.string()));
  }
  return fd;
}

bool same_file(int fd, const std::filesystem::path& path) {
  struct stat held {};
  struct stat there {};
  return fstat(fd, &held) == 0 && lstat(path.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
         held.st_ino == there.st_ino;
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
    Fd peer(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (peer.get() < 0) {
      return failure(named_error(address->sun_path));
    }
    if (connect(peer.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
      setsockopt(peer.get(), SOL_SOCKET, SO_RCVTIMEO, &kPeerTimeout, sizeof kPeerTimeout);
      setsockopt(peer.get(), SOL_SOCKET, SO_SNDTIMEO, &kPeerTimeout, sizeof kPeerTimeout);
      if (!peer_is_same_user(peer.get())) {
        return failure(std::string(address->sun_path) + ": the running copy is another user's");
      }
      if (!write_all(peer.get(), text)) {
        return failure(named_error(address->sun_path));
      }
      shutdown(peer.get(), SHUT_WR);
      // The first copy closes once it has read everything; then the hand-over is done.
      char ignored = 0;
      while (recv(peer.get(), &ignored, 1, 0) > 0) {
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
  std::error_code error;
  std::filesystem::create_directories(*cache, error);
  if (error) {
    return failure(cache->string() + ": " + os_error_text(error.value()));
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
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> arguments;
  size_t start = all.find('\0');  // after the program name
  while (start != std::string::npos && start + 1 < all.size()) {
    const size_t end = all.find('\0', start + 1);
    arguments.push_back(all.substr(start + 1, end == std::string::npos ? end : end - start - 1));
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

InstanceServer::InstanceServer(InstanceServer&& other) noexcept
    : folder_(std::move(other.folder_)),
      lock_fd_(std::exchange(other.lock_fd_, -1)),
      listen_fd_(std::exchange(other.listen_fd_, -1)),
      watch_fd_(std::exchange(other.watch_fd_, -1)) {}

InstanceServer::~InstanceServer() {
  for (const int fd : {watch_fd_, listen_fd_, lock_fd_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

std::optional<std::string> InstanceServer::accept_hand_over() {
  Fd peer(accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC));
  if (peer.get() < 0 || !peer_is_same_user(peer.get())) {
    return std::nullopt;
  }
  setsockopt(peer.get(), SOL_SOCKET, SO_RCVTIMEO, &kPeerTimeout, sizeof kPeerTimeout);
  return read_to_end(peer.get());
}

void InstanceServer::watch_folder() {
  // A folder made anew needs a new watch; one still watched keeps its own.
  (void)inotify_add_watch(watch_fd_, folder_.c_str(), kRemovals);
}

void InstanceServer::restore() {
  alignas(inotify_event) char events[4096];
  while (read(watch_fd_, events, sizeof events) > 0) {
  }
  if (!prepare_private_folder(folder_)) {
    return;  // nothing to be done about it now; the next removal tries again
  }
  watch_folder();
  const std::filesystem::path lock_path = folder_ / kLockName;
  if (!same_file(lock_fd_, lock_path)) {
    // Someone may have taken a new lock file meanwhile: then that copy decides.
    if (Result<int> lock = open_lock(folder_); lock && flock(*lock, LOCK_EX | LOCK_NB) == 0) {
      close(std::exchange(lock_fd_, *lock));
    } else if (lock) {
      close(*lock);
      return;
    }
  }
  struct stat info {};
  if (lstat((folder_ / kSocketName).c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
    return;
  }
  if (Result<int> listener = make_listener(folder_)) {
    // The main loop watches the descriptor's number: the new socket takes it over.
    dup3(*listener, listen_fd_, O_CLOEXEC);
    close(*listener);
  }
}

Result<InstanceClaim> claim_instance(const std::filesystem::path& folder,
                                     std::string_view hand_over,
                                     std::chrono::milliseconds connect_wait) {
  if (Status prepared = prepare_private_folder(folder); !prepared) {
    return failure(prepared.error());
  }
  Result<int> opened = open_lock(folder);
  if (!opened) {
    return failure(opened.error());
  }
  Fd lock(*opened);
  if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      return failure(named_error((folder / kLockName).string()));
    }
    if (Status handed = hand_over_to_first(folder, hand_over, connect_wait); !handed) {
      return failure(handed.error());
    }
    return InstanceClaim(HandedOver{});
  }
  Fd watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (watch.get() < 0 || inotify_add_watch(watch.get(), folder.c_str(), kRemovals) < 0) {
    return failure(named_error(folder.string()));
  }
  Result<int> listener = make_listener(folder);
  if (!listener) {
    return failure(listener.error());
  }
  return InstanceClaim(InstanceServer(folder, lock.release(), *listener, watch.release()));
}

}  // namespace quillet
