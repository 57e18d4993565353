#include "io/csv_reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "io/csv_dialect.hpp"
#include "io/utf8_check.hpp"

namespace quillet {

namespace {

enum class State { RecordStart, FieldStart, Unquoted, Quoted, QuoteInQuoted };

bool is_line_end(char c) {
  return c == csv::kCarriageReturn || c == csv::kLineFeed;
}

// A field that is not UTF-8: its number in the record and the length of its valid start.
struct InvalidField {
  std::uint64_t field = 0;
  std::size_t valid = 0;
};

std::optional<InvalidField> first_invalid_kept_field(const CsvRecord& record) {
  for (std::size_t field = 0; field < record.fields.size(); ++field) {
    const std::string& text = record.fields[field];
    const std::size_t valid = valid_utf8_prefix(text);
    if (valid != text.size()) {
      return InvalidField{field, valid};
    }
  }
  return std::nullopt;
}

// The first field of the record that is not UTF-8 fails it; the kept fields come first.
Status check_utf8(const CsvRecord& record, const std::optional<InvalidField>& invalid_dropped) {
  std::optional<InvalidField> invalid = first_invalid_kept_field(record);
  if (!invalid) {
    invalid = invalid_dropped;
  }
  if (!invalid) {
    return {};
  }
  return failure(fmt::format(
      "CSV parse error: record {} (line {}, field: {}, byte: {}): invalid utf-8: invalid UTF-8 "
      "in field {} near byte index {}",
      record.index, record.line, invalid->field, record.byte, invalid->field, invalid->valid));
}

}  // namespace

CsvReader::CsvReader(CsvByteSource source, std::size_t kept_fields)
    : source_(std::move(source)), kept_fields_(kept_fields) {}

Result<bool> CsvReader::fill() {
  offset_ += buffered_;
  buffered_ = 0;
  at_ = 0;
  if (ended_) {
    return false;
  }
  auto got = source_(buffer_.data(), buffer_.size());
  if (!got) {
    return failure(std::move(got.error()));
  }
  buffered_ = *got;
  if (buffered_ == 0) {
    ended_ = true;
  }
  return buffered_ > 0;
}

Status CsvReader::skip_byte_order_mark() {
  // The mark may arrive split over reads: gather three bytes, or all there is.
  while (buffered_ < csv::kByteOrderMark.size() && !ended_) {
    auto got = source_(buffer_.data() + buffered_, buffer_.size() - buffered_);
    if (!got) {
      return failure(std::move(got.error()));
    }
    buffered_ += *got;
    ended_ = *got == 0;
  }
  if (std::string_view(buffer_.data(), buffered_).starts_with(csv::kByteOrderMark)) {
    at_ = csv::kByteOrderMark.size();
  }
  return {};
}

Result<bool> CsvReader::read_record(CsvRecord& record) {
  if (!started_) {
    started_ = true;
    if (auto skipped = skip_byte_order_mark(); !skipped) {
      return failure(std::move(skipped.error()));
    }
  }
  record.fields.clear();
  record.field_count = 0;
  State state = State::RecordStart;
  std::string* field = nullptr;
  std::optional<InvalidField> invalid_dropped;
  // A dropped field is checked when it ends, so that only one is ever held.
  auto end_field = [&] {
    if (field == &dropped_field_ && !invalid_dropped) {
      const std::size_t valid = valid_utf8_prefix(dropped_field_);
      if (valid != dropped_field_.size()) {
        invalid_dropped = InvalidField{record.field_count - 1, valid};
      }
    }
  };
  auto start_field = [&] {
    end_field();
    ++record.field_count;
    if (record.fields.size() < kept_fields_) {
      field = &record.fields.emplace_back();
    } else {
      dropped_field_.clear();
      field = &dropped_field_;
    }
  };
  auto finish_record = [&]() -> Result<bool> {
    end_field();
    ++records_;
    return check_utf8(record, invalid_dropped).map([] { return true; });
  };

  for (;;) {
    if (at_ == buffered_) {
      auto more = fill();
      if (!more) {
        return failure(std::move(more.error()));
      }
      if (!*more) {
        break;
      }
    }
    const char c = buffer_[at_];
    // CR, LF and CRLF each end one line, inside quoted fields too.
    if (c == csv::kCarriageReturn || (c == csv::kLineFeed && !last_was_cr_)) {
      ++line_;
    }
    last_was_cr_ = c == csv::kCarriageReturn;

    switch (state) {
      case State::RecordStart:
        if (is_line_end(c)) {
          break;  // an empty line, or the LF of a CRLF
        }
        record.index = records_;
        record.line = line_;
        record.byte = offset_ + at_;
        start_field();
        state = State::FieldStart;
        continue;  // look at this byte again as the start of the first field
      case State::FieldStart:
      case State::Unquoted:
      case State::QuoteInQuoted:
        if (c == csv::kQuote && state != State::Unquoted) {
          // An opening quote, or the second quote of a doubled pair.
          if (state == State::QuoteInQuoted) {
            field->push_back(csv::kQuote);
          }
          state = State::Quoted;
        } else if (c == csv::kSeparator) {
          start_field();
          state = State::FieldStart;
        } else if (is_line_end(c)) {
          ++at_;
          return finish_record();
        } else {
          // Text after a closing quote, or a quote inside a bare field, is kept as it stands.
          field->push_back(c);
          state = State::Unquoted;
        }
        break;
      case State::Quoted: {
        if (c == csv::kQuote) {
          state = State::QuoteInQuoted;
          break;
        }
        // Copy the run up to the next quote at once: contents are long and mostly plain.
        const char* begin = buffer_.data() + at_;
        const char* end = buffer_.data() + buffered_;
        const char* quote = static_cast<const char*>(
            std::memchr(begin, csv::kQuote, static_cast<std::size_t>(end - begin)));
        const char* stop = quote != nullptr ? quote : end;
        for (const char* p = begin + 1; p < stop; ++p) {
          if (*p == csv::kCarriageReturn ||
              (*p == csv::kLineFeed && p[-1] != csv::kCarriageReturn)) {
            ++line_;
          }
        }
        last_was_cr_ = stop[-1] == csv::kCarriageReturn;
        field->append(begin, stop);
        at_ += static_cast<std::size_t>(stop - begin);
        continue;
      }
    }
    ++at_;
  }

  if (state == State::RecordStart) {
    return false;
  }
  return finish_record();
}

CsvByteSource csv_text_source(std::string_view text) {
  return [text](char* data, std::size_t size) mutable -> Result<std::size_t> {
    const std::size_t count = std::min(size, text.size());
    std::copy_n(text.data(), count, data);
    text.remove_prefix(count);
    return count;
  };
}

}  // namespace quillet
