// listen() on the listener thread alone, which it then keeps; stop() from any thread.
// Global observation of the user's keyboard and mouse. Events are observed and passed on,
// never swallowed or changed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace quillet {

enum class InputEventKind : std::uint8_t { KeyPress, KeyRelease, Mouse };

struct InputEvent {
  InputEventKind kind = InputEventKind::Mouse;
  // Windows virtual-key code of the key as the active layout names it, as Windows assigns them
  // (left and right modifiers told apart); 0 for mouse events.
  std::uint16_t key = 0;
  // Key presses only: the text the key produces under the current layout and modifier state;
  // none for keys without a character and for dead keys.
  std::optional<std::string> text;
};

struct HookError {
  std::string name;  // "KeyHookError" or "MouseHookError"
  std::uint32_t code = 0;
};

class InputHook {
 public:
  using Callback = std::function<void(const InputEvent&)>;

  virtual ~InputHook() = default;

  // Runs on the calling thread: installs the keyboard and then the mouse observation and calls
  // the callback synchronously for every event until the hook ends. Returns only then.
  virtual Result<void, HookError> listen(Callback callback) = 0;

  // Makes a running listen() return; safe from any thread.
  virtual void stop() = 0;
};

}  // namespace quillet
