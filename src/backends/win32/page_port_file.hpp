// The page server's port, kept in a file from run to run: the page's storage belongs to its
// origin, port included, so the page keeps its storage while the port stays the same.
#pragma once

#include <filesystem>
#include <optional>

#include "base/result.hpp"

namespace quillet {

// The port the file holds; none when it is missing or holds anything but a port (1 to 65535).
std::optional<int> read_page_port(const std::filesystem::path& file);

// Keeps the port in the file, creating its folder when missing.
Status write_page_port(const std::filesystem::path& file, int port);

}  // namespace quillet
