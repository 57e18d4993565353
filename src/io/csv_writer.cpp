#include "io/csv_writer.hpp"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "files/file_access.hpp"
#include "io/csv_dialect.hpp"
#include "log/logging.hpp"

namespace quillet {

namespace {

constexpr std::size_t kBufferSize = 8192;

// Where the formatted bytes go: a file through its buffer, or text in memory.
class ByteSink {
 public:
  virtual Status write(std::string_view bytes) = 0;
  virtual Status flush() = 0;

 protected:
  ~ByteSink() = default;
};

// The file's own buffer: small writes gather here, writes as large as the buffer go straight on.
class BufferedFile final : public ByteSink {
 public:
  explicit BufferedFile(files::FileHandle file) : file_(std::move(file)) {}

  Status write(std::string_view bytes) override {
    if (used_ + bytes.size() > buffer_.size()) {
      if (auto flushed = flush(); !flushed) {
        return flushed;
      }
    }
    if (bytes.size() >= buffer_.size()) {
      return write_through(bytes);
    }
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return {};
  }

  Status flush() override {
    const std::string_view pending(buffer_.data(), used_);
    used_ = 0;
    return write_through(pending);
  }

 private:
  Status write_through(std::string_view bytes) {
    if (auto written = files::write_all(file_, bytes); !written) {
      return failure(written.error());
    }
    return {};
  }

  files::FileHandle file_;
  std::array<char, kBufferSize> buffer_{};
  std::size_t used_ = 0;
};

class TextSink final : public ByteSink {
 public:
  explicit TextSink(std::string& text) : text_(text) {}

  Status write(std::string_view bytes) override {
    text_ += bytes;
    return {};
  }
  Status flush() override { return {}; }

 private:
  std::string& text_;
};

// Formats records into its own buffer and hands full buffers on to the file's buffer, so a
// failure of the file shows at the record that pushes the bytes, or at the final flush.
class CsvRecordWriter {
 public:
  explicit CsvRecordWriter(ByteSink& out) : out_(out) {}

  // Whatever is formatted but not yet pushed still goes to the file; its errors are ignored.
  ~CsvRecordWriter() {
    (void)push();
    (void)out_.flush();
  }

  CsvRecordWriter(const CsvRecordWriter&) = delete;
  CsvRecordWriter& operator=(const CsvRecordWriter&) = delete;

  Status record(std::span<const std::string_view> fields) {
    bool first = true;
    for (std::string_view text : fields) {
      if (!first) {
        if (auto written = put(kSeparator); !written) {
          return written;
        }
      }
      first = false;
      if (auto written = field(text); !written) {
        return written;
      }
    }
    return put(csv::kRecordEnd);
  }

  Status flush() {
    if (auto pushed = push(); !pushed) {
      return pushed;
    }
    return out_.flush();
  }

 private:
  static constexpr std::string_view kSeparator{&csv::kSeparator, 1};
  static constexpr std::string_view kQuote{&csv::kQuote, 1};

  static bool needs_quotes(std::string_view text) {
    return text.find_first_of(csv::kCharactersNeedingQuotes) != std::string_view::npos;
  }

  Status field(std::string_view text) {
    if (!needs_quotes(text)) {
      return put(text);
    }
    if (auto written = put(kQuote); !written) {
      return written;
    }
    for (std::size_t quote = text.find(csv::kQuote); quote != std::string_view::npos;
         quote = text.find(csv::kQuote)) {
      if (auto written = put(text.substr(0, quote + 1)); !written) {
        return written;
      }
      if (auto written = put(kQuote); !written) {
        return written;
      }
      text.remove_prefix(quote + 1);
    }
    if (auto written = put(text); !written) {
      return written;
    }
    return put(kQuote);
  }

  Status put(std::string_view bytes) {
    while (!bytes.empty()) {
      if (used_ == buffer_.size()) {
        if (auto pushed = push(); !pushed) {
          return pushed;
        }
      }
      const std::size_t room = std::min(buffer_.size() - used_, bytes.size());
      std::memcpy(buffer_.data() + used_, bytes.data(), room);
      used_ += room;
      bytes.remove_prefix(room);
    }
    return {};
  }

  // Bytes are handed on once, also when that fails, so nothing reaches the file twice.
  Status push() {
    const std::string_view pending(buffer_.data(), used_);
    used_ = 0;
    return out_.write(pending);
  }

  ByteSink& out_;
  std::array<char, kBufferSize> buffer_{};
  std::size_t used_ = 0;
};

tl::unexpected<std::string> failed(std::string_view prefix, const std::string& reason) {
  return failure(fmt::format("{}{}", prefix, reason));
}

// The byte-order mark, the header and a record per snippet; each step fails with its own text.
Status write_template(ByteSink& out, const SnippetList& list) {
  if (auto written = out.write(csv::kByteOrderMark); !written) {
    return failed("写入 BOM 失败: ", written.error());
  }
  CsvRecordWriter records(out);
  if (auto written = records.record(csv::kTemplateColumns); !written) {
    return failed("写入表头失败: ", written.error());
  }
  for (const Snippet& snippet : list) {
    // In the template's column order: trigger, description, content.
    const std::array<std::string_view, 3> fields = {snippet.trigger, snippet.tag, snippet.content};
    if (auto written = records.record(fields); !written) {
      return failed("写入数据失败: ", written.error());
    }
  }
  if (auto flushed = records.flush(); !flushed) {
    return failed("刷新缓冲区失败: ", flushed.error());
  }
  return {};
}

// The template's size when no field needs quotes: room enough for most lists at once.
std::size_t template_size_without_quotes(const SnippetList& list) {
  std::size_t size = csv::kByteOrderMark.size() + 32;
  for (const Snippet& snippet : list) {
    size += snippet.trigger.size() + snippet.tag.size() + snippet.content.size() + 3;
  }
  return size;
}

void log_written(std::string_view path, const SnippetList& list) {
  log::info(log::kTargetIo, "📤 导出完成: {} → {} 条", path, list.size());
}

}  // namespace

Status write_snippets_csv(std::string_view path, const SnippetList& list) {
  auto file = files::open_file(files::utf8_path(path), files::OpenMode::CreateOrTruncate);
  if (!file) {
    return failed("无法创建文件: ", file.error().text());
  }
  BufferedFile out(std::move(*file));
  if (auto written = write_template(out, list); !written) {
    return written;
  }
  log_written(path, list);
  return {};
}

Result<std::filesystem::path> write_snippets_csv_to_new_file(
    const std::vector<std::filesystem::path>& names, const SnippetList& list) {
  std::string text;
  text.reserve(template_size_without_quotes(list));
  TextSink out(text);
  (void)write_template(out, list);  // text takes every byte
  auto created = files::create_file_durably(names, text);
  if (!created) {
    return failed("无法创建文件: ", created.error().text());
  }
  log_written(files::utf8_text(*created), list);
  return std::move(*created);
}

}  // namespace quillet
