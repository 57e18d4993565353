#include "backends/x11/xlib_display.hpp"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <mutex>

namespace quillet::x11 {

std::unique_ptr<XConnection> XConnection::open(const std::string& name) {
  static std::once_flag threads_once;
  std::call_once(threads_once, [] { XInitThreads(); });
  Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (display == nullptr) {
    return nullptr;
  }
  std::unique_ptr<XConnection> connection(new XConnection());
  connection->display_ = display;
  // Xlib's default reaction to a lost connection is exit(); here only this connection ends.
  XSetIOErrorExitHandler(display, &XConnection::on_lost, connection.get());
  return connection;
}

XConnection::~XConnection() {
  if (display_ != nullptr) {
    XCloseDisplay(display_);
  }
}

xcb_connection_t* XConnection::xcb_owning_events() const {
  XSetEventQueueOwner(display_, XCBOwnsEventQueue);
  return XGetXCBConnection(display_);
}

void XConnection::on_lost(_XDisplay* /*display*/, void* self) {
  static_cast<XConnection*>(self)->lost_.store(true);
}

std::string display_label(const std::string& name) {
  if (!name.empty()) {
    return name;
  }
  const char* from_environment = std::getenv("DISPLAY");
  return from_environment != nullptr ? from_environment : "";
}

}  // namespace quillet::x11
