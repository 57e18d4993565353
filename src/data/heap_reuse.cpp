#include "data/heap_reuse.hpp"

#include <cstdlib>  // defines __GLIBC__ with the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillet {
namespace {

#if defined(__GLIBC__)
// Blocks up to this size come from the heap, whose freed memory is kept (the largest value the
// C library takes); larger ones are mapped and unmapped on their own.
constexpr int kLargestHeapBlock = 32 << 20;
// Free memory at the top of the heap beyond this goes back to the system.
constexpr int kKeptFreeMemory = 256 << 20;
#endif

}  // namespace

void keep_freed_memory_for_reuse() {
#if defined(__GLIBC__)
  ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  ::mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
#endif
}

}  // namespace quillet
