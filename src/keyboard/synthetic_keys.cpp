#include "keyboard/synthetic_keys.hpp"

#include <array>
#include <chrono>

#include "platform/key_sender.hpp"
#include "platform/sleeper.hpp"

namespace quillet {
namespace {

constexpr std::chrono::milliseconds kAfterBackspaceStroke{5};

void send_one(const App& app, KeyStroke stroke) {
  const std::array<KeyStroke, 1> strokes = {stroke};
  app.key_sender->send(strokes);
}

}  // namespace

void send_backspaces(const App& app, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    send_one(app, KeyStroke{ScanCode::Backspace, false});
    app.sleeper->sleep(kAfterBackspaceStroke);
    send_one(app, KeyStroke{ScanCode::Backspace, true});
    app.sleeper->sleep(kAfterBackspaceStroke);
  }
}

void send_paste(const App& app) {
  constexpr std::array<KeyStroke, 4> kCtrlV = {{
      {ScanCode::LeftCtrl, false},
      {ScanCode::V, false},
      {ScanCode::V, true},
      {ScanCode::LeftCtrl, true},
  }};
  app.key_sender->send(kCtrlV);
}

}  // namespace quillet
