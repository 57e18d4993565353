// The most heap memory a stretch of a test held at once, for memory bounds that are checked
// without timing anything. A test program that uses it links allocation_meter.cpp, which puts
// its own operator new and delete in place of the library's for that whole program.
#pragma once

#include <cstddef>

namespace quillet::testing {

class AllocationMeter {
 public:
  // Starts at the bytes held now.
  AllocationMeter();

  // The most bytes held at once since the meter started, beyond those held when it started.
  std::size_t peak_bytes() const;

 private:
  std::size_t start_;
};

}  // namespace quillet::testing
