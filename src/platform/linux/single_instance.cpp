#include "platform/linux/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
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

#include "platform/os_error.hpp"

namespace quillet {
namespace {

constexpr const char* kLockName = "instance.lock";
constexpr const char* kSocketName = "instance.sock";
// A hand-over larger than this is not a launch's working folder and arguments.
constexpr size_t kMaxHandOver = 1 << 20;
constexpr timeval kPeerTimeout{2, 0};

Result<sockaddr_un> socket_address(const std::filesystem::path& folder) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder / kSocketName).string();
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

Result<InstanceServer> listen_as_first(const std::filesystem::path& folder, Fd& lock) {
  Result<sockaddr_un> address = socket_address(folder);
  if (!address) {
    return failure(address.error());
  }
  Fd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (listener.get() < 0) {
    return failure(last_os_error_text());
  }
  // Whoever held the lock before has gone; its socket file is stale.
  unlink(address->sun_path);
  if (bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      listen(listener.get(), 8) != 0) {
    return failure(last_os_error_text());
  }
  return InstanceServer(lock.release(), listener.release());
}

// Connects to the first copy and hands over; false when it cannot be reached in time.
bool hand_over_to_first(const std::filesystem::path& folder, std::string_view text,
                        std::chrono::milliseconds connect_wait) {
  const Result<sockaddr_un> address = socket_address(folder);
  if (!address) {
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + connect_wait;
  for (;;) {
    Fd peer(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (peer.get() < 0) {
      return false;
    }
    if (connect(peer.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
      setsockopt(peer.get(), SOL_SOCKET, SO_RCVTIMEO, &kPeerTimeout, sizeof kPeerTimeout);
      setsockopt(peer.get(), SOL_SOCKET, SO_SNDTIMEO, &kPeerTimeout, sizeof kPeerTimeout);
      if (!peer_is_same_user(peer.get()) || !write_all(peer.get(), text)) {
        return false;
      }
      shutdown(peer.get(), SHUT_WR);
      // The first copy closes once it has read everything; then the hand-over is done.
      char ignored = 0;
      while (recv(peer.get(), &ignored, 1, 0) > 0) {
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
  return temp / (std::string(identifier) + "-" + std::to_string(geteuid()));
}

Status prepare_private_folder(const std::filesystem::path& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return failure(last_os_error_text());
  }
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) {
    return failure(last_os_error_text());
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
    return failure(folder.string() + " is not a folder of this user");
  }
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

InstanceServer::InstanceServer(InstanceServer&& other) noexcept
    : lock_fd_(std::exchange(other.lock_fd_, -1)),
      listen_fd_(std::exchange(other.listen_fd_, -1)) {}

InstanceServer::~InstanceServer() {
  if (listen_fd_ >= 0) {
    close(listen_fd_);
  }
  if (lock_fd_ >= 0) {
    close(lock_fd_);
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

Result<InstanceClaim> claim_instance(const std::filesystem::path& folder,
                                     std::string_view hand_over,
                                     std::chrono::milliseconds connect_wait) {
  if (Status prepared = prepare_private_folder(folder); !prepared) {
    return failure(prepared.error());
  }
  const std::filesystem::path lock_path = folder / kLockName;
  Fd lock(open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.get() < 0) {
    return failure(last_os_error_text());
  }
  if (flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
    Result<InstanceServer> server = listen_as_first(folder, lock);
    if (!server) {
      return failure(server.error());
    }
    return InstanceClaim(std::move(*server));
  }
  if (errno != EWOULDBLOCK) {
    return failure(last_os_error_text());
  }
  if (hand_over_to_first(folder, hand_over, connect_wait)) {
    return InstanceClaim(HandedOver{});
  }
  return InstanceClaim(Unreachable{});
}

}  // namespace quillet
