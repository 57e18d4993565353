#include "data/heap_reuse.hpp"
#include "lib/run_application.hpp"

int main() {
  quillet::keep_freed_memory_for_reuse();
  quillet::run_application();
}
