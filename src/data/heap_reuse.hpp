// Every load builds the whole snippet list and its caller drops it soon after. By default the C
// library hands freed memory of that size back to the system at once, so each load faults all
// of its pages in again, which on a large list costs more than the parse. Called once at start
// (by the program and by the benchmarks), it keeps freed memory in the process for the next load.
#pragma once

namespace quillet {

void keep_freed_memory_for_reuse();

}  // namespace quillet
