#include "keyboard/key_classes.hpp"

#include <algorithm>

namespace quillet {
namespace {

struct KeyInfo {
  KeyClass key_class = KeyClass::Other;
  char character = 0;
};

// Every event on the desktop passes through this lookup, so it is one table read.
constexpr std::array<KeyInfo, 256> build_key_table() {
  std::array<KeyInfo, 256> table{};
  auto character = [&table](std::uint16_t key, char c) {
    table[key] = KeyInfo{KeyClass::Character, c};
  };
  for (std::uint16_t key = vk::kKey0; key <= vk::kKey9; ++key) {
    character(key, static_cast<char>('0' + (key - vk::kKey0)));
  }
  for (std::uint16_t key = vk::kKeyA; key <= vk::kKeyZ; ++key) {
    character(key, static_cast<char>('a' + (key - vk::kKeyA)));
  }
  character(vk::kOemMinus, '-');
  character(vk::kOemPlus, '=');
  character(vk::kOem4, '[');
  character(vk::kOem6, ']');
  character(vk::kOem1, ';');
  character(vk::kOem7, '\'');
  character(vk::kOem5, '\\');
  character(vk::kOemComma, ',');
  character(vk::kOemPeriod, '.');
  for (const TriggerKey& trigger : TRIGGER_KEYS) {
    table[trigger.key] = KeyInfo{KeyClass::Trigger, 0};
  }
  for (std::uint16_t key : MODIFIER_KEYS) {
    table[key] = KeyInfo{KeyClass::Modifier, 0};
  }
  table[vk::kBack] = KeyInfo{KeyClass::Backspace, 0};
  return table;
}

constexpr std::array<KeyInfo, 256> kKeyTable = build_key_table();

constexpr KeyInfo key_info(std::uint16_t key) {
  return key < kKeyTable.size() ? kKeyTable[key] : KeyInfo{};
}

}  // namespace

KeyClass classify_key(std::uint16_t key) {
  return key_info(key).key_class;
}

bool trigger_types_its_own_character(std::uint16_t key) {
  return std::ranges::any_of(TRIGGER_KEYS, [key](const TriggerKey& trigger) {
    return trigger.key == key && trigger.types_its_own_character;
  });
}

std::optional<char32_t> key_to_char(std::uint16_t key) {
  const KeyInfo info = key_info(key);
  if (info.key_class != KeyClass::Character) {
    return std::nullopt;
  }
  return static_cast<char32_t>(info.character);
}

}  // namespace quillet
