// Synthetic keystrokes on X11 through XTEST. Backspace and Ctrl go at their PC positions (X
// keycode = scan code + 8), which no layout moves. The V of the paste goes to a key that types
// "v" in the active group, since applications match Ctrl+V by its symbol; when the group has
// none (a Russian layout alone, say), a spare keycode is bound to "v" for the stroke and given
// back its empty mapping a moment later, once the application has surely read the key. The
// connection is opened on first use and again after the server was lost. With a fence shared
// with the input hook, a send() that leaves no key down returns once the hook has handled every
// stroke so far, as the expansion run relies on: it stays marked busy until then, so its own
// keys never count as typed ones.
#pragma once

#include <bitset>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "backends/x11/input_fence.hpp"
#include "platform/key_sender.hpp"

struct xkb_context;

namespace quillet {

namespace x11 {
class XConnection;
}

class X11KeySender final : public KeySender {
 public:
  // How long a spare keycode keeps its "v" after the paste. An application translates a key
  // with the keymap it fetches when it reads the key, so giving the mapping back too early
  // would leave it a key without a symbol.
  static constexpr std::chrono::milliseconds kSpareKeyHold{1000};

  // An empty name means $DISPLAY.
  explicit X11KeySender(std::string display_name = {}, std::shared_ptr<InputFence> fence = {},
                        std::chrono::milliseconds spare_key_hold = kSpareKeyHold);
  ~X11KeySender() override;
  X11KeySender(const X11KeySender&) = delete;
  X11KeySender& operator=(const X11KeySender&) = delete;

  void send(std::span<const KeyStroke> strokes) override;

 private:
  struct SpareBinding {
    unsigned keycode = 0;
    std::chrono::steady_clock::time_point give_back_at;
  };

  void open_connection();
  void close_connection();
  unsigned keycode_of(const KeyStroke& stroke);
  unsigned paste_keycode();
  void give_back_spare();
  void run_give_back();

  std::string display_name_;
  std::shared_ptr<InputFence> fence_;
  std::chrono::milliseconds spare_key_hold_;
  std::mutex lock_;
  std::unique_ptr<x11::XConnection> connection_;
  InputFence::ClientBase client_base_ = 0;
  bool xkb_ready_ = false;
  std::bitset<256> held_keys_;  // by keycode: pressed and not yet released
  unsigned v_keycode_ = 0;      // where the last V stroke went

  struct ContextFree {
    void operator()(xkb_context* context) const;
  };
  std::unique_ptr<xkb_context, ContextFree> xkb_context_;

  // The spare keycode bound to "v", if any, and the thread that gives its mapping back.
  std::optional<SpareBinding> spare_;
  std::condition_variable spare_changed_;
  bool stopping_ = false;
  std::thread give_back_thread_;
};

}  // namespace quillet
