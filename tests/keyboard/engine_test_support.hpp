// Shared pieces of the engine's tests: key events as the hook would report them, an app handle
// wired to the recording fakes, a log recorder, and launchers that tests can wait for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fakes/call_journal.hpp"
#include "fakes/fake_clipboard.hpp"
#include "fakes/fake_input_hook.hpp"
#include "fakes/fake_key_sender.hpp"
#include "fakes/fake_sleeper.hpp"
#include "keyboard/expansion.hpp"
#include "keyboard/expansion_job.hpp"
#include "keyboard/listener_state.hpp"
#include "log/logging.hpp"
#include "platform/virtual_keys.hpp"
#include "test_app.hpp"

namespace quillet::testing {

inline InputEvent press(std::uint16_t key, std::optional<std::string> text = std::nullopt) {
  return InputEvent{InputEventKind::KeyPress, key, std::move(text)};
}
inline InputEvent release(std::uint16_t key) {
  return InputEvent{InputEventKind::KeyRelease, key, std::nullopt};
}
inline InputEvent mouse() {
  return InputEvent{InputEventKind::Mouse, 0, std::nullopt};
}

// Presses of letter and digit keys producing exactly these characters ("A" as with Shift).
inline std::vector<InputEvent> typed(std::string_view characters) {
  std::vector<InputEvent> events;
  for (char c : characters) {
    std::uint16_t key = 0;
    if (c >= 'a' && c <= 'z') {
      key = static_cast<std::uint16_t>(vk::kKeyA + (c - 'a'));
    } else if (c >= 'A' && c <= 'Z') {
      key = static_cast<std::uint16_t>(vk::kKeyA + (c - 'A'));
    } else if (c >= '0' && c <= '9') {
      key = static_cast<std::uint16_t>(vk::kKey0 + (c - '0'));
    }
    events.push_back(press(key, std::string(1, c)));
  }
  return events;
}

inline std::string typed_buffer() {
  std::lock_guard guard(TYPED_BUFFER.lock);
  return TYPED_BUFFER.text;
}

struct LogLine {
  log::Level level;
  std::string target;
  std::string message;
  bool operator==(const LogLine&) const = default;
};

// Records every log record while it lives; lines can come from any thread.
class LogRecorder {
 public:
  LogRecorder() {
    log::set_observer([this](const log::Record& record) {
      std::lock_guard guard(lock_);
      lines_.push_back(
          LogLine{record.level, std::string(record.target), std::string(record.message)});
      changed_.notify_all();
    });
  }
  ~LogRecorder() { log::set_observer(nullptr); }
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  std::vector<LogLine> lines() const {
    std::lock_guard guard(lock_);
    return lines_;
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const LogLine& line : lines()) {
      out.push_back(line.message);
    }
    return out;
  }

  bool wait_for(std::string_view message, std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, timeout, [&] {
      for (const LogLine& line : lines_) {
        if (line.message == message) {
          return true;
        }
      }
      return false;
    });
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<LogLine> lines_;
};

// Keeps the jobs without running them: the run stays "under way" (REPLACING set).
class RecordingLauncher {
 public:
  ExpansionLauncher launcher() {
    return [this](ExpansionJob job) { jobs.push_back(std::move(job)); };
  }
  std::vector<ExpansionJob> jobs;
};

// Runs each job on a real thread of its own, as the program does, but keeps the threads so
// the test can wait for every run to end.
class JoiningLauncher {
 public:
  ~JoiningLauncher() { join(); }

  ExpansionLauncher launcher() {
    return [this](ExpansionJob job) {
      std::lock_guard guard(lock_);
      threads_.emplace_back(expand_typed_word, std::move(job));
    };
  }

  void join() {
    std::vector<std::thread> threads;
    {
      std::lock_guard guard(lock_);
      threads.swap(threads_);
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
  }

  std::size_t started() {
    std::lock_guard guard(lock_);
    return threads_.size();
  }

 private:
  std::mutex lock_;
  std::vector<std::thread> threads_;
};

// An app handle whose services are the recording fakes, all writing one journal.
struct EngineApp {
  std::shared_ptr<CallJournal> journal = std::make_shared<CallJournal>();
  std::shared_ptr<FakeSleeper> sleeper = std::make_shared<FakeSleeper>(journal);
  std::shared_ptr<FakeKeySender> keys = std::make_shared<FakeKeySender>(journal);
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>(journal);
  std::shared_ptr<FakeInputHook> hook = std::make_shared<FakeInputHook>();
  TestApp base;
  App app = make();

 private:
  App make() {
    App handle = base.app;
    handle.sleeper = sleeper;
    handle.key_sender = keys;
    handle.clipboard = clipboard;
    handle.input_hook = hook;
    return handle;
  }
};

}  // namespace quillet::testing
