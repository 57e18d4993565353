// The global input hook on X11. An X RECORD context observes every key press, key release,
// pointer motion, button and wheel event of the whole desktop; nothing is grabbed, so the focused
// application receives every event unchanged. Keys are reported by their Windows virtual key as
// the active group's layout names them (layout_virtual_keys.hpp) and with the text they produce
// under the server's current keymap and the recorded modifier and group state; the keymap is
// read again whenever the server changes it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "backends/x11/input_fence.hpp"
#include "platform/input_hook.hpp"

namespace quillet {

class X11InputHook final : public InputHook {
 public:
  // Codes of the HookError "KeyHookError" (one RECORD context serves keyboard and mouse, so
  // "MouseHookError" never occurs here).
  enum FailureCode : std::uint32_t {
    kNoDisplay = 1,          // the display cannot be opened
    kNoRecordExtension = 2,  // the server has no RECORD extension
    kNoKeymap = 3,           // no XKB extension, or its keymap cannot be read
    kRecordFailed = 4,       // the RECORD context cannot be created or enabled
    kConnectionLost = 5,     // the X server went away while listening
  };

  // An empty name means $DISPLAY. Nothing is opened before listen(). With a fence, the hook
  // also reads the markers of the key senders that share it.
  explicit X11InputHook(std::string display_name = {}, std::shared_ptr<InputFence> fence = {});
  ~X11InputHook() override;
  X11InputHook(const X11InputHook&) = delete;
  X11InputHook& operator=(const X11InputHook&) = delete;

  Result<void, HookError> listen(Callback callback) override;

  // Also ends a listen() that has not begun yet, as soon as it begins.
  void stop() override;

 private:
  friend struct HookSession;

  std::string display_name_;
  std::shared_ptr<InputFence> fence_;
  // Guards the stop request and the session it ends; stop() may come from any thread.
  std::mutex lock_;
  bool stop_requested_ = false;
  struct HookSession* session_ = nullptr;
};

}  // namespace quillet
