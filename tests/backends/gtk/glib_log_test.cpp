/*
 * Tests that route_library_logs sends GLib records, classic and structured, into the app's log
 * with a mapped level and with the domain as target. Each case installs the router at most once
 * per process, sets G_MESSAGES_DEBUG for its own duration and captures the lines logged while it
 * runs. Records without a domain arrive under the target glib. Info and debug records pass only
 * when G_MESSAGES_DEBUG names their domain or says all.
 */
#include "backends/gtk/glib_log.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "log_capture.hpp"

namespace quillet {
namespace {

using testing::LogCapture;
using testing::LoggedLine;
using Lines = std::vector<LoggedLine>;

// GLib takes one writer per process.
void route_once() {
  // A function-local static initialised by a comma expression runs route_library_logs exactly
  // once, across all cases and threads.
  static const bool routed = (route_library_logs(), true);
  (void)routed;
}

// Sets G_MESSAGES_DEBUG for one case (nullptr: unset) and puts the old value back.
class MessagesDebug {
 public:
  explicit MessagesDebug(const char* value) {
    // A later setenv may invalidate getenv's pointer, so the old value is copied into a string
    // first.
    if (const char* old = std::getenv(kName)) {
      old_ = old;
    }
    set(value);
  }
  // Restores the old value, or unsets the variable when there was none, so later cases see the
  // environment as it was.
  ~MessagesDebug() { set(old_ ? old_->c_str() : nullptr); }
  MessagesDebug(const MessagesDebug&) = delete;
  MessagesDebug& operator=(const MessagesDebug&) = delete;

 private:
  static constexpr const char* kName = "G_MESSAGES_DEBUG";
  static void set(const char* value) {
    if (value == nullptr) {
      unsetenv(kName);
    } else {
      setenv(kName, value, 1);
    }
  }
  std::optional<std::string> old_;
};

struct LevelCase {
  const char* name;
  GLogLevelFlags level;
  const char* domain;                  // nullptr: a record without a domain
  const char* messages_debug;          // nullptr: G_MESSAGES_DEBUG unset
  std::optional<log::Level> expected;  // nullopt: dropped
  const char* target;
};

class LibraryRecord : public ::testing::TestWithParam<LevelCase> {
 protected:
  void SetUp() override { route_once(); }
};

TEST_P(LibraryRecord, ArrivesAtItsLevelUnderItsDomainOrIsDropped) {
  const LevelCase& c = GetParam();
  const std::string text = std::string("来自库的消息: ") + c.name;
  Lines lines;
  {
    MessagesDebug debug(c.messages_debug);
    LogCapture capture;
    // The "%s" format keeps the test text from being read as a format string.
    g_log(c.domain, c.level, "%s", text.c_str());
    // Lines are read inside the scope, while capture is still alive and before the environment is
    // restored.
    lines = capture.lines();
  }
  if (c.expected) {
    EXPECT_EQ(lines, (Lines{{*c.expected, c.target, text}}));
  } else {
    EXPECT_EQ(lines, Lines{});
  }
}

// Case names become the test names, so each must be a unique identifier that gtest accepts.
INSTANTIATE_TEST_SUITE_P(
    Levels, LibraryRecord,
    ::testing::Values(
        LevelCase{"warning", G_LOG_LEVEL_WARNING, "Gtk", nullptr, log::Level::Warn, "Gtk"},
        LevelCase{"critical", G_LOG_LEVEL_CRITICAL, "GLib-GObject", nullptr, log::Level::Error,
                  "GLib-GObject"},
        LevelCase{"message", G_LOG_LEVEL_MESSAGE, "WebKit", nullptr, log::Level::Info, "WebKit"},
        LevelCase{"no_domain", G_LOG_LEVEL_WARNING, nullptr, nullptr, log::Level::Warn, "glib"},
        // Info and debug records follow GLib's own rule: only the domains G_MESSAGES_DEBUG names.
        LevelCase{"info_unnamed", G_LOG_LEVEL_INFO, "Gtk", nullptr, std::nullopt, ""},
        LevelCase{"info_named", G_LOG_LEVEL_INFO, "Gtk", "Gtk", log::Level::Info, "Gtk"},
        LevelCase{"debug_unnamed", G_LOG_LEVEL_DEBUG, "Gtk", nullptr, std::nullopt, ""},
        LevelCase{"debug_other_domain", G_LOG_LEVEL_DEBUG, "Gtk", "WebKit", std::nullopt, ""},
        LevelCase{"debug_named", G_LOG_LEVEL_DEBUG, "Gtk", "Gtk", log::Level::Debug, "Gtk"},
        LevelCase{"debug_named_in_list", G_LOG_LEVEL_DEBUG, "Gtk", "WebKit Gtk GLib",
                  log::Level::Debug, "Gtk"},
        LevelCase{"debug_all", G_LOG_LEVEL_DEBUG, "WebKit", "all", log::Level::Debug, "WebKit"},
        LevelCase{"debug_no_domain_all", G_LOG_LEVEL_DEBUG, nullptr, "all", log::Level::Debug,
                  "glib"}),
    [](const ::testing::TestParamInfo<LevelCase>& param) { return std::string(param.param.name); });

TEST(LibraryRecords, StructuredRecordArrivesLikeAClassicOne) {
  route_once();
  LogCapture capture;
  // The MESSAGE value is a printf format filled from the trailing arguments, so the expected line
  // holds the formatted text.
  g_log_structured("GLib-GIO", G_LOG_LEVEL_WARNING, "CODE_FILE", "gio.c", "MESSAGE", "%s %d",
                   "总线已断开", 7);
  EXPECT_EQ(capture.lines(), (Lines{{log::Level::Warn, "GLib-GIO", "总线已断开 7"}}));
}

TEST(LibraryRecords, FieldsWithALengthAreCutAtIt) {
  route_once();
  const std::string message = "页面已加载";
  const std::string domain = "WebKit";
  // Exactly the bytes, with no terminating NUL, and more after the counted part.
  const std::vector<char> message_bytes = [&] {
    std::vector<char> bytes(message.begin(), message.end());
    bytes.insert(bytes.end(), {'-', 'x', 'y'});
    return bytes;
  }();
  const std::vector<char> domain_bytes = [&] {
    std::vector<char> bytes(domain.begin(), domain.end());
    bytes.insert(bytes.end(), {'G', 't', 'k'});
    return bytes;
  }();
  const GLogField fields[] = {
      {"GLIB_DOMAIN", domain_bytes.data(), static_cast<gssize>(domain.size())},
      {"MESSAGE", message_bytes.data(), static_cast<gssize>(message.size())},
  };
  LogCapture capture;
  g_log_structured_array(G_LOG_LEVEL_WARNING, fields, G_N_ELEMENTS(fields));
  // A reader that ignored the lengths would see WebKitGtk and the trailing -xy here.
  EXPECT_EQ(capture.lines(), (Lines{{log::Level::Warn, domain, message}}));
}

}  // namespace
}  // namespace quillet
