/*
 * Feeds scripted key and mouse events through handle_input_event, then checks the jobs captured by
 * the recording launcher, the REPLACING and MODIFIER_HELD flags and the typed buffer. Listener
 * state is global, so the fixture resets it before and after every test. The table-driven suite
 * pins which keys end a word and set the extra flag, which keys empty the buffer, and which are
 * skipped. Further tests cover the enabled switch, the lock while an expansion runs, held
 * modifiers, what the run is handed, logging, and the UTF-8 push and pop helpers.
 */
#include "keyboard/input_event_handler.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine_test_support.hpp"
#include "keyboard/listener_state.hpp"

namespace quillet {
namespace {

using testing::mouse;
using testing::press;
using testing::release;
using testing::typed;
using testing::typed_buffer;

// Lets a case read as typed("ab") + press(...) + typed("c"). The left operand is taken by value,
// so each + extends a copy and chains left to right.
std::vector<InputEvent> operator+(std::vector<InputEvent> first,
                                  const std::vector<InputEvent>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}
// Appends a single event to the sequence, moving it in rather than copying it.
std::vector<InputEvent> operator+(std::vector<InputEvent> first, InputEvent second) {
  first.push_back(std::move(second));
  return first;
}

class ListenerTest : public ::testing::Test {
 protected:
  // The flags and the buffer are process-wide, so resetting on both sides keeps one test's
  // leftovers out of the next.
  void SetUp() override { reset_listener_state_for_tests(); }
  void TearDown() override { reset_listener_state_for_tests(); }

  // Delivers events one at a time and in order, always with the same app and launcher, just as a
  // hook thread would.
  void feed(const std::vector<InputEvent>& events) {
    for (const InputEvent& event : events) {
      handle_input_event(engine.app, event, launcher.launcher());
    }
  }

  testing::EngineApp engine;
  testing::RecordingLauncher launcher;
};

// One table row. A word of nullopt means the events must not launch any job.
struct WordCase {
  const char* name;
  std::vector<InputEvent> events;
  std::optional<std::string> word;  // none: no expansion run starts
  // The expected extra flag on the launched job. In this table it is true only for the Tab and
  // Slash triggers.
  bool extra = false;
  // The buffer content expected once every event has been handled. Rows that end with a trigger
  // expect it to be empty.
  std::string buffer_after;
};

class TypedWordRules : public ListenerTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(TypedWordRules, GiveTheWordAndTheBufferAfter) {
  const WordCase& expected = GetParam();
  feed(expected.events);
  // When a word is expected, exactly one job must be launched. It must carry the engine's
  // clipboard, and REPLACING must be set once the events are fed.
  if (expected.word) {
    ASSERT_EQ(launcher.jobs.size(), 1u);
    EXPECT_EQ(launcher.jobs[0].word, *expected.word);
    EXPECT_EQ(launcher.jobs[0].extra, expected.extra);
    EXPECT_EQ(launcher.jobs[0].app.clipboard, engine.app.clipboard);
    EXPECT_TRUE(REPLACING.load());
  } else {
    // Without a trigger, no job is recorded and REPLACING stays clear.
    EXPECT_TRUE(launcher.jobs.empty());
    EXPECT_FALSE(REPLACING.load());
  }
  EXPECT_EQ(typed_buffer(), expected.buffer_after);
}

// These are the four trigger keys. Tab and Slash carry text, while End and PageDown carry none.
const InputEvent kTab = press(vk::kTab, "\t");
const InputEvent kSlash = press(vk::kOem2, "/");
const InputEvent kEnd = press(vk::kEnd);
const InputEvent kPageDown = press(vk::kNext);

// Worked examples: in BackspaceRemovesLastCharacter, a and b are typed, Backspace drops b and c is
// added, so Tab launches "ac" with extra set. In ShiftPressEmptiesThenCapitalIsAdded, the Shift
// press discards "a" and the capital B is kept, giving "Bc". In CyrillicLayout, the key code picks
// the Latin letter and the key's text decides its case, so ф, И and с give "aBc".
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedWordRules,
    ::testing::Values(
        WordCase{"TabEndsWordWithExtra", typed("hello") + kTab, "hello", true, ""},
        WordCase{"SlashEndsWordWithExtra", typed("hello") + kSlash, "hello", true, ""},
        WordCase{"EndEndsWordWithoutExtra", typed("hello") + kEnd, "hello", false, ""},
        WordCase{"PageDownEndsWordWithoutExtra", typed("hello") + kPageDown, "hello", false, ""},
        WordCase{"TriggerOnEmptyBufferDoesNothing", {kTab}, std::nullopt, false, ""},
        WordCase{"BackspaceRemovesLastCharacter",
                 typed("ab") + press(vk::kBack) + typed("c") + kTab, "ac", true, ""},
        WordCase{"BackspaceOnEmptyBufferDoesNothing",
                 std::vector<InputEvent>{press(vk::kBack)} + typed("x") + kEnd, "x", false, ""},
        WordCase{"SpaceEmptiesBuffer", typed("ab") + press(vk::kSpace, " ") + typed("cd") + kTab,
                 "cd", true, ""},
        WordCase{"MouseKeepsBuffer", typed("ab") + mouse() + typed("cd") + kTab, "abcd", true, ""},
        WordCase{"CtrlShortcutNeitherAddsNorEmpties",
                 typed("ab") + press(vk::kLControl) + press(0x43, "\x03") + release(0x43) +
                     release(vk::kLControl) + typed("d") + kTab,
                 "abd", true, ""},
        WordCase{"ShiftPressEmptiesThenCapitalIsAdded",
                 typed("a") + press(vk::kLShift) + press(0x42, "B") + release(vk::kLShift) +
                     typed("c") + kTab,
                 "Bc", true, ""},
        WordCase{"CapsLockLettersAreCapitals",
                 std::vector<InputEvent>{press(vk::kCapital)} + typed("AB") + kEnd, "AB", false,
                 ""},
        WordCase{"ShiftSlashIsNoTrigger", typed("ab") + press(vk::kLShift) + press(vk::kOem2, "?"),
                 std::nullopt, false, ""},
        WordCase{
            "AltReleasedUnderCtrlEndsShortcut",
            std::vector<InputEvent>{press(vk::kLControl), press(vk::kLMenu), release(vk::kLMenu)} +
                typed("c") + kTab,
            "c", true, ""},
        WordCase{"KeypadSlashEmptiesAndStartsNothing", typed("ab") + press(vk::kDivide, "/"),
                 std::nullopt, false, ""},
        WordCase{"RightWinLetterIsNotAdded",
                 typed("x") + press(vk::kRWin) + press(0x41, "a") + release(vk::kRWin) +
                     typed("b") + kTab,
                 "xb", true, ""},
        WordCase{
            "CyrillicLayoutAddsLatinLettersCapitalForCyrillicCapital",
            std::vector<InputEvent>{press(0x41, "ф"), press(0x42, "И"), press(0x43, "с")} + kTab,
            "aBc", true, ""},
        WordCase{
            "ShiftedDigitAddsTheDigit",
            std::vector<InputEvent>{press(vk::kLShift), press(vk::kKey1, "!"), press(0x41, "A")} +
                kEnd,
            "1A", false, ""},
        WordCase{"PunctuationKeysAddTheirCharacters",
                 std::vector<InputEvent>{press(vk::kOemMinus, "-"), press(vk::kOemPeriod, "."),
                                         press(vk::kOem5, "\\")} +
                     kTab,
                 "-.\\", true, ""},
        WordCase{"DeadKeyLetterAddsSmallLetter",
                 std::vector<InputEvent>{press(0x45, std::nullopt)} + kTab, "e", true, ""},
        WordCase{"EnterEmptiesBuffer", typed("ab") + press(vk::kReturn, "\r"), std::nullopt, false,
                 ""},
        WordCase{"ArrowEmptiesBuffer", typed("ab") + press(vk::kLeft) + typed("c"), std::nullopt,
                 false, "c"},
        WordCase{"KeyLeftOfOneEmptiesBuffer", typed("ab") + press(vk::kOem3, "`") + typed("c"),
                 std::nullopt, false, "c"},
        WordCase{"ReleasesOfOtherKeysChangeNothing",
                 typed("ab") + release(0x41) + release(vk::kLShift) + release(vk::kTab),
                 std::nullopt, false, "ab"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// While disabled, nothing is added or cleared, and neither Space nor Tab launches a job.
// Re-enabling continues the same word, so "ab" plus "ef" is launched as "abef".
TEST_F(ListenerTest, ExpansionOffIgnoresKeysAndKeepsTheWord) {
  feed(typed("ab"));
  set_listener_enabled(false);
  feed(typed("cd") + press(vk::kSpace, " ") + kTab);
  EXPECT_EQ(typed_buffer(), "ab");
  EXPECT_TRUE(launcher.jobs.empty());

  set_listener_enabled(true);
  feed(typed("ef") + kTab);
  ASSERT_EQ(launcher.jobs.size(), 1u);
  EXPECT_EQ(launcher.jobs[0].word, "abef");
}

// A disabled listener leaves MODIFIER_HELD alone in both directions: a Ctrl release does not clear
// it and a Ctrl press does not set it.
TEST_F(ListenerTest, ExpansionOffIgnoresModifierChanges) {
  set_listener_enabled(false);
  MODIFIER_HELD.store(true);
  feed({release(vk::kLControl)});
  EXPECT_TRUE(MODIFIER_HELD.load());
  MODIFIER_HELD.store(false);
  feed({press(vk::kRControl)});
  EXPECT_FALSE(MODIFIER_HELD.load());
}

// Once the first trigger sets REPLACING, later typing, triggers, Space, Ctrl and mouse events
// change nothing. There is no second job, the buffer stays empty and the modifier flag stays
// clear.
TEST_F(ListenerTest, EverythingIsIgnoredWhileAnExpansionRuns) {
  feed(typed("ab") + kTab);
  ASSERT_EQ(launcher.jobs.size(), 1u);
  ASSERT_TRUE(REPLACING.load());

  feed(typed("cd") + kTab + press(vk::kSpace) + press(vk::kLControl) + mouse());
  EXPECT_EQ(launcher.jobs.size(), 1u);
  EXPECT_EQ(typed_buffer(), "");
  EXPECT_FALSE(MODIFIER_HELD.load());
}

// A modifier release that arrives while REPLACING is set is ignored, so MODIFIER_HELD survives the
// run. It keeps typing and triggers blocked until the next modifier release, which here is kRMenu
// after a kLWin press.
TEST_F(ListenerTest, ModifierReleasedDuringARunStaysHeldUntilTheNextModifierRelease) {
  MODIFIER_HELD.store(true);
  REPLACING.store(true);
  feed({release(vk::kLControl)});
  REPLACING.store(false);
  EXPECT_TRUE(MODIFIER_HELD.load());

  feed(typed("ab") + kTab);
  EXPECT_EQ(typed_buffer(), "");
  EXPECT_TRUE(launcher.jobs.empty());

  feed(std::vector<InputEvent>{press(vk::kLWin), release(vk::kRMenu)} + typed("c"));
  EXPECT_FALSE(MODIFIER_HELD.load());
  EXPECT_EQ(typed_buffer(), "c");
}

// The job's app must hold the same folders, key sender and sleeper as the engine's app.
TEST_F(ListenerTest, TriggerHandsTheListenersHandleToTheRun) {
  feed(typed("sig") + kEnd);
  ASSERT_EQ(launcher.jobs.size(), 1u);
  const App& handed = launcher.jobs[0].app;
  EXPECT_EQ(handed.folders, engine.app.folders);
  EXPECT_EQ(handed.key_sender, engine.app.key_sender);
  EXPECT_EQ(handed.sleeper, engine.app.sleeper);
}

TEST_F(ListenerTest, TriggerWithEmptyBufferLogsNothing) {
  testing::LogRecorder logs;
  // A trigger on an empty buffer must return silently, for each of the four triggers in turn.
  feed({kTab, kSlash, kEnd, kPageDown});
  EXPECT_TRUE(logs.lines().empty());
}

// A 500-character word reaches the job unchanged, so the buffer applies no length cap.
TEST_F(ListenerTest, LongWordsAreKeptWhole) {
  std::string word(500, 'q');
  feed(typed(word) + kTab);
  ASSERT_EQ(launcher.jobs.size(), 1u);
  EXPECT_EQ(launcher.jobs[0].word, word);
}

// After a reset, the listener is enabled, both flags are false and the buffer is empty, whatever
// state came before.
TEST(ListenerState, ResetPutsEverythingBack) {
  LISTENER_ENABLED.store(false);
  REPLACING.store(true);
  MODIFIER_HELD.store(true);
  {
    // The buffer's text is guarded by its own lock, so tests write it only while holding that
    // lock.
    std::lock_guard guard(TYPED_BUFFER.lock);
    TYPED_BUFFER.text = "abc";
  }
  reset_listener_state_for_tests();
  EXPECT_TRUE(LISTENER_ENABLED.load());
  EXPECT_FALSE(REPLACING.load());
  EXPECT_FALSE(MODIFIER_HELD.load());
  EXPECT_EQ(typed_buffer(), "");
}

// Push and pop work on whole UTF-8 code points: Ж takes two bytes and 😀 takes four, and a single
// pop removes every byte of the last one. Popping an empty buffer leaves it empty.
TEST(ListenerState, PushAndPopWorkOnWholeCharacters) {
  std::string buffer;
  push_typed_char(buffer, U'a');
  push_typed_char(buffer, U'Ж');
  push_typed_char(buffer, U'😀');
  EXPECT_EQ(buffer, "aЖ😀");
  pop_typed_char(buffer);
  EXPECT_EQ(buffer, "aЖ");
  pop_typed_char(buffer);
  pop_typed_char(buffer);
  EXPECT_EQ(buffer, "");
  pop_typed_char(buffer);
  EXPECT_EQ(buffer, "");
}

class SetListenerEnabled : public ::testing::TestWithParam<bool> {};

// Every other piece of state is set away from its default first. This shows that
// set_listener_enabled stores only the flag and logs exactly one Info line.
TEST_P(SetListenerEnabled, StoresLogsAndTouchesNothingElse) {
  reset_listener_state_for_tests();
  const bool enabled = GetParam();
  LISTENER_ENABLED.store(!enabled);
  REPLACING.store(true);
  MODIFIER_HELD.store(true);
  {
    std::lock_guard guard(TYPED_BUFFER.lock);
    TYPED_BUFFER.text = "ab";
  }
  testing::LogRecorder logs;
  set_listener_enabled(enabled);

  EXPECT_EQ(LISTENER_ENABLED.load(), enabled);
  EXPECT_TRUE(REPLACING.load());
  EXPECT_TRUE(MODIFIER_HELD.load());
  EXPECT_EQ(typed_buffer(), "ab");
  const std::vector<testing::LogLine> expected = {
      {log::Level::Info, "app_lib::keyboard", enabled ? "🔑 监听器 已启用" : "🔑 监听器 已禁用"}};
  EXPECT_EQ(logs.lines(), expected);
  // This suite has no fixture, so it resets by hand to keep later tests clean.
  reset_listener_state_for_tests();
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, SetListenerEnabled, ::testing::Bool());

}  // namespace
}  // namespace quillet
