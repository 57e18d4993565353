// Own Xlib connections: every thread that talks to the X server opens its own, and a lost
// server ends that connection's work instead of the whole process.
#pragma once

#include <atomic>
#include <memory>
#include <string>

struct _XDisplay;
struct xcb_connection_t;

namespace quillet::x11 {

class XConnection {
 public:
  // Opens the named display, $DISPLAY when the name is empty; null when it cannot be opened.
  static std::unique_ptr<XConnection> open(const std::string& name);

  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  _XDisplay* display() const { return display_; }

  // The connection underneath, with its events left to xcb: for code that reads events with
  // xcb and calls Xlib only for what xcb lacks (text conversions).
  xcb_connection_t* xcb_owning_events() const;

  // True once the connection has failed (server gone); its requests then do nothing.
  bool lost() const { return lost_.load(); }

 private:
  XConnection() = default;
  static void on_lost(_XDisplay* display, void* self);

  _XDisplay* display_ = nullptr;
  std::atomic<bool> lost_{false};
};

// The display's name for messages: the given one, else $DISPLAY.
std::string display_label(const std::string& name);

}  // namespace quillet::x11
