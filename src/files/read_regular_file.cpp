// The one whole-file read of every system: open_file and file_size are the system's own.
#include "files/file_access.hpp"

#include <cstring>
#include <memory>
#include <utility>

namespace quillet::files {

namespace {

// Reads an open file from where it stands to its end into `into`, which is sized for
// `expected_size` bytes and at least `padding` readable bytes after them (one at least, to learn
// whether the file has grown) and grows when the file does.
FileStatus read_to_end(const FileHandle& file, std::size_t expected_size, std::size_t padding,
                       FileBytes& into) {
  const std::size_t probe = padding > 0 ? padding : 1;
  into.size = 0;
  auto grow_to = [&](std::size_t capacity) {
    auto larger = std::make_unique_for_overwrite<char[]>(capacity + probe);
    if (into.size > 0) {
      std::memcpy(larger.get(), into.data.get(), into.size);
    }
    into.data = std::move(larger);
    into.capacity = capacity;
    into.padding = probe;
  };
  if (!into.data || into.capacity < expected_size || into.padding < probe) {
    grow_to(expected_size);
  }
  for (;;) {
    // When the buffer is full, read into the padding to learn whether the file has grown.
    const std::size_t room = into.size < into.capacity ? into.capacity - into.size : probe;
    auto got = read_some(file, into.data.get() + into.size, room);
    if (!got) {
      return os_failure(got.error());
    }
    if (*got == 0) {
      return {};
    }
    into.size += *got;
    if (into.size > into.capacity) {
      grow_to(into.size * 2);
    }
  }
}

}  // namespace

FileStatus read_regular_file(const std::filesystem::path& path, std::size_t padding,
                             FileBytes& into) {
  auto file = open_file(path, OpenMode::Read);
  if (!file) {
    return os_failure(file.error());
  }
  auto size = file_size(*file);
  if (!size) {
    return os_failure(size.error());
  }
  return read_to_end(*file, static_cast<std::size_t>(*size), padding, into);
}

}  // namespace quillet::files
