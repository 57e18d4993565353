#include "x_driver.hpp"

#include <cstdio>
#include <cstdlib>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>

namespace quillet::testing {

struct XDriver::Impl {
  Display* display = nullptr;
  Window silent_owner = 0;
};

XDriver::XDriver() : impl_(std::make_unique<Impl>()) {
  impl_->display = XOpenDisplay(nullptr);
  if (impl_->display == nullptr) {
    std::fprintf(stderr, "x_driver: cannot open $DISPLAY\n");
    std::abort();
  }
}

XDriver::~XDriver() {
  if (impl_->silent_owner != 0) {
    XDestroyWindow(impl_->display, impl_->silent_owner);
  }
  XCloseDisplay(impl_->display);
}

void XDriver::key(unsigned keycode, bool press) {
  XTestFakeKeyEvent(impl_->display, keycode, press ? True : False, CurrentTime);
  XSync(impl_->display, False);
}

void XDriver::tap(unsigned keycode) {
  key(keycode, true);
  key(keycode, false);
}

void XDriver::motion(int x, int y) {
  XTestFakeMotionEvent(impl_->display, -1, x, y, CurrentTime);
  XSync(impl_->display, False);
}

void XDriver::button(unsigned button, bool press) {
  XTestFakeButtonEvent(impl_->display, button, press ? True : False, CurrentTime);
  XSync(impl_->display, False);
}

void XDriver::lock_group(unsigned group) {
  XkbLockGroup(impl_->display, XkbUseCoreKbd, group);
  XSync(impl_->display, False);
}

void XDriver::set_auto_repeat(unsigned delay_ms, unsigned interval_ms) {
  XAutoRepeatOn(impl_->display);
  XkbSetAutoRepeatRate(impl_->display, XkbUseCoreKbd, delay_ms, interval_ms);
  XSync(impl_->display, False);
}

void XDriver::lock_modifier(unsigned mask, bool locked) {
  XkbLockModifiers(impl_->display, XkbUseCoreKbd, mask, locked ? mask : 0);
  XSync(impl_->display, False);
}

void XDriver::own_clipboard_silently() {
  Display* display = impl_->display;
  impl_->silent_owner =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  // CurrentTime is enough for a test owner; it never reads its events, so it never answers.
  XSetSelectionOwner(display, clipboard, impl_->silent_owner, CurrentTime);
  XSync(display, False);
}

bool XDriver::has_record_extension() {
  int major = 0;
  int minor = 0;
  return XRecordQueryVersion(impl_->display, &major, &minor) != 0;
}

}  // namespace quillet::testing
