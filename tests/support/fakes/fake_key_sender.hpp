// Synthetic keystrokes for tests: every request is recorded as it was asked, nothing is sent.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "fakes/call_journal.hpp"
#include "platform/key_sender.hpp"

namespace quillet {

// Names a stroke by its key and its direction for journal entries. For example, LeftCtrl with
// release set gives "LeftCtrl release".
inline std::string describe_key_stroke(const KeyStroke& stroke) {
  std::string name;
  switch (stroke.key) {
    case ScanCode::Backspace:
      name = "Backspace";
      break;
    case ScanCode::LeftCtrl:
      name = "LeftCtrl";
      break;
    case ScanCode::V:
      name = "V";
      break;
  }
  return name + (stroke.release ? " release" : " press");
}

class FakeKeySender final : public KeySender {
 public:
  explicit FakeKeySender(std::shared_ptr<CallJournal> journal = nullptr)
      : journal_(std::move(journal)) {}

  void send(std::span<const KeyStroke> strokes) override {
    // The span does not own the strokes, so they are copied before being journaled and stored.
    std::vector<KeyStroke> request(strokes.begin(), strokes.end());
    if (journal_) {
      std::string entry = "send";
      // Strokes for Ctrl, V and Ctrl release become "send LeftCtrl press, V press, LeftCtrl
      // release", and an empty request journals just "send".
      for (std::size_t i = 0; i < request.size(); ++i) {
        entry += (i == 0 ? " " : ", ") + describe_key_stroke(request[i]);
      }
      journal_->add(std::move(entry));
    }
    // The journal is written before this lock is taken and keeps its own lock, so the two locks
    // are never held together.
    std::lock_guard guard(lock_);
    requests_.push_back(std::move(request));
  }

  // Each send() call with its strokes, in order.
  std::vector<std::vector<KeyStroke>> requests() const {
    std::lock_guard guard(lock_);
    return requests_;
  }

 private:
  std::shared_ptr<CallJournal> journal_;
  mutable std::mutex lock_;
  std::vector<std::vector<KeyStroke>> requests_;
};

}  // namespace quillet
