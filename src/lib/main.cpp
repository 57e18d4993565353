#include "data/heap_reuse.hpp"
#include "lib/run_application.hpp"
#include "platform/system.hpp"

int main() {
  quillet::keep_freed_memory_for_reuse();
  quillet::run_application(*quillet::make_system());
}
