#include "backends/x11/x11_key_sender.hpp"

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <utility>

#include "backends/x11/paste_key.hpp"
#include "backends/x11/xlib_display.hpp"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace quillet {
namespace {

constexpr unsigned kScanCodeToKeycode = 8;
// A listening hook reads its events within milliseconds; a stalled one must not hang a run.
constexpr std::chrono::milliseconds kHookCatchUpLimit{1000};

template <class T, void (*Free)(T*)>
struct Unref {
  void operator()(T* object) const { Free(object); }
};
using KeymapPtr = std::unique_ptr<xkb_keymap, Unref<xkb_keymap, xkb_keymap_unref>>;
using StatePtr = std::unique_ptr<xkb_state, Unref<xkb_state, xkb_state_unref>>;

// True while the keycode holds the "v" that the sender bound to it (the server fills in its
// capital and repeats both for each group), and nothing else.
bool holds_our_binding(Display* display, unsigned keycode) {
  int per_keycode = 0;
  KeySym* symbols = XGetKeyboardMapping(display, static_cast<KeyCode>(keycode), 1, &per_keycode);
  if (symbols == nullptr) {
    return false;
  }
  bool ours = per_keycode >= 1 && symbols[0] == x11::kKeysymV;
  for (int i = 1; i < per_keycode; ++i) {
    ours = ours && (symbols[i] == x11::kKeysymV || symbols[i] == XK_V || symbols[i] == NoSymbol);
  }
  XFree(symbols);
  return ours;
}

}  // namespace

void X11KeySender::ContextFree::operator()(xkb_context* context) const {
  xkb_context_unref(context);
}

X11KeySender::X11KeySender(std::string display_name, std::shared_ptr<InputFence> fence,
                           std::chrono::milliseconds spare_key_hold)
    : display_name_(std::move(display_name)),
      fence_(std::move(fence)),
      spare_key_hold_(spare_key_hold),
      xkb_context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

X11KeySender::~X11KeySender() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  spare_changed_.notify_all();
  if (give_back_thread_.joinable()) {
    give_back_thread_.join();
  }
  std::lock_guard guard(lock_);
  give_back_spare();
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
    return;  // no display or no XTEST: the keys go nowhere
  }
  connection_ = std::move(opened);
  xcb_connection_t* xcb = XGetXCBConnection(connection_->display());
  client_base_ = xcb_get_setup(xcb)->resource_id_base;
  xkb_ready_ = xkb_x11_setup_xkb_extension(
                   xcb, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr) == 1;
}

void X11KeySender::close_connection() {
  if (connection_ && fence_) {
    fence_->forget(client_base_);
  }
  connection_.reset();
  xkb_ready_ = false;
  spare_.reset();      // bound on a server that is gone
  held_keys_.reset();  // a new connection starts with nothing pressed
}

unsigned X11KeySender::keycode_of(const KeyStroke& stroke) {
  if (stroke.key != ScanCode::V) {
    return static_cast<unsigned>(stroke.key) + kScanCodeToKeycode;
  }
  // A release goes to the key that was pressed, whatever the keymap says by now.
  if (!stroke.release || !held_keys_.test(v_keycode_)) {
    v_keycode_ = paste_keycode();
  }
  return v_keycode_;
}

// A key that types "v" in the active group, read from the server's keymap and state as they
// are now, so a layout switched a moment ago counts.
unsigned X11KeySender::paste_keycode() {
  const unsigned at_position = x11::kVPositionKeycode;
  if (!xkb_ready_ || !xkb_context_) {
    return at_position;
  }
  xcb_connection_t* xcb = XGetXCBConnection(connection_->display());
  const std::int32_t device = xkb_x11_get_core_keyboard_device_id(xcb);
  KeymapPtr keymap(device < 0 ? nullptr
                              : xkb_x11_keymap_new_from_device(xkb_context_.get(), xcb, device,
                                                               XKB_KEYMAP_COMPILE_NO_FLAGS));
  StatePtr state(keymap ? xkb_x11_state_new_from_device(keymap.get(), xcb, device) : nullptr);
  if (!state) {
    return at_position;
  }
  const auto now = std::chrono::steady_clock::now();
  if (const auto key = x11::key_typing(keymap.get(), state.get(), x11::kKeysymV, at_position)) {
    if (spare_ && spare_->keycode == *key) {
      spare_->give_back_at = now + spare_key_hold_;  // still bound from a paste just before
    }
    return *key;
  }
  const auto spare = x11::spare_keycode(keymap.get());
  if (!spare) {
    return at_position;  // every keycode is taken: the V position is the best left
  }
  KeySym v = x11::kKeysymV;
  XChangeKeyboardMapping(connection_->display(), static_cast<int>(*spare), 1, &v, 1);
  spare_ = SpareBinding{*spare, now + spare_key_hold_};
  if (!give_back_thread_.joinable()) {
    give_back_thread_ = std::thread([this] { run_give_back(); });
  }
  spare_changed_.notify_all();
  return *spare;
}

// Called with the lock held. Leaves a keycode alone that someone else has mapped meanwhile.
void X11KeySender::give_back_spare() {
  if (!spare_) {
    return;
  }
  const unsigned keycode = spare_->keycode;
  spare_.reset();
  if (!connection_ || connection_->lost()) {
    return;
  }
  Display* display = connection_->display();
  if (holds_our_binding(display, keycode)) {
    KeySym nothing = NoSymbol;
    XChangeKeyboardMapping(display, static_cast<int>(keycode), 1, &nothing, 1);
  }
  XSync(display, False);
}

void X11KeySender::run_give_back() {
  std::unique_lock guard(lock_);
  while (!stopping_) {
    if (!spare_) {
      spare_changed_.wait(guard);
    } else if (std::chrono::steady_clock::now() >= spare_->give_back_at) {
      give_back_spare();
    } else {
      spare_changed_.wait_until(guard, spare_->give_back_at);
    }
  }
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
    const unsigned keycode = keycode_of(stroke);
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
  if (wait && !connection_->lost()) {
    // Without a listening hook nothing reads the keys; the wait then ends at its limit.
    (void)fence_->wait_for_marker(client_base_, marker, kHookCatchUpLimit);
  }
}

}  // namespace quillet
