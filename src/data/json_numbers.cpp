#include "data/json_numbers.hpp"

#include <cstddef>

namespace quillet {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Where a token between strings ends: blanks, punctuation and the start of a string.
bool ends_token(char c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '[':
    case ']':
    case '{':
    case '}':
    case ':':
    case ',':
    case '"':
      return true;
    default:
      return false;
  }
}

// Moves past at least one digit; false when there is none.
bool skip_digits(std::string_view token, std::size_t& at) {
  const std::size_t start = at;
  while (at < token.size() && is_digit(token[at])) {
    ++at;
  }
  return at > start;
}

}  // namespace

bool is_json_number(std::string_view token) {
  std::size_t at = 0;
  if (at < token.size() && token[at] == '-') {
    ++at;
  }
  if (at < token.size() && token[at] == '0') {
    ++at;
  } else if (at >= token.size() || !skip_digits(token, at)) {
    return false;
  }
  if (at < token.size() && token[at] == '.') {
    ++at;
    if (!skip_digits(token, at)) {
      return false;
    }
  }
  if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
    ++at;
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
      ++at;
    }
    if (!skip_digits(token, at)) {
      return false;
    }
  }
  return at == token.size();
}

bool zero_json_numbers(std::string& text) {
  bool found = false;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '"') {
      // A string, up to its closing quote; an escape takes the next byte with it.
      for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\\') {
          ++at;
        }
      }
      ++at;
      continue;
    }
    if (ends_token(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && !ends_token(text[end])) {
      ++end;
    }
    if (is_json_number(std::string_view(text).substr(at, end - at))) {
      text[at] = '0';
      text.replace(at + 1, end - at - 1, end - at - 1, ' ');
      found = true;
    }
    at = end;
  }
  return found;
}

}  // namespace quillet
