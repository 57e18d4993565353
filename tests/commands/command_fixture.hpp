// A test application for the commands: the real store in a temporary folder, the expansion switch
// back at its start value, the tooltip seam recording what it is shown, and a count of every
// look-up of the data folder, which each load and save of snippets.json makes.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/handle_command.hpp"
#include "commands/listener_tooltip.hpp"
#include "data/snippet.hpp"
#include "data/snippet_store.hpp"
#include "files.hpp"
#include "keyboard/listener_state.hpp"
#include "platform/folders.hpp"
#include "test_app.hpp"

namespace quillet::testing {

class CountingFolders final : public Folders {
 public:
  explicit CountingFolders(std::shared_ptr<const Folders> inner) : inner_(std::move(inner)) {}

  Result<std::filesystem::path> roaming_app_data() const override {
    ++lookups_;
    return inner_->roaming_app_data();
  }
  Result<std::filesystem::path> local_app_data() const override {
    ++lookups_;
    return inner_->local_app_data();
  }

  int lookups() const { return lookups_.load(); }

 private:
  std::shared_ptr<const Folders> inner_;
  mutable std::atomic<int> lookups_{0};
};

class CommandFixture : public ::testing::Test {
 protected:
  CommandFixture() {
    app = test.app;
    app.folders = folders;
    reset_listener_state_for_tests();
    set_listener_tooltip([shown = tooltip_states](bool enabled) { shown->push_back(enabled); });
  }
  ~CommandFixture() override {
    set_listener_tooltip(nullptr);
    reset_listener_state_for_tests();
  }

  // Calls the handler with the counted application handle and gives its whole answer, a long
  // one's rest made at once; a command that is not handled fails.
  CommandAnswer call(std::string_view name, std::string_view args = "{}") {
    auto answer = handle_command(app, name, args);
    EXPECT_TRUE(answer.has_value()) << name << " was not handled";
    if (!answer) {
      return CommandAnswer{false, "not handled"};
    }
    auto whole = whole_answer(std::move(*answer));
    EXPECT_TRUE(whole.has_value()) << name << "'s answer was cut off";
    return whole.value_or(CommandAnswer{false, "cut off"});
  }

  // Every state the switch showed through the tooltip seam, in order.
  std::shared_ptr<std::vector<bool>> tooltip_states = std::make_shared<std::vector<bool>>();

  // Store access that bypasses the count.
  void store(const SnippetList& list) { ASSERT_TRUE(save_snippets(test.app, list)); }
  SnippetList stored() { return load_snippets(test.app); }
  std::filesystem::path file() { return snippets_file_path(test.app); }

  std::optional<std::string> file_bytes() {
    if (!std::filesystem::exists(file())) {
      return std::nullopt;
    }
    return read_file(file());
  }

  void write_file(const std::string& bytes) { testing::write_file(file(), bytes); }

  TestApp test;
  std::shared_ptr<CountingFolders> folders = std::make_shared<CountingFolders>(test.folders);
  App app;
};

// A stored snippet whose other fields tell it apart from its neighbours.
inline Snippet snippet(std::string id, std::string trigger) {
  return Snippet{id, trigger, "content of " + id, "tag of " + id, "1700000000", "1700000001"};
}

// The fake clock's instant in the two forms the store makes of it.
inline constexpr std::string_view kNowSeconds = "1782265889";
inline constexpr std::string_view kNowMillis = "1782265889123";

}  // namespace quillet::testing
