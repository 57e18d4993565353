#include "backends/x11/xlib_process.hpp"

#include <unistd.h>

#include <cstdio>

// Xlib comes last and alone here: its macros (KeyPress, Status) clash with the program's names.
#include <X11/Xlib.h>
#undef Status

// Xlib's process-wide settings: threads, and what a lost connection does.
namespace quillet {
namespace {

void (*g_last_words)(const char*) = nullptr;

int on_io_error(Display* display) {
  if (g_last_words != nullptr) {
    g_last_words(display != nullptr ? DisplayString(display) : "");
  }
  std::fflush(nullptr);
  _exit(1);
}

}  // namespace

Status prepare_x11_threads() {
  if (XInitThreads() == 0) {
    return failure("Xlib cannot be used from several threads");
  }
  return {};
}

void end_with_the_display(void (*last_words)(const char* display)) {
  g_last_words = last_words;
  XSetIOErrorHandler(&on_io_error);
}

}  // namespace quillet
