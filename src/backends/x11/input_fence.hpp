// Lets the key sender wait until the input hook has handled the keys it injected.
//
// The hook reads the desktop's events on a connection of its own, so an injected key can reach
// it after the injecting call has returned. An expansion run that ended before the hook saw its
// own Ctrl+V would let that "v" into the next typed word. So the sender follows its keys with a
// marker request on its connection, which the X server records after those keys; the hook
// reports each marker it reads with the id base of the client that sent it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace quillet {

class InputFence {
 public:
  using ClientBase = std::uint32_t;

  // Hook side. Markers sent while no hook listened are never read, so a starting hook counts
  // them as seen.
  void hook_started();
  void hook_stopped();
  void marker_seen(ClientBase client);

  // Sender side: counts a marker the client has just sent and returns its number.
  std::uint64_t marker_sent(ClientBase client);
  // True once the hook has read the client's marker `number`; false at once when no hook
  // listens, or after `limit`.
  bool wait_for_marker(ClientBase client, std::uint64_t number, std::chrono::milliseconds limit);
  // The client's connection is gone; its id base may be handed to another client.
  void forget(ClientBase client);

 private:
  struct Markers {
    std::uint64_t sent = 0;
    std::uint64_t seen = 0;
  };

  std::mutex lock_;
  std::condition_variable changed_;
  bool hook_listening_ = false;
  std::unordered_map<ClientBase, Markers> clients_;
};

}  // namespace quillet
