// Any thread; each service keeps the thread rule of its own interface.
// The application handle: the platform services the core reaches the world through.
// The shell builds the real one, tests build one from fakes. Copies share the services.
#pragma once

#include <memory>

namespace quillet {

class Autostart;
class Clipboard;
class Clock;
class Dialogs;
class Folders;
class InputHook;
class KeySender;
class Sleeper;

struct App {
  std::shared_ptr<const Folders> folders;
  std::shared_ptr<const Clock> clock;
  std::shared_ptr<Sleeper> sleeper;
  std::shared_ptr<InputHook> input_hook;
  std::shared_ptr<KeySender> key_sender;
  std::shared_ptr<Clipboard> clipboard;
  std::shared_ptr<Dialogs> dialogs;
  std::shared_ptr<Autostart> autostart;
};

}  // namespace quillet
