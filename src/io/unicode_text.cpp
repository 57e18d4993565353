/*
 * Decodes UTF-8 by hand, one character at a time, and builds two functions on that: the length of
 * the well-formed prefix, and trimming of characters with ICU's White_Space property at both ends.
 * Both stop at the first ill-formed sequence rather than failing.
 */
#include "io/unicode_text.hpp"

#include <unicode/uchar.h>

#include <cstdint>

namespace quillet {

namespace {

// Lies outside the Unicode range, so no well-formed sequence decodes to it.
constexpr char32_t kInvalid = 0xFFFFFFFF;

std::uint8_t byte_at(std::string_view text, std::size_t at) {
  return static_cast<std::uint8_t>(text[at]);
}

bool is_continuation(std::uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

// Decodes the character at `at` and moves past it; kInvalid for an ill-formed sequence
// (overlong forms, surrogates and values past U+10FFFF included).
char32_t decode_next(std::string_view text, std::size_t& at) {
  const std::uint8_t lead = byte_at(text, at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  // Leads 0xC0 and 0xC1 fall to the invalid branch, as they only begin overlong two-byte forms;
  // leads past 0xF4 would exceed U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    smallest = 0x10000;
  } else {
    return kInvalid;
  }
  // Callers keep at below text.size(); this stops a sequence cut off by the end of text from
  // reading past it.
  if (text.size() - at < length) {
    return kInvalid;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte_at(text, at + i);
    if (!is_continuation(next)) {
      return kInvalid;
    }
    value = (value << 6) | (next & 0x3Fu);
  }
  // E0 80 80 decodes to 0, below 0x800, so it is overlong; ED A0 80 gives 0xD800, a surrogate.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return kInvalid;
  }
  // at moves only on success, so a caller's start still points at the bad sequence.
  at += length;
  return value;
}

bool is_white_space(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

}  // namespace

std::size_t valid_utf8_prefix(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    // "ab" followed by a lone 0xFF returns 2.
    if (decode_next(text, at) == kInvalid) {
      return start;
    }
  }
  return at;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    const char32_t c = decode_next(text, next);
    // An invalid byte at the front ends trimming there, so it and everything after it are kept.
    if (c == kInvalid || !is_white_space(c)) {
      break;
    }
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    // Walks back over continuation bytes to the last character's lead, never below begin.
    while (start > begin && is_continuation(byte_at(text, start))) {
      --start;
    }
    std::size_t next = start;
    const char32_t c = decode_next(text, next);
    // next != end rejects a lead whose sequence ends before end, as when stray continuation bytes
    // follow a complete character.
    if (c == kInvalid || next != end || !is_white_space(c)) {
      break;
    }
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace quillet
