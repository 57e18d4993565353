/*
 * Parses one command's JSON argument object with simdjson and reads typed values from it. parse
 * keeps the DOM object with its parser on the heap; each reader finds its key through
 * find_argument, which refuses an absent or repeated key, converts the value, and wraps any
 * failure in invalid_args_error with the command and key. Record lists take each element either as
 * an object keyed by field name or as an array of fields in order, both described by one
 * RecordShape table.
 */
#include "commands/command_args.hpp"

#include <fmt/format.h>
#include <simdjson.h>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace quillet {

struct CommandArgs::Parsed {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
};

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Names a JSON value's kind for error texts; all three numeric types fall through to "a number".
std::string_view kind_of(const element& value) {
  switch (value.type()) {
    case element_type::NULL_VALUE:
      return "null";
    case element_type::BOOL:
      return "a boolean";
    case element_type::STRING:
      return "a string";
    case element_type::ARRAY:
      return "an array";
    case element_type::OBJECT:
      return "an object";
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE:
      break;
  }
  return "a number";
}

// For example, wrong_type("a string", a JSON true) gives "expected a string, found a boolean".
std::string wrong_type(std::string_view expected, const element& found) {
  return fmt::format("expected {}, found {}", expected, kind_of(found));
}

Result<std::string> read_string(const element& value) {
  std::string_view text;
  if (value.get_string().get(text) != simdjson::SUCCESS) {
    return failure(wrong_type("a string", value));
  }
  return std::string(text);
}

Result<bool> read_bool(const element& value) {
  bool flag = false;
  if (value.get_bool().get(flag) != simdjson::SUCCESS) {
    return failure(wrong_type("a boolean", value));
  }
  return flag;
}

// A record whose fields are all text, read from either of its two JSON forms.
template <class Record, std::size_t N>
struct RecordShape {
  // names[i] is the JSON key and fields[i] the member it fills; the same index is the element's
  // position in the array form.
  std::array<std::string_view, N> names;
  std::array<std::string Record::*, N> fields;
};

// The order here fixes the array form: a CSV item array is read as trigger, tag, content.
constexpr RecordShape<CsvItem, 3> kCsvItemShape{
    {"trigger", "tag", "content"}, {&CsvItem::trigger, &CsvItem::tag, &CsvItem::content}};
constexpr RecordShape<ConflictDecision, 2> kConflictDecisionShape{
    {"trigger", "action"}, {&ConflictDecision::trigger, &ConflictDecision::action}};

template <class Record, std::size_t N>
Result<Record> read_record_object(simdjson::dom::object object,
                                  const RecordShape<Record, N>& shape) {
  Record record;
  // seen marks the fields already set, so a repeated key fails at once and a missing one is found
  // after the loop; keys outside the shape are ignored.
  std::array<bool, N> seen{};
  for (const auto field : object) {
    for (std::size_t i = 0; i < N; ++i) {
      if (field.key != shape.names[i]) {
        continue;
      }
      if (seen[i]) {
        return failure(fmt::format("duplicate field `{}`", shape.names[i]));
      }
      std::string_view text;
      if (field.value.get_string().get(text) != simdjson::SUCCESS) {
        return failure(
            fmt::format("field `{}`: {}", shape.names[i], wrong_type("a string", field.value)));
      }
      seen[i] = true;
      record.*shape.fields[i] = std::string(text);
    }
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (!seen[i]) {
      return failure(fmt::format("missing field `{}`", shape.names[i]));
    }
  }
  return record;
}

template <class Record, std::size_t N>
Result<Record> read_record_array(simdjson::dom::array array, const RecordShape<Record, N>& shape) {
  // The array form needs exactly N elements: for a CSV item, ["a","b"] fails with "expected an
  // array of 3 strings, found 2 elements".
  if (array.size() != N) {
    return failure(
        fmt::format("expected an array of {} strings, found {} elements", N, array.size()));
  }
  Record record;
  std::size_t i = 0;
  for (const element value : array) {
    auto text = read_string(value);
    if (!text) {
      return failure(fmt::format("field `{}`: {}", shape.names[i], text.error()));
    }
    record.*shape.fields[i] = std::move(*text);
    ++i;
  }
  return record;
}

template <class Record, std::size_t N>
Result<std::vector<Record>> read_record_list(const element& value,
                                             const RecordShape<Record, N>& shape) {
  simdjson::dom::array elements;
  if (value.get_array().get(elements) != simdjson::SUCCESS) {
    return failure(wrong_type("an array", value));
  }
  std::vector<Record> records;
  records.reserve(elements.size());
  for (const element item : elements) {
    Result<Record> record;
    // An element that is neither an object nor an array, such as a bare string, fails the whole
    // list; the first bad element stops the reading.
    if (simdjson::dom::object object; item.get_object().get(object) == simdjson::SUCCESS) {
      record = read_record_object(object, shape);
    } else if (simdjson::dom::array array; item.get_array().get(array) == simdjson::SUCCESS) {
      record = read_record_array(array, shape);
    } else {
      return failure(wrong_type(fmt::format("an object or an array of {} strings", N), item));
    }
    if (!record) {
      return failure(std::move(record.error()));
    }
    records.push_back(std::move(*record));
  }
  return records;
}

// The value under `key`; a key given twice is refused rather than guessed at.
Result<element> find_argument(const CommandArgs& args, simdjson::dom::object object,
                              std::string_view key) {
  // The loop runs over every field rather than stopping at the first match, so a second occurrence
  // of the key is caught.
  std::optional<element> found;
  for (const auto field : object) {
    if (field.key != key) {
      continue;
    }
    if (found) {
      return failure(invalid_args_error(args.command(), key, fmt::format("duplicate key {}", key)));
    }
    found = field.value;
  }
  if (!found) {
    return failure(
        invalid_args_error(args.command(), key,
                           fmt::format("command {} missing required key {}", args.command(), key)));
  }
  return *found;
}

// The value under `key`, converted by `read`, whose failure gives the reason of the error.
template <class Read>
auto read_argument(const CommandArgs& args, simdjson::dom::object object, std::string_view key,
                   Read read) -> decltype(read(std::declval<element>())) {
  // find_argument's error is already the full invalid-args text, so it passes through as is; only
  // the converter's bare reason is wrapped below.
  auto value = find_argument(args, object, key);
  if (!value) {
    return failure(std::move(value.error()));
  }
  auto converted = read(*value);
  if (!converted) {
    return failure(invalid_args_error(args.command(), key, converted.error()));
  }
  return converted;
}

}  // namespace

std::string invalid_args_error(std::string_view command, std::string_view key,
                               std::string_view reason) {
  // For key "id", command "delete_snippet" and reason "expected a string, found null" this gives
  // "invalid args `id` for command `delete_snippet`: expected a string, found null".
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

CommandArgs::CommandArgs(std::string_view command, std::unique_ptr<Parsed> parsed)
    : command_(command), parsed_(std::move(parsed)) {}
CommandArgs::CommandArgs(CommandArgs&&) noexcept = default;
CommandArgs& CommandArgs::operator=(CommandArgs&&) noexcept = default;
CommandArgs::~CommandArgs() = default;

Result<CommandArgs> CommandArgs::parse(std::string_view command, std::string_view json) {
  // Empty or whitespace-only text counts as an empty object, so a command without arguments can be
  // sent with nothing.
  if (json.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    json = "{}";
  }
  // Held on the heap: the parsed object points into the parser, which must not move.
  auto parsed = std::make_unique<Parsed>();
  element document;
  if (parsed->parser.parse(json.data(), json.size()).get(document) != simdjson::SUCCESS) {
    return failure(
        fmt::format("invalid args for command `{}`: the arguments are not valid JSON", command));
  }
  // Valid JSON that is not an object, such as [1] or "x", is refused here, before any key is read.
  if (document.get_object().get(parsed->object) != simdjson::SUCCESS) {
    return failure(fmt::format("invalid args for command `{}`: {}", command,
                               wrong_type("an object of arguments", document)));
  }
  return CommandArgs(command, std::move(parsed));
}

Result<std::string> CommandArgs::text(std::string_view key) const {
  // Each reader looks its key up again in the stored object; nothing is cached between calls.
  return read_argument(*this, parsed_->object, key, read_string);
}

Result<bool> CommandArgs::boolean(std::string_view key) const {
  return read_argument(*this, parsed_->object, key, read_bool);
}

Result<CsvItemList> CommandArgs::csv_items(std::string_view key) const {
  // The lambda binds the record shape so that read_argument can call the converter with the
  // element alone.
  return read_argument(*this, parsed_->object, key,
                       [](const element& value) { return read_record_list(value, kCsvItemShape); });
}

Result<ConflictDecisionList> CommandArgs::conflict_decisions(std::string_view key) const {
  return read_argument(*this, parsed_->object, key, [](const element& value) {
    return read_record_list(value, kConflictDecisionShape);
  });
}

}  // namespace quillet
