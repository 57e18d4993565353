// The global input hook on Windows: low-level keyboard and mouse hooks on the listening thread.
// Windows runs both hook procedures on that thread while it waits for a message; each event is
// reported and then passed on unchanged with CallNextHookEx. A key press carries the text the key
// produces in the foreground window, under that window's layout and keyboard state.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/input_hook.hpp"

namespace quillet {

class LowLevelInputHook final : public InputHook {
 public:
  LowLevelInputHook() = default;
  LowLevelInputHook(const LowLevelInputHook&) = delete;
  LowLevelInputHook& operator=(const LowLevelInputHook&) = delete;

  // The errors are "KeyHookError" and "MouseHookError" with the code from GetLastError. Returns
  // when stop() ends the wait for messages, or when waiting fails.
  Result<void, HookError> listen(Callback callback) override;

  // Posts WM_QUIT to the listening thread, which ends its wait; a listen() that has not begun yet
  // ends as soon as it begins.
  void stop() override;

 private:
  std::mutex lock_;
  bool stop_requested_ = false;
  std::uint32_t thread_id_ = 0;  // of the listening thread while it waits
};

}  // namespace quillet
