#include "keyboard/listener_state.hpp"

#include "log/logging.hpp"
#include "text/unicode_text.hpp"

namespace quillet {

void push_typed_char(std::string& buffer, char32_t character) {
  text::append_utf8(character, buffer);
}

void pop_typed_char(std::string& buffer) {
  text::remove_last_character(buffer);
}

void clear_typed_buffer() {
  std::lock_guard guard(TYPED_BUFFER.lock);
  TYPED_BUFFER.text.clear();
}

void set_listener_enabled(bool enabled) {
  LISTENER_ENABLED.store(enabled);
  log::info(log::kTargetKeyboard, "🔑 监听器 {}", enabled ? "已启用" : "已禁用");
}

void reset_listener_state_for_tests() {
  LISTENER_ENABLED.store(true);
  REPLACING.store(false);
  MODIFIER_HELD.store(false);
  clear_typed_buffer();
}

}  // namespace quillet
