#include "backends/x11/input_fence.hpp"

#include <algorithm>

namespace quillet {

void InputFence::hook_started() {
  std::lock_guard guard(lock_);
  hook_listening_ = true;
  for (auto& [client, markers] : clients_) {
    markers.seen = markers.sent;
  }
}

void InputFence::hook_stopped() {
  {
    std::lock_guard guard(lock_);
    hook_listening_ = false;
  }
  changed_.notify_all();
}

void InputFence::marker_seen(ClientBase client) {
  {
    std::lock_guard guard(lock_);
    const auto found = clients_.find(client);
    if (found == clients_.end()) {
      return;  // another program's no-op request
    }
    // A marker sent just before the hook started is counted twice; never run ahead of the sender.
    Markers& markers = found->second;
    markers.seen = std::min(markers.seen + 1, markers.sent);
  }
  changed_.notify_all();
}

std::uint64_t InputFence::marker_sent(ClientBase client) {
  std::lock_guard guard(lock_);
  return ++clients_[client].sent;
}

bool InputFence::wait_for_marker(ClientBase client, std::uint64_t number,
                                 std::chrono::milliseconds limit) {
  std::unique_lock guard(lock_);
  bool seen = false;
  changed_.wait_for(guard, limit, [&] {
    const auto found = clients_.find(client);
    seen = found != clients_.end() && found->second.seen >= number;
    return seen || !hook_listening_;
  });
  return seen;
}

void InputFence::forget(ClientBase client) {
  std::lock_guard guard(lock_);
  clients_.erase(client);
}

}  // namespace quillet
