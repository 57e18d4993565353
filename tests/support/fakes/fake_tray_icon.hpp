// A tray icon for tests: remembers every tooltip it was given.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tray_icon.hpp"

namespace quillet {

class FakeTrayIcon final : public TrayIcon {
 public:
  explicit FakeTrayIcon(std::string tooltip = {}) : tooltips_{std::move(tooltip)} {}

  void set_tooltip(std::string_view text) override {
    std::lock_guard guard(mutex_);
    tooltips_.emplace_back(text);
  }

  std::string tooltip() const {
    std::lock_guard guard(mutex_);
    return tooltips_.back();
  }

  // The starting tooltip first, then every one set since.
  std::vector<std::string> history() const {
    std::lock_guard guard(mutex_);
    return tooltips_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> tooltips_;
};

}  // namespace quillet
