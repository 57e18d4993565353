// One running copy of the program per user: a lock and a Unix socket in a folder only the user
// can open. A later launch hands its working folder and arguments over the socket and ends; the
// first copy reads them and checks that the sender is the same user.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "files/file_handle.hpp"
#include "platform/hand_over.hpp"
#include "platform/single_instance.hpp"

namespace quillet {

// $XDG_RUNTIME_DIR/<identifier> when that variable names an absolute folder; else <identifier>
// in the user's cache folder ($XDG_CACHE_HOME, else .cache in the home folder, created when
// missing): a folder of the user's own home, which no other user can take first as they could
// a fixed name in the temporary folder.
Result<std::filesystem::path> instance_folder(std::string_view identifier);

// Creates the folder with mode 0700, or makes sure the one standing there is a real folder of
// this user that nobody else can open (its mode narrowed when needed). Errors name the folder.
Status prepare_private_folder(const std::filesystem::path& folder);

// This process's working folder and its arguments after the program name.
std::string current_working_folder();
std::vector<std::string> current_arguments();

// The first copy: holds the lock and listens. It also watches its folder: a cleaner of old
// files that removes the socket (or the lock, or the whole folder) would otherwise make the
// next launch unable to reach it.
class InstanceServer {
 public:
  InstanceServer(std::filesystem::path folder, files::FileHandle lock, files::FileHandle listener,
                 files::FileHandle watch)
      : folder_(std::move(folder)),
        lock_(std::move(lock)),
        listener_(std::move(listener)),
        watch_(std::move(watch)) {}

  // Non-blocking; readable when a later launch connects. It stays the same descriptor for the
  // whole run, also when restore() makes the socket anew.
  int listen_fd() const { return listener_.native(); }

  // Non-blocking; readable when something of the folder was removed; then call restore().
  int watch_fd() const { return watch_.native(); }

  // Takes one waiting connection: the text of a peer of the same user, or none (nothing
  // waiting, another user, or nothing readable within a short time).
  std::optional<std::string> accept_hand_over();

  // Makes the folder, the lock and the socket be there again, whichever of them went.
  void restore();

 private:
  std::filesystem::path folder_;
  // The listener is closed before the lock is let go.
  files::FileHandle lock_;
  files::FileHandle listener_;
  files::FileHandle watch_;
};

// Whoever holds the lock is the first copy: a launch that cannot hand over to it does not run
// beside it (a second tray icon, a second listener) but fails.
using InstanceClaim = std::variant<InstanceServer, HandedOver>;

// Takes the lock in the folder (prepared first). When another copy holds it, sends it the
// hand-over text, waiting for it to listen up to connect_wait; when it cannot be reached by
// then, fails naming the socket. Errors name the file or folder that failed.
Result<InstanceClaim> claim_instance(const std::filesystem::path& folder,
                                     std::string_view hand_over,
                                     std::chrono::milliseconds connect_wait);

}  // namespace quillet
