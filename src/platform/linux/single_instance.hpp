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

#include "files/file_handle.hpp"
#include "platform/result.hpp"

namespace quillet {

// $XDG_RUNTIME_DIR/<identifier> when that folder is set and absolute, else
// <temp>/<identifier>-<uid>.
std::filesystem::path instance_folder(std::string_view identifier);

// Creates the folder with mode 0700, or makes sure the one standing there is a real folder of
// this user that nobody else can open (its mode narrowed when needed).
Status prepare_private_folder(const std::filesystem::path& folder);

// The hand-over text: the working folder, then each argument, joined by "|".
std::string encode_hand_over(const std::string& working_folder,
                             const std::vector<std::string>& arguments);

// This process's working folder and its arguments after the program name.
std::string current_working_folder();
std::vector<std::string> current_arguments();

struct HandOver {
  std::string working_folder;
  std::vector<std::string> arguments;
};
HandOver decode_hand_over(std::string_view text);

// The first copy: holds the lock and listens.
class InstanceServer {
 public:
  InstanceServer(files::FileHandle lock, files::FileHandle listener)
      : lock_(std::move(lock)), listener_(std::move(listener)) {}

  // Non-blocking; readable when a later launch connects.
  int listen_fd() const { return listener_.native(); }

  // Takes one waiting connection: the text of a peer of the same user, or none (nothing
  // waiting, another user, or nothing readable within a short time).
  std::optional<std::string> accept_hand_over();

 private:
  // The listener is closed before the lock is let go.
  files::FileHandle lock_;
  files::FileHandle listener_;
};

struct HandedOver {};   // another copy runs and has the hand-over; this one ends
struct Unreachable {};  // another copy holds the lock but does not answer; this one runs on alone

using InstanceClaim = std::variant<InstanceServer, HandedOver, Unreachable>;

// Takes the lock in the folder (prepared first). When another copy holds it, sends it the
// hand-over text, waiting for it to listen up to connect_wait.
Result<InstanceClaim> claim_instance(const std::filesystem::path& folder,
                                     std::string_view hand_over,
                                     std::chrono::milliseconds connect_wait);

}  // namespace quillet
