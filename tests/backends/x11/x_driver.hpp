// The tests' own X connection: injects input through XTEST, locks keyboard groups, and plays a
// clipboard owner that never answers. Keeps Xlib's macros out of the test files.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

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

  // The keycodes whose core mapping holds the keysym anywhere.
  std::vector<unsigned> keycodes_with(unsigned long keysym);

  // What the CLIPBOARD owner answers a requestor for the target: the answer's type and bytes;
  // none when it refuses or does not answer within two seconds. No INCR.
  struct Answer {
    std::string type;
    std::string bytes;
  };
  std::optional<Answer> convert_clipboard(const std::string& target);

  // The answer's text as an Xlib application reads it (STRING, COMPOUND_TEXT, UTF8_STRING).
  std::optional<std::string> decode_text(const Answer& answer);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A CLIPBOARD owner on a connection and thread of its own that serves exactly the listed
// forms, as an application would, and refuses every other target.
class ClipboardServer {
 public:
  struct Form {
    std::string target;
    std::string type;
    std::string bytes;
  };
  explicit ClipboardServer(std::vector<Form> forms);
  ~ClipboardServer();
  ClipboardServer(const ClipboardServer&) = delete;
  ClipboardServer& operator=(const ClipboardServer&) = delete;

  // The targets asked for so far, in order (TARGETS included).
  std::vector<std::string> requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillet::testing
