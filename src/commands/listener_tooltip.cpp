#include "commands/listener_tooltip.hpp"

#include <mutex>
#include <utility>

namespace quillet {
namespace {

struct Slot {
  std::mutex mutex;
  ListenerTooltip tooltip;
};

Slot& slot() {
  static Slot* instance = new Slot;  // never destroyed: a toggle may come during exit
  return *instance;
}

}  // namespace

void set_listener_tooltip(ListenerTooltip tooltip) {
  Slot& s = slot();
  std::lock_guard guard(s.mutex);
  s.tooltip = std::move(tooltip);
}

void show_listener_state(bool enabled) {
  ListenerTooltip tooltip;
  {
    Slot& s = slot();
    std::lock_guard guard(s.mutex);
    tooltip = s.tooltip;
  }
  // Called outside the slot's lock: the shell's update takes the tray's own lock.
  if (tooltip) {
    tooltip(enabled);
  }
}

}  // namespace quillet
