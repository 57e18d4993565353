// Synthetic keystrokes on Windows: one SendInput call per request, each stroke a keyboard record
// addressed by scan code, so that the focused application reads it under its own layout.
#pragma once

#include "platform/key_sender.hpp"

namespace quillet {

class SendInputKeySender final : public KeySender {
 public:
  void send(std::span<const KeyStroke> strokes) override;
};

}  // namespace quillet
