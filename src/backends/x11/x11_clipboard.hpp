// The desktop clipboard on X11: the CLIPBOARD selection. One owner thread with its own connection
// and a hidden window serves the selection for as long as Quillet owns it, in every usual text
// form (UTF8_STRING, "text/plain;charset=utf-8", "text/plain", STRING as Latin-1, TEXT,
// COMPOUND_TEXT), and "text/html" for HTML payloads; large payloads in INCR chunks. It drops its
// payload when another client takes the selection. Reading asks the current owner for
// UTF8_STRING, then "text/plain;charset=utf-8", then STRING, and takes an answer only when its
// type is one of these; none on time-out, without an owner or without text.
#pragma once

#include <memory>
#include <string>

#include "platform/clipboard.hpp"

namespace quillet {

class X11Clipboard final : public Clipboard {
 public:
  // An empty name means $DISPLAY. Without a display every operation fails quietly.
  explicit X11Clipboard(std::string display_name = {});
  ~X11Clipboard() override;
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  void set_text(std::string_view text) override;
  std::optional<std::string> read_text() override;
  bool set_html(std::string_view document, std::string_view plain) override;

  class Owner;

 private:
  std::unique_ptr<Owner> owner_;
};

}  // namespace quillet
