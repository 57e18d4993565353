// Whether the text a key produced in the foreground window is upper case: this, not the key,
// decides whether a letter enters the typed word as a capital.
#pragma once

#include <optional>
#include <string>

namespace quillet {

// False for no text or an empty one; otherwise true exactly when the first character is "A" to
// "Z" or has the Unicode property Uppercase (a Cyrillic capital under Shift counts).
bool key_text_is_uppercase(const std::optional<std::string>& text);

}  // namespace quillet
