#include "platform/x11/x11_key_sender.hpp"

#include <utility>

#include "lib/logging.hpp"
#include "platform/x11/xlib_display.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace quillet {
namespace {

constexpr unsigned kScanCodeToKeycode = 8;

}  // namespace

X11KeySender::X11KeySender(std::string display_name) : display_name_(std::move(display_name)) {}

X11KeySender::~X11KeySender() = default;

void X11KeySender::send(std::span<const KeyStroke> strokes) {
  std::lock_guard guard(lock_);
  if (connection_ && connection_->lost()) {
    connection_.reset();
  }
  if (!connection_) {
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
  }
  Display* display = connection_->display();
  for (const KeyStroke& stroke : strokes) {
    const unsigned keycode = static_cast<unsigned>(stroke.key) + kScanCodeToKeycode;
    XTestFakeKeyEvent(display, keycode, stroke.release ? False : True, CurrentTime);
  }
  // A flush alone leaves the events queued in the server until its next request (seen with
  // Xvfb); the round trip makes it process them now.
  XSync(display, False);
}

}  // namespace quillet
