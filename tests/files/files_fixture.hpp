// A fresh folder and the name of a file in it, for each test of the file layer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.hpp"

namespace quillet::files {

class Files : public ::testing::Test {
 protected:
  quillet::testing::TempDir dir;
  std::filesystem::path file = dir.path() / "snippets.json";
};

}  // namespace quillet::files
