// Synthetic keystrokes on X11 through XTEST, at the key positions of the PC scan codes (X keycode
// = scan code + 8), so the focused application reads them under its own layout. The connection
// is opened on first use and again after the server was lost. With a fence shared with the
// input hook, a send() that leaves no key down returns once the hook has handled every stroke
// so far, as the expansion run relies on: it stays marked busy until then, so its own keys
// never count as typed ones.
#pragma once

#include <bitset>
#include <memory>
#include <mutex>
#include <string>

#include "platform/key_sender.hpp"
#include "platform/x11/input_fence.hpp"

namespace quillet {

namespace x11 {
class XConnection;
}

class X11KeySender final : public KeySender {
 public:
  // An empty name means $DISPLAY.
  explicit X11KeySender(std::string display_name = {}, std::shared_ptr<InputFence> fence = {});
  ~X11KeySender() override;
  X11KeySender(const X11KeySender&) = delete;
  X11KeySender& operator=(const X11KeySender&) = delete;

  void send(std::span<const KeyStroke> strokes) override;

 private:
  void open_connection();
  void close_connection();

  std::string display_name_;
  std::shared_ptr<InputFence> fence_;
  std::mutex lock_;
  std::unique_ptr<x11::XConnection> connection_;
  InputFence::ClientBase client_base_ = 0;
  std::bitset<256> held_keys_;  // by keycode: pressed and not yet released
};

}  // namespace quillet
