#include "backends/win32/send_input_key_sender.hpp"

#include <windows.h>

#include <vector>

namespace quillet {

void SendInputKeySender::send(std::span<const KeyStroke> strokes) {
  std::vector<INPUT> records(strokes.size());
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const auto scan = static_cast<WORD>(strokes[i].key);
    KEYBDINPUT& key = records[i].ki;
    records[i].type = INPUT_KEYBOARD;
    key.wScan = scan;
    // Windows ignores wVk when KEYEVENTF_SCANCODE is set. Wine 8 does not: a record with virtual
    // key 0 reaches no application there, so the key of that scan code goes along.
    key.wVk = static_cast<WORD>(MapVirtualKeyW(scan, MAPVK_VSC_TO_VK));
    key.dwFlags = KEYEVENTF_SCANCODE | (strokes[i].release ? KEYEVENTF_KEYUP : 0);
    key.time = 0;
    key.dwExtraInfo = 0;
  }
  if (!records.empty()) {
    SendInput(static_cast<UINT>(records.size()), records.data(), sizeof(INPUT));
  }
}

}  // namespace quillet
