// Thread names on Linux: pthread_setname_np with the thread as its first argument, at most 15
// bytes.
#include <pthread.h>

#include <string>

#include "keyboard/thread_name.hpp"

namespace quillet {

void name_current_thread(std::string_view name) {
  // Linux refuses a longer name outright; the first 15 bytes are what its tools show anyway.
  const std::string shortened(name.substr(0, 15));
  pthread_setname_np(pthread_self(), shortened.c_str());
}

}  // namespace quillet
