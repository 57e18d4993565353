// What a trigger key hands to an expansion run, and how the run is started off the hook thread.
#pragma once

#include <functional>
#include <string>

#include "platform/app.hpp"

namespace quillet {

struct ExpansionJob {
  App app;             // the listener's handle, copied; the run loads snippets through it
  std::string word;    // the whole typed word when the trigger key was pressed
  bool extra = false;  // the trigger key typed a character of its own (Tab, "/")
};

// Starts one run of expand_typed_word with the job and returns without waiting. The program
// uses start_expansion_thread; tests pass one whose runs they can wait for.
using ExpansionLauncher = std::function<void(ExpansionJob job)>;

}  // namespace quillet
