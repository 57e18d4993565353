// The engine's process-wide state: the expansion switch, the busy flag of a running expansion,
// whether a modifier key is down, and the word being typed. Nothing here is ever saved.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace quillet {

// Expansion switched on; on at every start. Changed only through set_listener_enabled.
inline std::atomic<bool> LISTENER_ENABLED{true};

// An expansion run is under way: the listener ignores every event until it ends.
inline std::atomic<bool> REPLACING{false};

// A modifier key was pressed and no modifier key released since: key presses are shortcuts.
inline std::atomic<bool> MODIFIER_HELD{false};

// The word being typed (UTF-8). Only characters of the key table, never white space.
struct TypedBuffer {
  std::mutex lock;
  std::string text;  // guarded by lock
};

inline TypedBuffer TYPED_BUFFER;

// Append one character / remove the last one. The caller holds TYPED_BUFFER.lock.
void push_typed_char(std::string& buffer, char32_t character);
void pop_typed_char(std::string& buffer);

// Empties the buffer under its lock.
void clear_typed_buffer();

// Stores the switch and logs it; the buffer and the other flags stay as they are.
void set_listener_enabled(bool enabled);

// Flags and buffer back to their start values.
void reset_listener_state_for_tests();

}  // namespace quillet
