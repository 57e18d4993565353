// An in-memory clipboard for tests. It holds text, an HTML document, or "something else" (an
// image, say); it can be made busy, and can be made to throw to simulate a crash mid-paste.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fakes/call_journal.hpp"
#include "platform/clipboard.hpp"

namespace quillet {

class FakeClipboard final : public Clipboard {
 public:
  explicit FakeClipboard(std::shared_ptr<CallJournal> journal = nullptr)
      : journal_(std::move(journal)) {}

  void set_text(std::string_view text) override {
    note("clipboard set_text '" + std::string(text) + "'");
    std::lock_guard guard(lock_);
    throw_if_asked();
    if (busy_) {
      return;
    }
    text_ = std::string(text);
    html_.reset();
    holds_other_ = false;
  }

  std::optional<std::string> read_text() override {
    note("clipboard read_text");
    std::lock_guard guard(lock_);
    throw_if_asked();
    if (busy_) {
      return std::nullopt;
    }
    return text_;
  }

  bool set_html(std::string_view document, std::string_view plain) override {
    note("clipboard set_html '" + std::string(plain) + "'");
    std::lock_guard guard(lock_);
    throw_if_asked();
    if (busy_ || busy_for_html_) {
      return false;
    }
    text_ = std::string(plain);
    html_ = std::string(document);
    holds_other_ = false;
    return true;
  }

  // What the clipboard holds now.
  std::optional<std::string> text() const {
    std::lock_guard guard(lock_);
    return text_;
  }
  std::optional<std::string> html() const {
    std::lock_guard guard(lock_);
    return html_;
  }
  bool holds_other() const {
    std::lock_guard guard(lock_);
    return holds_other_;
  }

  // Puts content there as another program would, without a journal entry.
  void hold_text(std::string text) {
    std::lock_guard guard(lock_);
    text_ = std::move(text);
    html_.reset();
    holds_other_ = false;
  }
  void hold_other() {
    std::lock_guard guard(lock_);
    text_.reset();
    html_.reset();
    holds_other_ = true;
  }

  // Another program holds the clipboard open: nothing can be read or put.
  void set_busy(bool busy) {
    std::lock_guard guard(lock_);
    busy_ = busy;
  }
  // Only the single attempt of set_html fails.
  void set_busy_for_html(bool busy) {
    std::lock_guard guard(lock_);
    busy_for_html_ = busy;
  }
  // Every call throws std::runtime_error.
  void set_throwing(bool throwing) {
    std::lock_guard guard(lock_);
    throwing_ = throwing;
  }

 private:
  void note(std::string entry) {
    if (journal_) {
      journal_->add(std::move(entry));
    }
  }
  void throw_if_asked() const {
    if (throwing_) {
      throw std::runtime_error("fake clipboard failure");
    }
  }

  std::shared_ptr<CallJournal> journal_;
  mutable std::mutex lock_;
  std::optional<std::string> text_;
  std::optional<std::string> html_;
  bool holds_other_ = false;
  bool busy_ = false;
  bool busy_for_html_ = false;
  bool throwing_ = false;
};

}  // namespace quillet
