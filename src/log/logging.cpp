#include "log/logging.hpp"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

#include "app/app_config.hpp"
#include "files/file_access.hpp"
#include "log/log_file.hpp"
#include "log/log_line.hpp"
#include "platform/clock.hpp"
#include "platform/folders.hpp"

namespace quillet::log {
namespace {

struct Facade {
  // Guards the file and its pending bytes, so lines of different threads never mix.
  std::mutex file_lock;
  std::optional<LogFile> file;
  std::filesystem::path path;

  // The clock is read outside every lock; it is replaced only at start and in tests.
  std::atomic<const Clock*> clock{nullptr};
  std::shared_ptr<const Clock> clock_owner;

  std::mutex observer_lock;
  Observer observer;
};

Facade& facade() {
  static Facade* instance = new Facade;  // never destroyed: threads may log during exit
  return *instance;
}

std::chrono::system_clock::time_point now() {
  if (const Clock* clock = facade().clock.load(std::memory_order_acquire)) {
    return clock->now();
  }
  return std::chrono::system_clock::now();
}

void write_to_stdout(std::string_view line) {
  // A failure is dropped: without a console the file still has the line.
  (void)files::write_all(files::standard_output(), line);
}

void notice_on_stderr(const std::string& error) {
  std::fprintf(stderr, "Quillet: the log file cannot be written (%s); the line is kept for later\n",
               error.c_str());
}

}  // namespace

Result<std::filesystem::path> log_file_path(const App& app) {
  auto local = app.folders->local_app_data();
  if (!local) {
    return failure(local.error());
  }
  return *local / kIdentifier / "logs" / (std::string(kProductName) + ".log");
}

Status start_logging(const App& app) {
  auto path = log_file_path(app);
  if (!path) {
    return failure(path.error());
  }
  // The start fails on these: its message names what failed.
  if (auto created = files::create_folders(path->parent_path()); !created) {
    return failure(files::utf8_text(path->parent_path()) + ": " + created.error().text());
  }
  auto file = LogFile::open_without_renewal(*path);
  if (!file) {
    return failure(files::utf8_text(*path) + ": " + file.error());
  }
  Facade& f = facade();
  std::lock_guard guard(f.file_lock);
  f.file = std::move(*file);
  f.path = *path;
  f.clock_owner = app.clock;
  f.clock.store(app.clock.get(), std::memory_order_release);
  return {};
}

Status apply_log_start_rule() {
  Facade& f = facade();
  std::lock_guard guard(f.file_lock);
  if (!f.file) {
    return {};
  }
  if (auto renewed = f.file->apply_start_rule(); !renewed) {
    return failure(files::utf8_text(f.path) + ": " + renewed.error());
  }
  return {};
}

void stop_logging_for_tests() {
  Facade& f = facade();
  std::lock_guard guard(f.file_lock);
  f.file.reset();
  f.clock.store(nullptr, std::memory_order_release);
  f.clock_owner.reset();
}

void write(Level level, std::string_view target, std::string_view message) noexcept {
  try {
    // Reused per thread, so a line costs no allocation once the buffer has grown.
    thread_local std::string line;
    line.clear();
    append_log_line(now(), level, target, message, line);
    write_to_stdout(line);

    Facade& f = facade();
    {
      std::lock_guard guard(f.file_lock);
      if (f.file) {
        if (auto written = f.file->append(line); !written) {
          notice_on_stderr(written.error());
        }
      }
    }
    std::lock_guard guard(f.observer_lock);
    if (f.observer) {
      f.observer(Record{level, target, message});
    }
  } catch (...) {
    // Logging never fails towards its caller.
  }
}

void set_observer(Observer observer) {
  Facade& f = facade();
  std::lock_guard guard(f.observer_lock);
  f.observer = std::move(observer);
}

}  // namespace quillet::log
