/*
 * Implements the test driver on Xlib behind a pimpl, so the test files never see Xlib's macros.
 * XDriver owns one connection: it fakes keys, motion and buttons through XTEST, changes XKB group,
 * lock and repeat state, reads the core keyboard mapping, and asks the CLIPBOARD owner for
 * conversions, waiting at most two seconds for a reply. Each input or state call ends in XSync, so
 * the server has handled the request before the test's next step. ClipboardServer opens a second
 * connection, takes CLIPBOARD, and answers requests on a background thread from a fixed list of
 * forms, recording every target asked for under a mutex. Either constructor aborts the process
 * when $DISPLAY cannot be opened.
 */
#include "x_driver.hpp"

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>

namespace quillet::testing {

// silent_owner stays 0 until own_clipboard_silently creates the window; the destructor uses that 0
// to know nothing needs destroying.
struct XDriver::Impl {
  Display* display = nullptr;
  Window silent_owner = 0;
};

// Aborts rather than throws, so the tests can never run against a missing server.
XDriver::XDriver() : impl_(std::make_unique<Impl>()) {
  impl_->display = XOpenDisplay(nullptr);
  if (impl_->display == nullptr) {
    std::fprintf(stderr, "x_driver: cannot open $DISPLAY\n");
    std::abort();
  }
}

// The silent owner window is destroyed while the connection is still open, then the connection is
// closed.
XDriver::~XDriver() {
  if (impl_->silent_owner != 0) {
    XDestroyWindow(impl_->display, impl_->silent_owner);
  }
  XCloseDisplay(impl_->display);
}

// CurrentTime asks XTEST for no delay; XSync waits until the server has processed the fake event
// before returning.
void XDriver::key(unsigned keycode, bool press) {
  XTestFakeKeyEvent(impl_->display, keycode, press ? True : False, CurrentTime);
  XSync(impl_->display, False);
}

// The press and the release are each synced, so the server sees them in that order.
void XDriver::tap(unsigned keycode) {
  key(keycode, true);
  key(keycode, false);
}

void XDriver::motion(int x, int y) {
  // A screen of -1 lets XTEST move the pointer on the screen it is already on.
  XTestFakeMotionEvent(impl_->display, -1, x, y, CurrentTime);
  XSync(impl_->display, False);
}

void XDriver::button(unsigned button, bool press) {
  XTestFakeButtonEvent(impl_->display, button, press ? True : False, CurrentTime);
  XSync(impl_->display, False);
}

// The group is set as an absolute locked group on the core keyboard, not as a step from the
// current one.
void XDriver::lock_group(unsigned group) {
  XkbLockGroup(impl_->display, XkbUseCoreKbd, group);
  XSync(impl_->display, False);
}

// Repeat is turned on globally first; otherwise the delay and interval set next would have no keys
// repeating at them.
void XDriver::set_auto_repeat(unsigned delay_ms, unsigned interval_ms) {
  XAutoRepeatOn(impl_->display);
  XkbSetAutoRepeatRate(impl_->display, XkbUseCoreKbd, delay_ms, interval_ms);
  XSync(impl_->display, False);
}

// Only bits in mask are affected, and they are set to mask or cleared with 0. For example
// kNumLockMask (0x10) locked sends affect 0x10 and value 0x10; unlocked sends value 0, and Caps
// Lock is left as it was.
void XDriver::lock_modifier(unsigned mask, bool locked) {
  XkbLockModifiers(impl_->display, XkbUseCoreKbd, mask, locked ? mask : 0);
  XSync(impl_->display, False);
}

// The window selects no events and this connection never reads them, so a SelectionRequest sent to
// it gets no reply and a requestor can only time out.
void XDriver::own_clipboard_silently() {
  Display* display = impl_->display;
  impl_->silent_owner =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  // CurrentTime is enough for a test owner; it never reads its events, so it never answers.
  XSetSelectionOwner(display, clipboard, impl_->silent_owner, CurrentTime);
  XSync(display, False);
}

// XRecordQueryVersion returns nonzero only when the server has RECORD; the version numbers are
// thrown away.
bool XDriver::has_record_extension() {
  int major = 0;
  int minor = 0;
  return XRecordQueryVersion(impl_->display, &major, &minor) != 0;
}

// Sync first, so requests still queued on this connection are processed before the mapping is
// read.
std::vector<unsigned> XDriver::keycodes_with(unsigned long keysym) {
  Display* display = impl_->display;
  XSync(display, False);
  int first = 0;
  int last = 0;
  XDisplayKeycodes(display, &first, &last);
  int per_keycode = 0;
  KeySym* symbols =
      XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &per_keycode);
  std::vector<unsigned> found;
  // The mapping is one row of per_keycode keysyms for each keycode. For example, with first 8 and
  // 7 per keycode, keycode 10's row starts at (10-8)*7 = 14. A null mapping yields an empty list.
  for (int key = first; symbols != nullptr && key <= last; ++key) {
    for (int i = 0; i < per_keycode; ++i) {
      if (symbols[(key - first) * per_keycode + i] == keysym) {
        found.push_back(static_cast<unsigned>(key));
        // Stop at the first match, so a keycode holding the keysym in several columns is listed
        // once.
        break;
      }
    }
  }
  XFree(symbols);
  return found;
}

namespace {

// Atom 0 (None) is never sent to XGetAtomName; a failed lookup gives an empty string.
std::string atom_name(Display* display, Atom atom) {
  if (atom == 0) {
    return "None";
  }
  char* name = XGetAtomName(display, atom);
  std::string text = name != nullptr ? name : "";
  XFree(name);
  return text;
}

// Waits for an event of the type on the window, with a deadline; false on time-out.
bool wait_for_event(Display* display, Window window, int type, XEvent* event,
                    std::chrono::milliseconds limit) {
  // Events for other windows or of other types stay queued, so they are still there for later
  // callers.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (XCheckTypedWindowEvent(display, window, type, event) != 0) {
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd watched{ConnectionNumber(display), POLLIN, 0};
    // Each wait is capped at 50 ms, so the deadline is checked again even when the socket stays
    // quiet.
    poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    // QueuedAfterReading reads whatever arrived on the socket into Xlib's queue, so the next
    // XCheckTypedWindowEvent can find it.
    XEventsQueued(display, QueuedAfterReading);
  }
}

}  // namespace

// A fresh window acts as the requestor for each call. The owner writes its reply into the
// QUILLET_TEST_ANSWER property on that window and sends SelectionNotify; a property of None in
// that event means the owner refused.
std::optional<XDriver::Answer> XDriver::convert_clipboard(const std::string& target) {
  Display* display = impl_->display;
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  const Atom property = XInternAtom(display, "QUILLET_TEST_ANSWER", False);
  XConvertSelection(display, clipboard, XInternAtom(display, target.c_str(), False), property,
                    window, CurrentTime);
  XFlush(display);
  std::optional<Answer> answer;
  XEvent event;
  if (wait_for_event(display, window, SelectionNotify, &event, std::chrono::seconds(2)) &&
      event.xselection.property != 0) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Delete is True, so the property is removed as it is read. The length is counted in 32-bit
    // units, so up to 64 MiB is read in one call.
    if (XGetWindowProperty(display, window, property, 0, 1 << 24, True, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success) {
      // Xlib returns format-32 data as longs. For example, two atoms read on a platform with
      // 8-byte longs give count 2 times 8 = 16 bytes.
      const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
      answer = Answer{atom_name(display, type),
                      std::string(reinterpret_cast<const char*>(data), count * unit)};
      XFree(data);
    }
  }
  // The requestor window is destroyed and synced whether or not an answer came.
  XDestroyWindow(display, window);
  XSync(display, False);
  return answer;
}

// The bytes are copied, because XTextProperty needs a mutable buffer. The type name is turned back
// into an atom, so Xlib picks the decoding from it; only the first string of the resulting list is
// returned.
std::optional<std::string> XDriver::decode_text(const Answer& answer) {
  Display* display = impl_->display;
  std::string bytes = answer.bytes;
  XTextProperty property{reinterpret_cast<unsigned char*>(bytes.data()),
                         XInternAtom(display, answer.type.c_str(), False), 8,
                         static_cast<unsigned long>(bytes.size())};
  char** list = nullptr;
  int count = 0;
  if (Xutf8TextPropertyToTextList(display, &property, &list, &count) != Success || count < 1) {
    return std::nullopt;
  }
  std::string text = list[0];
  XFreeStringList(list);
  return text;
}

// forms are fixed before the thread starts and only read afterwards. requests is shared with the
// test thread and is touched only under lock. stopping is the destructor's signal to the thread.
struct ClipboardServer::Impl {
  Display* display = nullptr;
  Window window = 0;
  std::vector<Form> forms;
  std::atomic<bool> stopping{false};
  mutable std::mutex lock;
  std::vector<std::string> requests;
  std::thread thread;

  // The target is recorded before the reply is sent, so requests() already lists it once the
  // requestor has its answer.
  void answer(const XSelectionRequestEvent& request) {
    const std::string target = atom_name(display, request.target);
    {
      std::lock_guard guard(lock);
      requests.push_back(target);
    }
    XSelectionEvent notify{};
    notify.type = SelectionNotify;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.time = request.time;
    notify.property = 0;
    // TARGETS is answered with the atoms of every form in order, as 32-bit atom data.
    if (target == "TARGETS") {
      std::vector<Atom> atoms;
      for (const Form& form : forms) {
        atoms.push_back(XInternAtom(display, form.target.c_str(), False));
      }
      XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(atoms.data()),
                      static_cast<int>(atoms.size()));
      notify.property = request.property;
    }
    // A target that matches no form leaves property at None, which tells the requestor it was
    // refused.
    for (const Form& form : forms) {
      if (form.target == target) {
        XChangeProperty(display, request.requestor, request.property,
                        XInternAtom(display, form.type.c_str(), False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(form.bytes.data()),
                        static_cast<int>(form.bytes.size()));
        notify.property = request.property;
      }
    }
    // An event mask of 0 delivers the notify to the client that created the requestor window.
    XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&notify));
    XFlush(display);
  }

  // Drains every queued event, then sleeps up to 20 ms on the socket, so a stop request is noticed
  // within about that time.
  void run() {
    while (!stopping.load()) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
          answer(event.xselectionrequest);
        }
      }
      pollfd watched{ConnectionNumber(display), POLLIN, 0};
      poll(&watched, 1, 20);
    }
  }
};

// Ownership is taken and synced before the thread starts, so a conversion made right after
// construction already finds this owner.
ClipboardServer::ClipboardServer(std::vector<Form> forms) : impl_(std::make_unique<Impl>()) {
  impl_->forms = std::move(forms);
  impl_->display = XOpenDisplay(nullptr);
  if (impl_->display == nullptr) {
    std::fprintf(stderr, "x_driver: cannot open $DISPLAY\n");
    std::abort();
  }
  Display* display = impl_->display;
  impl_->window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False), impl_->window, CurrentTime);
  XSync(display, False);
  // The thread captures this and reads through impl_, so the object must outlive the thread, which
  // the destructor ensures by joining.
  impl_->thread = std::thread([this] { impl_->run(); });
}

// The thread is joined before the window and the display go away, since it keeps using both until
// it sees stopping.
ClipboardServer::~ClipboardServer() {
  impl_->stopping.store(true);
  impl_->thread.join();
  XDestroyWindow(impl_->display, impl_->window);
  XCloseDisplay(impl_->display);
}

// Returns a copy taken under the lock, so the caller never shares the vector with the serving
// thread.
std::vector<std::string> ClipboardServer::requests() const {
  std::lock_guard guard(impl_->lock);
  return impl_->requests;
}

}  // namespace quillet::testing
