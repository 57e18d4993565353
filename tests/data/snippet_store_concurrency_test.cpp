// A reader beside a writer, and a writer killed mid-save: every load sees a whole list.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <atomic>
#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <thread>

#include "data/snippet_store.hpp"
#include "test_app.hpp"

namespace quillet {
namespace {

SnippetList make_list(std::size_t count, const std::string& mark) {
  SnippetList list;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    list.push_back(
        {mark + n, mark + "trigger" + n,
         "<p style=\"color: #333\">" + mark + " content " + n + std::string(250, 'x') + "</p>",
         "描述 " + n, "1782265889", "1782265889"});
  }
  return list;
}

TEST(SnippetStoreConcurrency, AReaderBesideAWriterSeesOnlyWholeLists) {
  testing::TestApp t;
  const SnippetList first = make_list(40, "a");
  const SnippetList second = make_list(70, "b");
  ASSERT_TRUE(save_snippets(t.app, first));

  std::atomic<bool> writing{true};
  std::atomic<int> failed_saves{0};
  std::thread writer([&] {
    for (int i = 0; i < 1000; ++i) {
      if (!save_snippets(t.app, i % 2 ? first : second)) {
        ++failed_saves;
      }
    }
    writing = false;
  });
  int loads = 0;
  int bad_loads = 0;
  do {
    const SnippetList loaded = load_snippets(t.app);
    if (loaded != first && loaded != second) {
      ++bad_loads;
    }
    ++loads;
#ifdef _WIN32
    // Windows cannot replace a file while anybody has it open, so a save waits out its readers.
    // The program's readers (one per expansion or request) leave the file closed between loads;
    // back-to-back loads would hold off every save of a busy machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
  } while (writing);
  writer.join();

  EXPECT_EQ(failed_saves, 0);
  EXPECT_EQ(bad_loads, 0) << "of " << loads << " loads";
  EXPECT_GT(loads, 1);
}

#ifndef _WIN32
// Kills a forked writer; POSIX only.
TEST(SnippetStoreConcurrency, AWriterKilledMidSaveLeavesAWholeList) {
  testing::TestApp t;
  // Large enough that a save takes a while, so that most kills land inside one.
  const SnippetList first = make_list(1500, "a");
  const SnippetList second = make_list(1000, "b");
  ASSERT_TRUE(save_snippets(t.app, first));
  std::mt19937 random(12345);

  for (int round = 0; round < 60; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      ::close(ready[0]);
      for (bool announced = false;; announced = true) {
        save_snippets(t.app, second);
        if (!announced) {
          const char byte = 1;
          (void)!::write(ready[1], &byte, 1);
        }
        save_snippets(t.app, first);
      }
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 10000)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    const SnippetList loaded = load_snippets(t.app);
    ASSERT_TRUE(loaded == first || loaded == second)
        << "round " << round << ": " << loaded.size() << " snippets";
  }
}
#endif

}  // namespace
}  // namespace quillet
