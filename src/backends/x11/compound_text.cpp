#include "backends/x11/compound_text.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "text/unicode_text.hpp"

namespace quillet::x11 {

EncodedText encode_for_x(_XDisplay* display, std::string_view utf8, TextStyle style) {
  const std::string terminated(utf8.substr(0, utf8.find('\0')));
  char* list[] = {const_cast<char*>(terminated.c_str())};
  XTextProperty property{};
  // A positive result counts characters that no charset of the encoding holds; Xlib has put
  // its default string in their place, as the Latin-1 form puts "?".
  const int result = Xutf8TextListToTextProperty(
      display, list, 1, style == TextStyle::CompoundText ? XCompoundTextStyle : XStdICCTextStyle,
      &property);
  if (result < 0 || property.value == nullptr || property.format != 8) {
    if (property.value != nullptr) {
      XFree(property.value);
    }
    return EncodedText{XA_STRING, text::to_latin1(terminated)};
  }
  EncodedText encoded{static_cast<std::uint32_t>(property.encoding),
                      std::string(reinterpret_cast<const char*>(property.value), property.nitems)};
  XFree(property.value);
  return encoded;
}

}  // namespace quillet::x11
