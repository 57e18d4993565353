// Whole-file reading and crash-safe file replacement for the data folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>
#include <tl/expected.hpp>

#include "platform/result.hpp"

namespace quillet {

// A file's bytes, followed in memory by at least the requested number of readable padding
// bytes. The buffer can be read into again; it grows only when a file does not fit.
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::size_t capacity = 0;  // bytes that fit before the padding
  std::size_t padding = 0;

  std::string_view view() const { return {data.get(), size}; }
};

// Reads a regular file whole into `into`. The error is the errno value (EISDIR for a folder,
// EINVAL for any other kind of file that is not regular).
tl::expected<void, int> read_regular_file(const std::filesystem::path& path, std::size_t padding,
                                          FileBytes& into);

// Replaces `target` with `bytes` so that every reader sees either the old or the new file whole,
// also across a crash: the bytes go to a temporary file in the same folder, which is flushed to
// disk and renamed over the target. On failure the old file is untouched and nothing is left
// behind. An existing target's permissions carry over. The error is the system's error text.
Status replace_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// Writes `bytes` to a new file "<base><suffix>" beside `base`, never over an existing file
// (a counter is added when the name is taken), flushed to disk before it returns.
Result<std::filesystem::path> write_new_file_beside(const std::filesystem::path& base,
                                                    std::string_view suffix,
                                                    std::string_view bytes);

}  // namespace quillet
