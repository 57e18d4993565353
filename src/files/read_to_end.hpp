// The one read loop behind read_regular_file on every system.
#pragma once

#include <cstddef>

#include "files/file_access.hpp"

namespace quillet::files {

// Reads an open file from where it stands to its end into `into`, which is sized for
// `expected_size` bytes and at least `padding` readable bytes after them (one at least, to learn
// whether the file has grown) and grows when the file does.
FileStatus read_to_end(const FileHandle& file, std::size_t expected_size, std::size_t padding,
                       FileBytes& into);

}  // namespace quillet::files
