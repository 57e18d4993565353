// How the listener sorts key presses: trigger keys end a word, modifier keys make shortcuts,
// character keys add their unshifted US character, everything else ends the word.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/virtual_keys.hpp"

namespace quillet {

// The keys that end a typed word and start its expansion. Tab and "/" also put their own
// character into the application before the run starts, so the run erases one more character.
struct TriggerKey {
  std::uint16_t key = 0;
  bool types_its_own_character = false;
};

inline constexpr std::array<TriggerKey, 4> TRIGGER_KEYS = {{
    {vk::kTab, true},
    {vk::kOem2, true},
    {vk::kEnd, false},
    {vk::kNext, false},
}};

// Shift is deliberately not here: a Shift press ends the word like any other key.
inline constexpr std::array<std::uint16_t, 6> MODIFIER_KEYS = {
    vk::kLMenu, vk::kRMenu, vk::kLControl, vk::kRControl, vk::kLWin, vk::kRWin};

enum class KeyClass : std::uint8_t { Trigger, Modifier, Backspace, Character, Other };

KeyClass classify_key(std::uint16_t key);

// Whether a trigger key's own character reached the focused application; false for other keys.
bool trigger_types_its_own_character(std::uint16_t key);

// The character the key adds to the typed word, whatever the active layout: the unshifted
// character of the US layout, letters in lower case. None for keys outside the table.
std::optional<char32_t> key_to_char(std::uint16_t key);

}  // namespace quillet
