// The X11 clipboard against xclip on a private X server: what it serves while it owns the
// CLIPBOARD, what it reads from another owner, and how it behaves when it loses the selection.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "platform/x11/x11_clipboard.hpp"
#include "x_driver.hpp"

namespace quillet {
namespace {

using testing::ChildProcess;
using testing::eventually;
using testing::run_command;

// What xclip gets for the target; none when the owner refuses it or there is none.
std::optional<std::string> xclip_out(const std::string& target) {
  // run_command gives the exit code and the output; xclip fails when the owner refuses the target
  // or nobody owns the selection.
  auto [code, out] = run_command({"xclip", "-selection", "clipboard", "-o", "-t", target});
  return code == 0 ? std::optional<std::string>(out) : std::nullopt;
}

std::vector<std::string> xclip_targets() {
  std::vector<std::string> targets;
  const auto listed = xclip_out("TARGETS");
  std::size_t at = 0;
  // Splits xclip's list at newlines. When no newline follows, find gives npos and substr takes the
  // rest. A failed xclip gives an empty list.
  while (listed && at < listed->size()) {
    const std::size_t end = listed->find('\n', at);
    targets.push_back(listed->substr(at, end - at));
    at = end == std::string::npos ? listed->size() : end + 1;
  }
  return targets;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// An xclip process that owns the CLIPBOARD with the text until it ends.
std::unique_ptr<ChildProcess> xclip_owning(const std::string& text) {
  auto child = std::make_unique<ChildProcess>(
      std::vector<std::string>{"xclip", "-selection", "clipboard", "-i", "-quiet"}, text, false);
  // EXPECT rather than ASSERT, so the child is still returned and ended with its owner when xclip
  // never serves the text.
  EXPECT_TRUE(eventually([&] { return xclip_out("UTF8_STRING") == text; }))
      << "xclip never owned the clipboard";
  return child;
}

// The same size always gives the same text, which lets a test compare two separate calls. The text
// is cut to size bytes and then trimmed back to a character boundary. For example, a cut after two
// of the three bytes of 中 pops the continuation byte B8 in the loop and the lead byte E4 after it.
std::string big_text(std::size_t size) {
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; text.size() < size; ++i) {
    text += "line " + std::to_string(i) + " — ünïcødé 中文\n";
  }
  text.resize(size);
  // Keep it valid UTF-8 by cutting at a character start.
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
    text.pop_back();
  }
  if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) {
    text.pop_back();
  }
  return text;
}

constexpr const char* kDocument =
    "Version:0.9\r\nStartHTML:0000000107\r\nEndHTML:0000000193\r\n"
    "StartFragment:0000000143\r\nEndFragment:0000000157\r\n\r\n"
    "<html>\r\n<body>\r\n<!--StartFragment--><b>Bold</b> ф<!--EndFragment-->\r\n"
    "</body>\r\n</html>";
constexpr const char* kHtmlPart =
    "<html>\r\n<body>\r\n<!--StartFragment--><b>Bold</b> ф<!--EndFragment-->\r\n"
    "</body>\r\n</html>";

TEST(X11Clipboard, ServesTextUnderBothUtf8Targets) {
  X11Clipboard clipboard;
  clipboard.set_text("héllo ф 中文");
  EXPECT_EQ(xclip_out("UTF8_STRING"), "héllo ф 中文");
  EXPECT_EQ(xclip_out("text/plain;charset=utf-8"), "héllo ф 中文");
  const auto targets = xclip_targets();
  EXPECT_TRUE(contains(targets, "TARGETS"));
  EXPECT_TRUE(contains(targets, "UTF8_STRING"));
  EXPECT_TRUE(contains(targets, "text/plain;charset=utf-8"));
  EXPECT_FALSE(contains(targets, "text/html"));
  EXPECT_EQ(xclip_out("text/html"), std::nullopt);
}

TEST(X11Clipboard, ServesHtmlPartAndPlainRendering) {
  X11Clipboard clipboard;
  ASSERT_EQ(std::string(kDocument).size(), 193U);  // the document's own EndHTML
  ASSERT_TRUE(clipboard.set_html(kDocument, "Bold ф"));
  // Only the text/html slice named by the header is served, not the header itself, while the plain
  // text goes out under UTF8_STRING.
  EXPECT_EQ(xclip_out("text/html"), kHtmlPart);
  EXPECT_EQ(xclip_out("UTF8_STRING"), "Bold ф");
  EXPECT_TRUE(contains(xclip_targets(), "text/html"));
}

TEST(X11Clipboard, EmptyTextIsServedAsEmptyText) {
  X11Clipboard clipboard;
  clipboard.set_text("earlier");
  clipboard.set_text("");
  EXPECT_EQ(xclip_out("UTF8_STRING"), "");
  EXPECT_EQ(clipboard.read_text(), "");
}

// Payloads of several MiB, well past what one X request carries, so they must travel through the
// INCR transfer.
TEST(X11Clipboard, LargePayloadsGoThroughIncrByteExact) {
  X11Clipboard clipboard;
  const std::string text = big_text(3 * 1024 * 1024);
  clipboard.set_text(text);
  EXPECT_EQ(xclip_out("UTF8_STRING"), text);
  const std::string html = "<p>" + big_text(1024 * 1024) + "</p>";
  // The two header lines are 22 and 20 bytes, so the HTML starts at 42. The EndHTML digits start
  // at 10 + 10 + 2 + 8 = 30. Zero padding to ten digits fills each placeholder exactly, so the
  // offsets do not move.
  std::string document = "StartHTML:XXXXXXXXXX\r\nEndHTML:XXXXXXXXXX\r\n";
  const std::size_t start = document.size();
  document += html;
  document.replace(10, 10, fmt::format("{:010}", start));
  document.replace(10 + 10 + 2 + 8, 10, fmt::format("{:010}", document.size()));
  ASSERT_TRUE(clipboard.set_html(document, "plain"));
  EXPECT_EQ(xclip_out("text/html"), html);
}

TEST(X11Clipboard, ReadsItsOwnTextWhileOwning) {
  X11Clipboard clipboard;
  clipboard.set_text("mine");
  EXPECT_EQ(clipboard.read_text(), "mine");
}

struct ReadCase {
  const char* name;
  std::string served;
  std::string read;
  // Prints only the name, so a failure report does not dump multi-megabyte strings.
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class ReadFromAnotherOwner : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadFromAnotherOwner, GivesTheOwnersText) {
  X11Clipboard clipboard;
  const ReadCase& c = GetParam();
  const auto owner = xclip_owning(c.served);
  EXPECT_EQ(clipboard.read_text(), c.read);
}

// text_ends_at_nul: the owner serves ab, NUL, cd, and the read stops at the NUL. The large case
// calls big_text twice, relying on it giving the same text each time.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadFromAnotherOwner,
    ::testing::Values(
        ReadCase{"ascii", "plain text", "plain text"},
        ReadCase{"unicode", "ünïcødé ф 中文 🙂", "ünïcødé ф 中文 🙂"},
        ReadCase{"empty", "", ""}, ReadCase{"text_ends_at_nul", std::string("ab\0cd", 5), "ab"},
        ReadCase{"large_through_incr", big_text(2 * 1024 * 1024), big_text(2 * 1024 * 1024)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(X11Clipboard, NoOwnerGivesNone) {
  X11Clipboard clipboard;
  {
    auto owner = xclip_owning("gone soon");
    owner->end();
  }
  // Waits until xclip sees no owner, so the read below meets an empty selection rather than the
  // ending process.
  ASSERT_TRUE(eventually([] { return !xclip_out("UTF8_STRING").has_value(); }));
  EXPECT_EQ(clipboard.read_text(), std::nullopt);
}

TEST(X11Clipboard, LosingOwnershipStopsServingTheOldPayload) {
  X11Clipboard clipboard;
  clipboard.set_text("mine");
  ASSERT_EQ(xclip_out("UTF8_STRING"), "mine");
  auto owner = xclip_owning("theirs");
  EXPECT_EQ(clipboard.read_text(), "theirs");
  owner->end();
  ASSERT_TRUE(eventually([] { return !xclip_out("UTF8_STRING").has_value(); }));
  EXPECT_EQ(clipboard.read_text(), std::nullopt);
  // Taking it back works after a loss.
  clipboard.set_text("mine again");
  EXPECT_EQ(xclip_out("UTF8_STRING"), "mine again");
}

// The driver takes the CLIPBOARD but never answers requests. read_text must give up and return
// none rather than wait, and later calls must still work.
TEST(X11Clipboard, OwnerThatNeverAnswersGivesNone) {
  X11Clipboard clipboard;
  testing::XDriver silent;
  silent.own_clipboard_silently();
  EXPECT_EQ(clipboard.read_text(), std::nullopt);
  // The clipboard is still usable afterwards.
  clipboard.set_text("after");
  EXPECT_EQ(xclip_out("UTF8_STRING"), "after");
}

TEST(X11Clipboard, WithoutDisplayEverythingFailsQuietly) {
  // A display that cannot be opened: set_text does not fail loudly, read_text gives none and
  // set_html reports false.
  X11Clipboard clipboard(":9999999");
  clipboard.set_text("x");
  EXPECT_EQ(clipboard.read_text(), std::nullopt);
  EXPECT_FALSE(clipboard.set_html(kDocument, "x"));
}

}  // namespace
}  // namespace quillet
