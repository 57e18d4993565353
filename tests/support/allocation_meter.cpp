#include "allocation_meter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace quillet::testing {
namespace {

// Every block carries its size in front, so that a delete without a size knows it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

void* take(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) {
    return nullptr;
  }
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = held.fetch_add(size) + size;
  std::size_t highest = peak.load();
  while (now > highest && !peak.compare_exchange_weak(highest, now)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void give_back(void* pointer) {
  if (pointer == nullptr) {
    return;
  }
  void* block = static_cast<char*>(pointer) - kHeader;
  held.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

}  // namespace

AllocationMeter::AllocationMeter() : start_(held.load()) {
  peak.store(start_);
}

std::size_t AllocationMeter::peak_bytes() const {
  const std::size_t highest = peak.load();
  return highest > start_ ? highest - start_ : 0;
}

}  // namespace quillet::testing

// The library's other forms (arrays, nothrow) come down to these.
void* operator new(std::size_t size) {
  void* block = quillet::testing::take(size);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  return block;
}

void operator delete(void* pointer) noexcept {
  quillet::testing::give_back(pointer);
}

void operator delete(void* pointer, std::size_t /*size*/) noexcept {
  quillet::testing::give_back(pointer);
}
