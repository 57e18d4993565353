/*
 * Drives the snippet expansion against the recording fakes and checks the exact journal of sleeps,
 * key sends and clipboard calls, the log lines and the shared listener flags. Most tests call
 * expand_typed_word directly, the way the listener hands over a job; the later ones type through
 * handle_input_event so the launcher and the REPLACING guard take part. The trigger matcher is
 * checked on its own at the end.
 */
#include "keyboard/expansion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "data/snippet_store.hpp"
#include "engine_test_support.hpp"
#include "keyboard/clipboard_payload.hpp"
#include "keyboard/input_event_handler.hpp"
#include "keyboard/listener_state.hpp"
#include "keyboard/trigger_match.hpp"

namespace quillet {
namespace {

using namespace std::chrono_literals;
using testing::typed;
using testing::typed_buffer;

// Only trigger and content vary; the id and both timestamps are fixed and the tag is empty, so
// stored files differ only in what the tests look at.
Snippet snippet(std::string trigger, std::string content) {
  return Snippet{"1782265889123-0042", std::move(trigger), std::move(content), "",
                 "1782265889",         "1782265889"};
}

// Each Backspace is a press and a release, each followed by a 5 ms sleep, so every one adds 10 ms
// to the sleeper's total.
std::vector<std::string> backspaces(int count) {
  std::vector<std::string> entries;
  for (int i = 0; i < count; ++i) {
    entries.insert(entries.end(),
                   {"send Backspace press", "sleep 5", "send Backspace release", "sleep 5"});
  }
  return entries;
}

std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// The paste is one request of four key events, which is why tests look for a last request of size
// 4.
const std::string kPaste = "send LeftCtrl press, V press, V release, LeftCtrl release";

class ExpansionTest : public ::testing::Test {
 protected:
  // REPLACING and TYPED_BUFFER are globals, so they are reset before and after each test to keep
  // one test's run from leaking into the next.
  void SetUp() override { reset_listener_state_for_tests(); }
  void TearDown() override { reset_listener_state_for_tests(); }

  void store(const SnippetList& snippets) {
    ASSERT_TRUE(save_snippets(engine.app, snippets).has_value());
  }

  // Runs the expansion as the listener would leave it: word taken, REPLACING set.
  void run(std::string word, bool extra) {
    // The flag is set first because the run is expected to clear it on every way out, which the
    // tests check with REPLACING.load().
    REPLACING.store(true);
    expand_typed_word(ExpansionJob{engine.app, std::move(word), extra});
  }

  testing::EngineApp engine;
  testing::LogRecorder logs;
};

// Plain text: 300 ms wait, one Backspace more than the word for the extra key, 80 ms, the text put
// on the clipboard, 50 ms and the paste; the earlier text is not restored, and 300 + 80 + 50 = 430
// ms plus 4 × 10 ms is the total.
TEST_F(ExpansionTest, PlainContentSequence) {
  store({snippet("sig", "Best regards")});
  engine.clipboard->hold_text("earlier");
  run("sig", true);

  EXPECT_EQ(engine.journal->entries(),
            concat({{"sleep 300"},
                    backspaces(4),
                    {"sleep 80", "clipboard set_text 'Best regards'", "sleep 50", kPaste}}));
  EXPECT_EQ(engine.clipboard->text(), "Best regards");
  EXPECT_EQ(engine.sleeper->total(), 430ms + 4 * 10ms);
  EXPECT_EQ(logs.messages(), (std::vector<std::string>{
                                 "✅ 命中: 'sig' → 'sig' (extra=true)",
                                 "[REPLACE] trigger=\"sig\" len=4, content=12 chars, html=false",
                                 "[REPLACE] ✅ 完成: 'sig'",
                                 "[DEBUG] 替换完成",
                             }));
  for (const auto& line : logs.lines()) {
    EXPECT_EQ(line.level, log::Level::Info);
    EXPECT_EQ(line.target, "app_lib::keyboard");
  }
  EXPECT_FALSE(REPLACING.load());
}

// HTML takes longer and restores: the old text is read before the HTML goes on, 100 ms pass before
// the paste and 500 ms after it, then the old text is put back; 980 ms plus 2 × 10 ms with extra
// false. The log counts 19 characters of raw content.
TEST_F(ExpansionTest, HtmlContentSequenceRestoresTheEarlierText) {
  const std::string content = "<b>Hi</b> &amp; bye";
  store({snippet("hi", content)});
  engine.clipboard->hold_text("earlier");
  run("hi", false);

  EXPECT_EQ(engine.journal->entries(),
            concat({{"sleep 300"},
                    backspaces(2),
                    {"sleep 80", "clipboard read_text", "clipboard set_html 'Hi & bye'",
                     "sleep 100", kPaste, "sleep 500", "clipboard set_text 'earlier'"}}));
  EXPECT_EQ(engine.clipboard->text(), "earlier");
  EXPECT_EQ(engine.clipboard->html(), std::nullopt);
  EXPECT_EQ(engine.sleeper->total(), 980ms + 2 * 10ms);
  EXPECT_EQ(logs.messages()[1], "[REPLACE] trigger=\"hi\" len=2, content=19 chars, html=true");
}

// When the clipboard held something other than text there is nothing to restore, so the pasted
// payload stays and the run ends on its 500 ms wait.
TEST_F(ExpansionTest, HtmlOverAnImageLeavesThePayload) {
  const std::string content = "<p>你好</p>";
  store({snippet("nh", content)});
  engine.clipboard->hold_other();
  run("nh", true);

  EXPECT_EQ(engine.clipboard->text(), "你好");
  EXPECT_EQ(engine.clipboard->html(), build_cf_html(content));
  const auto entries = engine.journal->entries();
  EXPECT_EQ(entries.back(), "sleep 500");
}

// A failed HTML write is logged as an error but does not stop the paste, and the old text remains
// since nothing replaced it.
TEST_F(ExpansionTest, BusyClipboardForHtmlIsLoggedAndThePasteStillSent) {
  store({snippet("hi", "<i>x</i>")});
  engine.clipboard->hold_text("earlier");
  engine.clipboard->set_busy_for_html(true);
  run("hi", true);

  const auto lines = logs.lines();
  const testing::LogLine busy{log::Level::Error, "app_lib::keyboard",
                              "[CLIPBOARD] OpenClipboard 失败"};
  EXPECT_NE(std::find(lines.begin(), lines.end(), busy), lines.end());
  const auto requests = engine.keys->requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().size(), 4u);
  EXPECT_EQ(engine.clipboard->text(), "earlier");
  EXPECT_EQ(logs.messages().back(), "[DEBUG] 替换完成");
}

// The same failure for plain text logs no error at all.
TEST_F(ExpansionTest, BusyClipboardForTextIsSilentAndThePasteStillSent) {
  store({snippet("sig", "text")});
  engine.clipboard->hold_text("earlier");
  engine.clipboard->set_busy(true);
  run("sig", false);

  EXPECT_EQ(engine.clipboard->text(), "earlier");
  EXPECT_EQ(engine.keys->requests().back().size(), 4u);
  for (const auto& line : logs.lines()) {
    EXPECT_NE(line.level, log::Level::Error) << line.message;
  }
  EXPECT_EQ(logs.messages().back(), "[DEBUG] 替换完成");
}

// With set_busy the read of the old text fails too, so nothing is written back after the paste.
TEST_F(ExpansionTest, HtmlWithUnreadableClipboardPutsNothingBack) {
  const std::string content = "<b>x</b>";
  store({snippet("hi", content)});
  engine.clipboard->hold_text("earlier");
  engine.clipboard->set_busy(true);
  run("hi", false);

  const auto entries = engine.journal->entries();
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "clipboard set_text 'earlier'"), 0);
  EXPECT_EQ(entries.back(), "sleep 500");
}

struct KindCase {
  const char* name;
  std::string content;
  bool html;
};

class ContentKind : public ExpansionTest, public ::testing::WithParamInterface<KindCase> {};

// HTML is chosen only when the content holds both angle brackets, in either order; entity
// references alone keep it plain, and plain content goes on the clipboard unchanged.
TEST_P(ContentKind, HtmlExactlyWhenBothAnglesAppear) {
  store({snippet("k", GetParam().content)});
  run("k", false);
  EXPECT_EQ(engine.clipboard->html().has_value(), GetParam().html);
  const std::string expected_text =
      GetParam().html ? html_to_plain_text(GetParam().content) : GetParam().content;
  EXPECT_EQ(engine.clipboard->text(), expected_text);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, ContentKind,
    ::testing::Values(KindCase{"LessWithoutGreater", "a < b", false},
                      KindCase{"GreaterWithoutLess", "a > b", false},
                      KindCase{"EscapedEditorTextIsPlain", "Tom &amp; Jerry&nbsp;", false},
                      KindCase{"ComparisonSignsAreHtml", "x > 1 and y < 2", true},
                      KindCase{"Markup", "<b>bold</b>", true}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct CountCase {
  const char* name;
  std::string word;
  bool extra;
  int backspaces;
};

class BackspaceCount : public ExpansionTest, public ::testing::WithParamInterface<CountCase> {};

// enter_replace is called without the matching step; every request must be a single key event or
// the four-event paste, and only single Backspace presses are counted.
TEST_P(BackspaceCount, CountsTypedCharactersPlusTheTriggersOwn) {
  enter_replace(engine.app, GetParam().word, "plain", GetParam().extra);
  int presses = 0;
  for (const auto& request : engine.keys->requests()) {
    ASSERT_EQ(request.size() == 1 || request.size() == 4, true);
    if (request.size() == 1 && request[0].key == ScanCode::Backspace && !request[0].release) {
      ++presses;
    }
  }
  EXPECT_EQ(presses, GetParam().backspaces);
}

// extra adds one Backspace for the key that ended the word; the count is per character, so the
// four bytes of äö still give two.
INSTANTIATE_TEST_SUITE_P(Words, BackspaceCount,
                         ::testing::Values(CountCase{"ThreeLettersTab", "abc", true, 4},
                                           CountCase{"ThreeLettersEnd", "abc", false, 3},
                                           CountCase{"OneLetterSlash", "a", true, 2},
                                           CountCase{"NonAsciiCountsCharacters", "äö", false, 2}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Among triggers equal apart from case, the first in stored order wins, and the log shows the
// typed word, then the stored trigger.
TEST_F(ExpansionTest, FirstMatchIgnoringCaseWins) {
  store({snippet("other", "no"), snippet("Sig", "first"), snippet("sig", "second")});
  run("sig", true);
  EXPECT_EQ(engine.clipboard->text(), "first");
  EXPECT_EQ(logs.messages()[0], "✅ 命中: 'sig' → 'Sig' (extra=true)");
}

// A miss sends and journals nothing, empties the typed buffer, and its log line leaves the typed
// word out.
TEST_F(ExpansionTest, MissSendsNothingAndNeverLogsTheWord) {
  store({snippet("sig", "x")});
  {
    std::lock_guard guard(TYPED_BUFFER.lock);
    TYPED_BUFFER.text = "left";
  }
  run("hunter2secret", true);

  EXPECT_EQ(logs.messages(), (std::vector<std::string>{"⏭️ 未命中", "[DEBUG] 替换完成"}));
  EXPECT_TRUE(engine.journal->entries().empty());
  EXPECT_EQ(typed_buffer(), "");
  EXPECT_FALSE(REPLACING.load());
}

// With no snippets saved the run behaves as a miss.
TEST_F(ExpansionTest, NoFileIsAMiss) {
  run("sig", false);
  EXPECT_EQ(logs.messages(), (std::vector<std::string>{"⏭️ 未命中", "[DEBUG] 替换完成"}));
  EXPECT_TRUE(engine.keys->requests().empty());
}

// The second run sees the newer save, so nothing from the first read is kept.
TEST_F(ExpansionTest, TheFileIsReadAfreshForEveryRun) {
  store({snippet("sig", "old")});
  run("sig", false);
  store({snippet("sig", "new")});
  run("sig", false);
  EXPECT_EQ(engine.clipboard->text(), "new");
}

// A throw from the clipboard is caught inside the run: it logs the PANIC error as the third of
// four lines, still clears the buffer and the flag, and leaves the eight single-key Backspace
// requests already sent.
TEST_F(ExpansionTest, FailureInsideThePasteStillEndsTheRun) {
  store({snippet("sig", "text")});
  engine.clipboard->set_throwing(true);
  {
    std::lock_guard guard(TYPED_BUFFER.lock);
    TYPED_BUFFER.text = "xy";
  }
  run("sig", true);

  const auto lines = logs.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], (testing::LogLine{log::Level::Error, "app_lib::keyboard",
                                        "[PANIC] enter_replace 内部崩溃，强制恢复"}));
  EXPECT_EQ(lines[3].message, "[DEBUG] 替换完成");
  EXPECT_EQ(typed_buffer(), "");
  EXPECT_FALSE(REPLACING.load());
  // The Backspaces already sent are not undone.
  EXPECT_EQ(engine.keys->requests().size(), 8u);
}

// The hook's events arrive while the run sleeps its first 300 ms; with REPLACING set they neither
// fill the buffer nor launch a second job, even on Tab.
TEST_F(ExpansionTest, KeysTypedDuringTheRunAreIgnored) {
  store({snippet("sig", "text")});
  testing::RecordingLauncher second_runs;
  engine.sleeper->set_on_sleep([&](std::chrono::milliseconds delay) {
    if (delay == 300ms) {
      for (const InputEvent& event : typed("ab")) {
        handle_input_event(engine.app, event, second_runs.launcher());
      }
      handle_input_event(engine.app, testing::press(vk::kTab), second_runs.launcher());
    }
  });
  run("sig", true);
  EXPECT_TRUE(second_runs.jobs.empty());
  EXPECT_EQ(typed_buffer(), "");
  EXPECT_FALSE(REPLACING.load());
}

// End to end: Tab after the typed trigger launches exactly one job on its own thread; after
// joining, the nine requests are four Backspaces pressed and released plus the paste.
TEST_F(ExpansionTest, TypingATriggerRunsTheExpansionOnItsOwnThread) {
  store({snippet("sig", "Best regards")});
  testing::JoiningLauncher threads;
  for (const InputEvent& event : typed("sig")) {
    handle_input_event(engine.app, event, threads.launcher());
  }
  handle_input_event(engine.app, testing::press(vk::kTab), threads.launcher());
  EXPECT_EQ(threads.started(), 1u);
  threads.join();

  EXPECT_FALSE(REPLACING.load());
  EXPECT_EQ(engine.clipboard->text(), "Best regards");
  EXPECT_EQ(engine.keys->requests().size(), 9u);
  EXPECT_EQ(logs.messages().back(), "[DEBUG] 替换完成");

  // The listener reacts again afterwards.
  for (const InputEvent& event : typed("x")) {
    handle_input_event(engine.app, event, threads.launcher());
  }
  EXPECT_EQ(typed_buffer(), "x");
}

struct MatchCase {
  const char* name;
  std::vector<std::string> triggers;
  std::string word;
  int hit;  // index into triggers, -1 for a miss
};

class TriggerMatch : public ::testing::TestWithParam<MatchCase> {};

// The matcher returns a pointer into the given list, so the test compares addresses to check which
// element was found.
TEST_P(TriggerMatch, ComparesUnderTheLowerCaseMapping) {
  SnippetList snippets;
  for (const std::string& trigger : GetParam().triggers) {
    snippets.push_back(snippet(trigger, trigger + " content"));
  }
  const Snippet* hit = find_trigger_match(snippets, GetParam().word);
  if (GetParam().hit < 0) {
    EXPECT_EQ(hit, nullptr);
  } else {
    EXPECT_EQ(hit, &snippets[static_cast<std::size_t>(GetParam().hit)]);
  }
}

// Whole-word equality under the lower-case mapping: a prefix or an empty trigger never matches, a
// capital sigma at the end matches the final form, and the lower-case form of İ is not a plain i.
INSTANTIATE_TEST_SUITE_P(Cases, TriggerMatch,
                         ::testing::Values(MatchCase{"Exact", {"a", "sig"}, "sig", 1},
                                           MatchCase{"CapitalWord", {"sig"}, "SIG", 0},
                                           MatchCase{"CapitalTrigger", {"SiG"}, "sig", 0},
                                           MatchCase{"FirstInFileOrder", {"SIG", "sig"}, "sig", 0},
                                           MatchCase{"NoPrefixMatch", {"signature"}, "sig", -1},
                                           MatchCase{"NoEmptyMatch", {""}, "a", -1},
                                           MatchCase{"NonAsciiTrigger", {"ÄB"}, "äb", 0},
                                           MatchCase{"GreekFinalSigma", {"ΣΑΣ"}, "σας", 0},
                                           MatchCase{"DottedCapitalIIsNotPlainI", {"İ"}, "i", -1},
                                           MatchCase{"PunctuationAndDigits", {"A;1"}, "a;1", 0}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace quillet
