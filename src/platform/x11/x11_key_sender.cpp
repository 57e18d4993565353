#include "platform/x11/x11_key_sender.hpp"

#include <chrono>
#include <cstdint>
#include <utility>

#include "log/logging.hpp"
#include "platform/x11/xlib_display.hpp"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace quillet {
namespace {

constexpr unsigned kScanCodeToKeycode = 8;
// A listening hook reads its events within milliseconds; a stalled one must not hang a run.
constexpr std::chrono::milliseconds kHookCatchUpLimit{1000};

}  // namespace

X11KeySender::X11KeySender(std::string display_name, std::shared_ptr<InputFence> fence)
    : display_name_(std::move(display_name)), fence_(std::move(fence)) {}

X11KeySender::~X11KeySender() {
  close_connection();
}

void X11KeySender::open_connection() {
  auto opened = x11::XConnection::open(display_name_);
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (!opened ||
      XTestQueryExtension(opened->display(), &event_base, &error_base, &major, &minor) == 0) {
    log::debug(log::kTargetKeyboard, "X11 key sender: no XTEST on display \"{}\"",
               x11::display_label(display_name_));
    return;
  }
  connection_ = std::move(opened);
  client_base_ = xcb_get_setup(XGetXCBConnection(connection_->display()))->resource_id_base;
}

void X11KeySender::close_connection() {
  if (connection_ && fence_) {
    fence_->forget(client_base_);
  }
  connection_.reset();
  held_keys_.reset();  // a new connection starts with nothing pressed
}

void X11KeySender::send(std::span<const KeyStroke> strokes) {
  std::lock_guard guard(lock_);
  if (connection_ && connection_->lost()) {
    close_connection();
  }
  if (!connection_) {
    open_connection();
    if (!connection_) {
      return;
    }
  }
  Display* display = connection_->display();
  for (const KeyStroke& stroke : strokes) {
    const unsigned keycode = static_cast<unsigned>(stroke.key) + kScanCodeToKeycode;
    XTestFakeKeyEvent(display, keycode, stroke.release ? False : True, CurrentTime);
    if (keycode < held_keys_.size()) {
      held_keys_.set(keycode, !stroke.release);
    }
  }
  // Never wait with a key down: a slow hook would stretch the press into the server's
  // autorepeat. The marker after the release covers the press as well.
  const bool wait = fence_ && held_keys_.none();
  std::uint64_t marker = 0;
  if (wait) {
    // Counted before it can reach the server, so the hook cannot read it first.
    marker = fence_->marker_sent(client_base_);
    XNoOp(display);
  }
  // A flush alone leaves the events queued in the server until its next request (seen with
  // Xvfb); the round trip makes it process them now.
  XSync(display, False);
  if (wait && !connection_->lost() &&
      !fence_->wait_for_marker(client_base_, marker, kHookCatchUpLimit)) {
    log::debug(log::kTargetKeyboard, "X11 key sender: no listening hook has read the keys");
  }
}

}  // namespace quillet
