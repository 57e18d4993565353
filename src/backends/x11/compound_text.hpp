// The older X text forms of UTF-8 text, encoded by Xlib's own converters so that every Xlib
// reader decodes them: COMPOUND_TEXT, and the owner's pick for TEXT (STRING when the text is
// all Latin-1, COMPOUND_TEXT otherwise).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct _XDisplay;

namespace quillet::x11 {

struct EncodedText {
  std::uint32_t type = 0;  // the atom of the encoding (STRING or COMPOUND_TEXT)
  std::string bytes;
};

enum class TextStyle { CompoundText, StringWhereLatin1 };

// The text ends at its first NUL. Should Xlib fail, the Latin-1 form with replacements, which
// is valid STRING and COMPOUND_TEXT both.
EncodedText encode_for_x(_XDisplay* display, std::string_view utf8, TextStyle style);

}  // namespace quillet::x11
