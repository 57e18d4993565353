// Any thread: the expansion run sends from its own thread; calls may overlap.
// Synthetic keystrokes. Backspace and Ctrl are addressed by key position (PC scan code), which
// every layout leaves in place; V stands for the key that pastes with Ctrl under the active
// layout, which a backend finds where its system needs (on X11 the key that types "v").
#pragma once

#include <cstdint>
#include <span>

namespace quillet {

enum class ScanCode : std::uint16_t { Backspace = 0x0E, LeftCtrl = 0x1D, V = 0x2F };

struct KeyStroke {
  ScanCode key;
  bool release = false;
};

class KeySender {
 public:
  virtual ~KeySender() = default;

  // Injects the strokes in order, as one request. Failures are not reported.
  virtual void send(std::span<const KeyStroke> strokes) = 0;
};

}  // namespace quillet
