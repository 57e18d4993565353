// Whole-file reads and writes for tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quillet::testing {

// Binary mode returns the bytes unchanged, with no newline translation.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& content) {
  // The temporary stream truncates the file and is closed, which flushes it, before the call
  // returns.
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace quillet::testing
