/*
 * Wraps ICU's UTF-8 macros and case mapping behind std::string helpers. The anonymous helpers turn
 * a string_view into ICU's byte pointer and int32_t index. The public functions use them to walk
 * text one character at a time. An ill-formed sequence yields a negative value but still moves the
 * index, so every loop ends. Case mapping tries an ASCII shortcut before ICU and keeps the text
 * unmapped when ICU fails.
 */
#include "text/unicode_text.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace quillet::text {
namespace {

constexpr char kRootLocale[] = "";

bool is_ascii(std::string_view utf8) {
  return std::all_of(utf8.begin(), utf8.end(),
                     [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

char ascii_lower(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

int32_t icu_length(std::string_view utf8) {
  return static_cast<int32_t>(utf8.size());
}

const uint8_t* bytes_of(std::string_view utf8) {
  return reinterpret_cast<const uint8_t*>(utf8.data());
}

// ICU's UTF-8 macros mix int and uint8_t; keep their conversions out of the warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"

// The character starting at index (negative when ill-formed); index moves past it.
UChar32 next_character(std::string_view utf8, int32_t& index) {
  UChar32 character = 0;
  U8_NEXT(bytes_of(utf8), index, icu_length(utf8), character);
  return character;
}

// The character ending at index (negative when ill-formed); index moves to its start.
UChar32 previous_character(std::string_view utf8, int32_t start, int32_t& index) {
  UChar32 character = 0;
  // start is the lower bound that U8_PREV may not step below.
  U8_PREV(bytes_of(utf8), start, index, character);
  return character;
}

void skip_character(std::string_view utf8, int32_t& index) {
  U8_FWD_1(bytes_of(utf8), index, icu_length(utf8));
}

void back_one_character(std::string_view utf8, int32_t& index) {
  U8_BACK_1(bytes_of(utf8), 0, index);
}

// Number of bytes written to bytes, 0 for a value that is no scalar value.
int32_t encode_character(char32_t character, uint8_t (&bytes)[U8_MAX_LENGTH]) {
  int32_t length = 0;
  UBool failed = false;
  U8_APPEND(bytes, length, U8_MAX_LENGTH, static_cast<UChar32>(character), failed);
  // U8_APPEND refuses surrogates and values past U+10FFFF, so those encode to zero bytes.
  return failed ? 0 : length;
}

#pragma GCC diagnostic pop

}  // namespace

void to_lower_case(std::string_view utf8, std::string& out) {
  out.clear();
  // Most triggers are ASCII, whose full lower-case mapping is exactly A-Z to a-z.
  if (is_ascii(utf8)) {
    out.resize(utf8.size());
    // Each ASCII byte maps to exactly one byte, so out was sized to the input first.
    std::transform(utf8.begin(), utf8.end(), out.begin(), ascii_lower);
    return;
  }
  // The input length is only a capacity hint, because full mapping can grow the text: U+0130 (2
  // bytes) becomes i plus U+0307 (3 bytes).
  icu::StringByteSink<std::string> sink(&out, icu_length(utf8));
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower(kRootLocale, 0, icu::StringPiece(utf8.data(), icu_length(utf8)), sink,
                            nullptr, status);
  if (U_FAILURE(status)) {
    // Only an allocation failure inside ICU gets here; keep the text unmapped.
    out.assign(utf8);
  }
}

std::string to_lower_case(std::string_view utf8) {
  std::string out;
  to_lower_case(utf8, out);
  return out;
}

void append_upper_case(char32_t character, std::string& out) {
  if (character < 0x80) {
    const auto byte = static_cast<char>(character);
    // ASCII needs no ICU, since only a to z change.
    out += byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
    return;
  }
  // ICU maps strings, so the character is encoded first; the result may be several characters, as
  // U+00DF becomes SS.
  std::string single;
  append_utf8(character, single);
  // The sink appends, so whatever out already held is kept.
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToUpper(kRootLocale, 0, icu::StringPiece(single.data(), icu_length(single)),
                            sink, nullptr, status);
  if (U_FAILURE(status)) {
    out += single;
  }
}

bool has_uppercase_property(char32_t character) {
  return u_hasBinaryProperty(static_cast<UChar32>(character), UCHAR_UPPERCASE) != 0;
}

bool is_white_space(char32_t character) {
  return u_hasBinaryProperty(static_cast<UChar32>(character), UCHAR_WHITE_SPACE) != 0;
}

std::optional<char32_t> first_character(std::string_view utf8) {
  if (utf8.empty()) {
    return std::nullopt;
  }
  int32_t index = 0;
  const UChar32 character = next_character(utf8, index);
  if (character < 0) {
    return std::nullopt;
  }
  return static_cast<char32_t>(character);
}

std::size_t count_characters(std::string_view utf8) {
  std::size_t count = 0;
  int32_t index = 0;
  const int32_t length = icu_length(utf8);
  while (index < length) {
    // An ill-formed sequence is skipped as one unit and counted as one character.
    skip_character(utf8, index);
    ++count;
  }
  return count;
}

std::string_view trim_white_space(std::string_view utf8) {
  const int32_t length = icu_length(utf8);
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    const UChar32 character = next_character(utf8, next);
    // An ill-formed sequence stops the trim like any character that is not a space.
    if (character < 0 || !is_white_space(static_cast<char32_t>(character))) {
      break;
    }
    start = next;
  }
  int32_t end = length;
  // end stops at start, so all-White_Space text gives an empty view and the backward scan never
  // rereads the trimmed front.
  while (end > start) {
    int32_t previous = end;
    const UChar32 character = previous_character(utf8, start, previous);
    if (character < 0 || !is_white_space(static_cast<char32_t>(character))) {
      break;
    }
    end = previous;
  }
  // Example: a space, a and U+3000 (3 bytes) give start 1 and end 2, so the view is just a.
  return utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

void append_utf8(char32_t character, std::string& out) {
  uint8_t bytes[U8_MAX_LENGTH];
  const int32_t length = encode_character(character, bytes);
  out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

void remove_last_character(std::string& utf8) {
  if (utf8.empty()) {
    return;
  }
  int32_t end = icu_length(utf8);
  // Steps over the whole sequence: for a followed by U+00E9, end moves from 3 to 1.
  back_one_character(utf8, end);
  utf8.resize(static_cast<std::size_t>(end));
}

std::string to_latin1(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  const int32_t length = icu_length(utf8);
  int32_t index = 0;
  while (index < length) {
    const UChar32 character = next_character(utf8, index);
    // Ill-formed sequences come back negative and take the replacement, as do characters past
    // U+00FF such as U+20AC.
    out += character >= 0 && character <= 0xFF ? static_cast<char>(character) : replacement;
  }
  return out;
}

std::string from_latin1(std::string_view latin1) {
  std::string out;
  // Bytes 0x80 to 0xFF become two UTF-8 bytes each, so twice the size is the most that is needed.
  out.reserve(latin1.size() * 2);
  for (const char byte : latin1) {
    // The cast through unsigned char keeps bytes at 0x80 and above from sign-extending into huge
    // char32_t values.
    append_utf8(static_cast<unsigned char>(byte), out);
  }
  return out;
}

}  // namespace quillet::text
