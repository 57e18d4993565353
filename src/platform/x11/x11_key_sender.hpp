// Synthetic keystrokes on X11 through XTEST, at the key positions of the PC scan codes (X keycode
// = scan code + 8), so the focused application reads them under its own layout. The connection
// is opened on first use and again after the server was lost.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/key_sender.hpp"

namespace quillet {

namespace x11 {
class XConnection;
}

class X11KeySender final : public KeySender {
 public:
  // An empty name means $DISPLAY.
  explicit X11KeySender(std::string display_name = {});
  ~X11KeySender() override;
  X11KeySender(const X11KeySender&) = delete;
  X11KeySender& operator=(const X11KeySender&) = delete;

  void send(std::span<const KeyStroke> strokes) override;

 private:
  std::string display_name_;
  std::mutex lock_;
  std::unique_ptr<x11::XConnection> connection_;
};

}  // namespace quillet
