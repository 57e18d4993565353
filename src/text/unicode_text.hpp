// Unicode text helpers for UTF-8 strings: case mapping, character properties, code point
// counting and White_Space trimming. The character data comes from ICU, never from own tables.
// An ill-formed UTF-8 sequence counts as one character and is never mapped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::text {

// The full Unicode lower-case mapping (root locale, context-sensitive forms included).
std::string to_lower_case(std::string_view utf8);

// The same, written into out (replacing its content) so a caller can reuse one buffer.
void to_lower_case(std::string_view utf8, std::string& out);

// The full Unicode upper-case mapping of one character, appended to out as UTF-8.
void append_upper_case(char32_t character, std::string& out);

// Unicode properties of one code point.
bool has_uppercase_property(char32_t character);
bool is_white_space(char32_t character);

// The first character of the text, or none when it is empty or does not begin with a
// well-formed UTF-8 sequence.
std::optional<char32_t> first_character(std::string_view utf8);

// The number of characters (Unicode scalar values).
std::size_t count_characters(std::string_view utf8);

// The text without the characters of the White_Space property at both ends.
std::string_view trim_white_space(std::string_view utf8);

// Appends one character encoded as UTF-8; a surrogate or a value past U+10FFFF adds nothing.
void append_utf8(char32_t character, std::string& out);

// Removes the last character (all bytes of its UTF-8 sequence); nothing when empty.
void remove_last_character(std::string& utf8);

// The text in ISO 8859-1, one byte a character: a character past U+00FF, and each ill-formed
// sequence, becomes the replacement byte.
std::string to_latin1(std::string_view utf8, char replacement = '?');

// ISO 8859-1 bytes as UTF-8 (every byte is the character of that number).
std::string from_latin1(std::string_view latin1);

}  // namespace quillet::text
