#include "keyboard/input_event_handler.hpp"

#include <utility>

#include "keyboard/expansion.hpp"
#include "keyboard/key_classes.hpp"
#include "keyboard/key_text_case.hpp"
#include "keyboard/listener_state.hpp"
#include "text/unicode_text.hpp"

namespace quillet {
void handle_input_event(const App& app, const InputEvent& event) {
  static const ExpansionLauncher detached_thread = start_expansion_thread;
  handle_input_event(app, event, detached_thread);
}

void handle_input_event(const App& app, const InputEvent& event, const ExpansionLauncher& launch) {
  // While a run is under way its own synthetic keys come through here too.
  if (REPLACING.load()) {
    return;
  }
  if (!LISTENER_ENABLED.load()) {
    return;
  }
  if (event.kind != InputEventKind::KeyPress) {
    if (event.kind == InputEventKind::KeyRelease && classify_key(event.key) == KeyClass::Modifier) {
      MODIFIER_HELD.store(false);
    }
    return;
  }
  const KeyClass key_class = classify_key(event.key);
  if (key_class == KeyClass::Modifier) {
    MODIFIER_HELD.store(true);
    return;
  }
  // A shortcut neither adds to nor ends the word.
  if (MODIFIER_HELD.load()) {
    return;
  }

  std::unique_lock guard(TYPED_BUFFER.lock);
  std::string& buffer = TYPED_BUFFER.text;
  switch (key_class) {
    case KeyClass::Trigger: {
      if (buffer.empty()) {
        return;
      }
      std::string word = std::exchange(buffer, std::string());
      guard.unlock();
      const bool extra = trigger_types_its_own_character(event.key);
      REPLACING.store(true);
      launch(ExpansionJob{app, std::move(word), extra});
      return;
    }
    case KeyClass::Backspace:
      pop_typed_char(buffer);
      return;
    case KeyClass::Character: {
      const char32_t character = *key_to_char(event.key);
      if (key_text_is_uppercase(event.text)) {
        text::append_upper_case(character, buffer);
      } else {
        push_typed_char(buffer, character);
      }
      return;
    }
    case KeyClass::Modifier:
    case KeyClass::Other:
      buffer.clear();
      return;
  }
}

}  // namespace quillet
