// For the benchmarks: how long the main loop was kept from turning. A timer asks to run every
// few milliseconds; each time it runs much later than asked, the delay is written to a file. The
// window repaints and the tray menu opens only while the loop turns, so these delays are the
// freezes a user would see.
#pragma once

namespace quillet {

// When the environment names a file under QUILLET_LOOP_PROBE, appends to it one line for each
// delay of the main loop over a few milliseconds: the end of the delay in microseconds of the
// monotonic clock (CLOCK_MONOTONIC), a blank and the delay in milliseconds. Ordinary starts
// never set the variable. Call on the main thread before the loop runs.
void start_main_loop_probe_if_asked();

}  // namespace quillet
