// The punctuation keys of the Windows layouts whose tables are known here. Windows names a
// layout's punctuation keys by a table of that layout, key position by key position, not by what
// they type: German's "#" beside Enter is VK_OEM_2 like the US "/", French's ":" is VK_OEM_2 and
// its "!" VK_OEM_8. The layouts are recognised by the names xkeyboard-config gives them; only
// variants that keep the plain layout's keys in place count.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillet::x11 {

struct OemKey {
  unsigned keycode;
  std::uint16_t virtual_key;
};

// Windows' punctuation keys of the layout with that name; empty when its table is not known.
std::span<const OemKey> windows_oem_keys(std::string_view layout_name);

// The key at the keycode in such a table, none where the table has no key there.
std::optional<std::uint16_t> oem_key_at(std::span<const OemKey> table, unsigned keycode);

}  // namespace quillet::x11
