// The tests' own X connection: injects input through XTEST, locks keyboard groups, and plays a
// clipboard owner that never answers. Keeps Xlib's macros out of the test files.
#pragma once

#include <memory>

namespace quillet::testing {

class XDriver {
 public:
  XDriver();  // $DISPLAY; aborts the test program when it cannot be opened
  ~XDriver();
  XDriver(const XDriver&) = delete;
  XDriver& operator=(const XDriver&) = delete;

  void key(unsigned keycode, bool press);
  void tap(unsigned keycode);
  void motion(int x, int y);
  void button(unsigned button, bool press);
  void lock_group(unsigned group);
  // The server's key repeat: first repeat after `delay_ms`, then every `interval_ms`.
  void set_auto_repeat(unsigned delay_ms, unsigned interval_ms);
  // Locks or unlocks the named modifier ("Lock" for Caps Lock, "Mod2" for Num Lock).
  void lock_modifier(unsigned mask, bool locked);
  static constexpr unsigned kCapsLockMask = 1U << 1;
  static constexpr unsigned kNumLockMask = 1U << 4;

  // Takes the CLIPBOARD with a window that never answers a request.
  void own_clipboard_silently();

  bool has_record_extension();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillet::testing
