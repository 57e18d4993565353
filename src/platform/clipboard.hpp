// Any thread: the expansion run uses it on its own thread; calls may overlap.
// The desktop clipboard as the expansion run uses it: Unicode text, and an HTML payload.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillet {

class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // Replaces the clipboard's content by the text; fails silently.
  virtual void set_text(std::string_view text) = 0;

  // The clipboard's current text, or none (no text, no owner, busy, or no answer in time).
  virtual std::optional<std::string> read_text() = 0;

  // Replaces the clipboard's content by the plain rendering as text and the HTML clipboard
  // document (Version 0.9 header with offsets) as HTML. False when the clipboard could not be
  // taken at all; the clipboard is then unchanged.
  virtual bool set_html(std::string_view document, std::string_view plain) = 0;
};

}  // namespace quillet
