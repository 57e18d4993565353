// The desktop clipboard on X11: the CLIPBOARD selection. One owner thread with its own connection
// and a hidden window serves the selection for as long as Quillet owns it (TARGETS, TIMESTAMP,
// UTF8_STRING, "text/plain;charset=utf-8", and "text/html" for HTML payloads; large payloads in
// INCR chunks) and drops its payload when another client takes the selection. Reading asks the
// current owner for UTF-8 text and gives none on time-out, without an owner or without text.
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
