#include "backends/x11/x11_input_hook.hpp"

#include <utility>

#include "backends/x11/key_translator.hpp"
#include "backends/x11/xlib_display.hpp"
#include "log/logging.hpp"

namespace quillet {
namespace {
// Xlib defines KeyPress and KeyRelease as macros; name the event kinds before it is included.
constexpr InputEventKind kKeyPressKind = InputEventKind::KeyPress;
constexpr InputEventKind kKeyReleaseKind = InputEventKind::KeyRelease;
}  // namespace
}  // namespace quillet

// X headers last: they define macros (None, Status, ...) that project headers must not see.
#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

namespace quillet {

// One listen(): the callback, the keymap, and the control connection that ends the context.
struct HookSession {
  X11InputHook& hook;
  InputHook::Callback callback;
  x11::KeyTranslator translator;
  Display* control = nullptr;
  XRecordContext context = 0;
  int xkb_event_base = 0;
  InputFence* fence = nullptr;

  // Called with the hook's lock held: ends the blocking XRecordEnableContext.
  void disable() const {
    XRecordDisableContext(control, context);
    XFlush(control);
  }

  // A stop() that came before the context was enabled ends it as soon as it starts.
  void on_start() const {
    if (fence != nullptr) {
      fence->hook_started();
    }
    std::lock_guard guard(hook.lock_);
    if (hook.stop_requested_) {
      disable();
    }
  }
};

namespace {

constexpr unsigned kEventTypeMask = 0x7f;  // the top bit marks events sent with SendEvent

bool is_keymap_change(const XEvent& event, int xkb_event_base) {
  if (event.type != xkb_event_base) {
    return false;
  }
  const auto& xkb = reinterpret_cast<const XkbAnyEvent&>(event);
  return xkb.xkb_type == XkbNewKeyboardNotify || xkb.xkb_type == XkbMapNotify;
}

// Keymap changes arrive on the control connection; read them before translating a key.
void follow_keymap_changes(HookSession& session) {
  bool changed = false;
  while (XPending(session.control) > 0) {
    XEvent event;
    XNextEvent(session.control, &event);
    changed = changed || is_keymap_change(event, session.xkb_event_base);
  }
  if (changed) {
    // A keymap that cannot be read leaves the old one in use.
    (void)session.translator.load(XGetXCBConnection(session.control));
  }
}

InputEvent to_input_event(HookSession& session, const xEvent& event) {
  InputEvent input;
  const unsigned type = event.u.u.type & kEventTypeMask;
  if (type != KeyPress && type != KeyRelease) {
    return input;  // pointer motion, button press or release, wheel: a mouse event
  }
  follow_keymap_changes(session);
  const unsigned keycode = event.u.u.detail;
  x11::KeyMeaning meaning = session.translator.translate(keycode, event.u.keyButtonPointer.state);
  input.key = meaning.virtual_key;
  if (type == KeyPress) {
    input.kind = kKeyPressKind;
    input.text = std::move(meaning.text);
  } else {
    input.kind = kKeyReleaseKind;
  }
  return input;
}

// The engine logs the failure with its code.
tl::unexpected<HookError> hook_failure(std::uint32_t code) {
  return tl::unexpected(HookError{"KeyHookError", code});
}

}  // namespace

namespace {

void on_recorded(XPointer closure, XRecordInterceptData* data) {
  auto& session = *reinterpret_cast<HookSession*>(closure);
  if (data->category == XRecordStartOfData) {
    session.on_start();
  } else if (data->category == XRecordFromServer &&
             static_cast<std::size_t>(data->data_len) * 4 >= sizeof(xEvent)) {
    try {
      session.callback(to_input_event(session, *reinterpret_cast<const xEvent*>(data->data)));
    } catch (...) {
      // The callback runs inside Xlib's reply processing; nothing may unwind through it.
      log::error(log::kTargetKeyboard, "X11 input hook: the event callback failed");
    }
  } else if (data->category == XRecordFromClient && data->data_len > 0 &&
             data->data[0] == X_NoOperation && session.fence != nullptr) {
    // Recorded after the keys its sender injected before it, so those have been handled.
    session.fence->marker_seen(static_cast<InputFence::ClientBase>(data->id_base));
  }
  XRecordFreeData(data);
}

}  // namespace

X11InputHook::X11InputHook(std::string display_name, std::shared_ptr<InputFence> fence)
    : display_name_(std::move(display_name)), fence_(std::move(fence)) {}

X11InputHook::~X11InputHook() = default;

void X11InputHook::stop() {
  std::lock_guard guard(lock_);
  stop_requested_ = true;
  if (session_ != nullptr) {
    session_->disable();
  }
}

Result<void, HookError> X11InputHook::listen(Callback callback) {
  // Declared before the connections: closing the data connection may still deliver recorded
  // events to the callback, which reads this.
  HookSession session{*this, std::move(callback), {}, nullptr, 0, 0, fence_.get()};
  // RECORD needs two connections: the data one only delivers recorded events; the control one
  // creates and ends the context and watches keymap changes.
  const auto control = x11::XConnection::open(display_name_);
  const auto data = control ? x11::XConnection::open(display_name_) : nullptr;
  if (!control || !data) {
    return hook_failure(kNoDisplay);
  }
  session.control = control->display();

  int record_major = 0;
  int record_minor = 0;
  if (XRecordQueryVersion(session.control, &record_major, &record_minor) == 0) {
    return hook_failure(kNoRecordExtension);
  }

  int xkb_opcode = 0;
  int xkb_error_base = 0;
  int xkb_major = XkbMajorVersion;
  int xkb_minor = XkbMinorVersion;
  if (XkbQueryExtension(session.control, &xkb_opcode, &session.xkb_event_base, &xkb_error_base,
                        &xkb_major, &xkb_minor) == 0 ||
      !session.translator.load(XGetXCBConnection(session.control))) {
    return hook_failure(kNoKeymap);
  }
  constexpr unsigned kKeymapEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
  XkbSelectEvents(session.control, XkbUseCoreKbd, kKeymapEvents, kKeymapEvents);

  XRecordRange* range = XRecordAllocRange();
  if (range == nullptr) {
    return hook_failure(kRecordFailed);
  }
  range->device_events.first = KeyPress;
  range->device_events.last = MotionNotify;  // KeyPress, KeyRelease, buttons (and wheel), motion
  if (fence_) {
    range->core_requests.first = X_NoOperation;  // the key senders' markers
    range->core_requests.last = X_NoOperation;
  }
  XRecordClientSpec clients = XRecordAllClients;
  session.context = XRecordCreateContext(session.control, 0, &clients, 1, &range, 1);
  XFree(range);
  XSync(session.control, False);
  if (session.context == 0 || control->lost()) {
    return hook_failure(kRecordFailed);
  }

  {
    std::lock_guard guard(lock_);
    session_ = &session;
  }
  // Blocks and calls on_recorded for every event until the context is disabled.
  const bool enabled = XRecordEnableContext(data->display(), session.context, &on_recorded,
                                            reinterpret_cast<XPointer>(&session)) != 0;
  if (fence_) {
    fence_->hook_stopped();
  }
  {
    std::lock_guard guard(lock_);
    session_ = nullptr;
    stop_requested_ = false;
  }
  Result<void, HookError> outcome;
  if (control->lost() || data->lost()) {
    outcome = hook_failure(kConnectionLost);
  } else {
    if (!enabled) {
      outcome = hook_failure(kRecordFailed);
    }
    XRecordFreeContext(session.control, session.context);
    XSync(session.control, False);
  }
  return outcome;
}

}  // namespace quillet
