// The argument object of one command request and the readers that turn its values into the
// types that the command bodies take. Every failed reading gives the invalid-argument error,
// which names the command, the key and the reason.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "commands/conflict_decision.hpp"
#include "io/csv_item.hpp"

namespace quillet {

class CommandArgs {
 public:
  // `json` is the argument object as JSON text; an empty text carries no arguments.
  // Anything but a JSON object is an error.
  static Result<CommandArgs> parse(std::string_view command, std::string_view json);

  CommandArgs(CommandArgs&&) noexcept;
  CommandArgs& operator=(CommandArgs&&) noexcept;
  ~CommandArgs();

  std::string_view command() const { return command_; }

  // A JSON string, and nothing else (null included).
  Result<std::string> text(std::string_view key) const;
  // JSON true or false, and nothing else.
  Result<bool> boolean(std::string_view key) const;
  // Each element an object with the record's keys once each, or an array of its fields in order.
  Result<CsvItemList> csv_items(std::string_view key) const;
  Result<ConflictDecisionList> conflict_decisions(std::string_view key) const;

 private:
  struct Parsed;
  CommandArgs(std::string_view command, std::unique_ptr<Parsed> parsed);

  std::string command_;
  std::unique_ptr<Parsed> parsed_;
};

std::string invalid_args_error(std::string_view command, std::string_view key,
                               std::string_view reason);

}  // namespace quillet
