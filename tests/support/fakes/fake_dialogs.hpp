// Pickers for tests: each answers what the test set, and every request is recorded.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.hpp"

namespace quillet {

class FakeDialogs final : public Dialogs {
 public:
  struct FileRequest {
    std::string filter_name;
    std::vector<std::string> extensions;
  };

  // Records the request and copies the while-open action under the lock, then runs the action with
  // the lock released. An action that called answer_file, answer_folder or any other member would
  // otherwise block forever on the non-recursive mutex.
  std::optional<std::filesystem::path> pick_file(
      std::string_view filter_name, const std::vector<std::string>& extensions) override {
    std::function<void()> while_open;
    {
      std::lock_guard lock(mutex_);
      file_requests_.push_back({std::string(filter_name), extensions});
      while_open = while_open_;
    }
    if (while_open) {
      while_open();
    }
    // The answer is read only after the action has run, so an action that changes the answer
    // changes what this call returns.
    std::lock_guard lock(mutex_);
    return file_answer_;
  }

  // Follows the same steps as pick_file, recording only the title.
  std::optional<std::filesystem::path> pick_folder(std::string_view title) override {
    std::function<void()> while_open;
    {
      std::lock_guard lock(mutex_);
      folder_requests_.emplace_back(title);
      while_open = while_open_;
    }
    if (while_open) {
      while_open();
    }
    std::lock_guard lock(mutex_);
    return folder_answer_;
  }

  // Runs inside every picker before it answers: what happens while the user is choosing.
  void while_open(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    while_open_ = std::move(action);
  }

  // none: the user closes the picker without choosing.
  void answer_file(std::optional<std::filesystem::path> path) {
    std::lock_guard lock(mutex_);
    file_answer_ = std::move(path);
  }
  void answer_folder(std::optional<std::filesystem::path> path) {
    std::lock_guard lock(mutex_);
    folder_answer_ = std::move(path);
  }

  std::vector<FileRequest> file_requests() const {
    std::lock_guard lock(mutex_);
    return file_requests_;
  }
  std::vector<std::string> folder_requests() const {
    std::lock_guard lock(mutex_);
    return folder_requests_;
  }

 private:
  mutable std::mutex mutex_;
  // Empty until while_open() sets it, and an empty function is skipped.
  std::function<void()> while_open_;
  std::optional<std::filesystem::path> file_answer_;
  std::optional<std::filesystem::path> folder_answer_;
  // Kept in call order; the getters return copies, so a test can read them while pickers run on
  // other threads.
  std::vector<FileRequest> file_requests_;
  std::vector<std::string> folder_requests_;
};

}  // namespace quillet
