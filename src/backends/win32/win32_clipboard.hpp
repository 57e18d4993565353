// The Windows clipboard: Unicode text (CF_UNICODETEXT) and the registered "HTML Format".
// Text is read and put with up to 11 tries to open the clipboard, which other programs may hold
// for a moment, and closed while the thread impersonates the anonymous token; the HTML payload
// gets one try and a plain close.
#pragma once

#include "platform/clipboard.hpp"

namespace quillet {

class Win32Clipboard final : public Clipboard {
 public:
  void set_text(std::string_view text) override;
  std::optional<std::string> read_text() override;
  bool set_html(std::string_view document, std::string_view plain) override;
};

}  // namespace quillet
