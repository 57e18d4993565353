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

#include "backends/x11/x11_clipboard.hpp"
#include "child_process.hpp"
#include "x_driver.hpp"

namespace quillet {
namespace {

using testing::ChildProcess;
using testing::eventually;
using testing::run_command;

// What xclip gets for the target; none when the owner refuses it or there is none.
std::optional<std::string> xclip_out(const std::string& target) {
  auto [code, out] = run_command({"xclip", "-selection", "clipboard", "-o", "-t", target});
  return code == 0 ? std::optional<std::string>(out) : std::nullopt;
}

std::vector<std::string> xclip_targets() {
  std::vector<std::string> targets;
  const auto listed = xclip_out("TARGETS");
  std::size_t at = 0;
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
  EXPECT_TRUE(eventually([&] { return xclip_out("UTF8_STRING") == text; }))
      << "xclip never owned the clipboard";
  return child;
}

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

TEST(X11Clipboard, OffersEveryTextForm) {
  X11Clipboard clipboard;
  clipboard.set_text("héllo ф 中文");
  const auto targets = xclip_targets();
  for (const char* target : {"TARGETS", "TIMESTAMP", "UTF8_STRING", "text/plain;charset=utf-8",
                             "text/plain", "STRING", "TEXT", "COMPOUND_TEXT"}) {
    EXPECT_TRUE(contains(targets, target)) << target;
  }
  EXPECT_FALSE(contains(targets, "text/html"));
  EXPECT_EQ(xclip_out("text/html"), std::nullopt);
}

struct FormCase {
  const char* name;
  std::string text;
  std::string target;
  std::string type;                    // of the answer
  std::optional<std::string> bytes;    // the answer's exact bytes, where they are fixed
  std::optional<std::string> decoded;  // what Xlib's text reading makes of the answer
  friend void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }
};

class ServesTheForm : public ::testing::TestWithParam<FormCase> {};

// Older applications read STRING, TEXT or COMPOUND_TEXT through Xlib; each must give them the
// text, or for STRING its Latin-1 part.
TEST_P(ServesTheForm, AsItsReadersExpect) {
  const FormCase& c = GetParam();
  X11Clipboard clipboard;
  clipboard.set_text(c.text);
  testing::XDriver driver;
  const auto answer = driver.convert_clipboard(c.target);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->type, c.type);
  if (c.bytes) {
    EXPECT_EQ(answer->bytes, *c.bytes);
  }
  if (c.decoded) {
    EXPECT_EQ(driver.decode_text(*answer), *c.decoded);
  }
}

constexpr auto kAny = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Forms, ServesTheForm,
    ::testing::Values(
        FormCase{"utf8_string", "héllo ф", "UTF8_STRING", "UTF8_STRING", "héllo ф", "héllo ф"},
        FormCase{"text_plain_utf8", "héllo ф", "text/plain;charset=utf-8",
                 "text/plain;charset=utf-8", "héllo ф", kAny},
        FormCase{"text_plain", "héllo ф", "text/plain", "text/plain", "héllo ф", kAny},
        FormCase{"string_latin1", "Grüße, café", "STRING", "STRING",
                 "Gr\xFC\xDF"
                 "e, caf\xE9",
                 "Grüße, café"},
        FormCase{"string_replaces_the_rest", "a ф 中文 € 😀 é", "STRING", "STRING",
                 "a ? ?? ? ? \xE9", "a ? ?? ? ? é"},
        FormCase{"text_of_latin1_is_string", "Grüße, café", "TEXT", "STRING",
                 "Gr\xFC\xDF"
                 "e, caf\xE9",
                 "Grüße, café"},
        FormCase{"text_beyond_latin1_is_compound", "Grüße ф 中文 😀", "TEXT", "COMPOUND_TEXT", kAny,
                 "Grüße ф 中文 😀"},
        FormCase{"compound_text", "café ф 中文 😀", "COMPOUND_TEXT", "COMPOUND_TEXT", kAny,
                 "café ф 中文 😀"},
        FormCase{"compound_text_of_latin1", "café", "COMPOUND_TEXT", "COMPOUND_TEXT", "caf\xE9",
                 "café"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(X11Clipboard, XclipReadsStringAndText) {
  X11Clipboard clipboard;
  clipboard.set_text("Grüße, café");
  EXPECT_EQ(xclip_out("STRING"),
            "Gr\xFC\xDF"
            "e, caf\xE9");
  EXPECT_EQ(xclip_out("TEXT"),
            "Gr\xFC\xDF"
            "e, caf\xE9");
  // A new payload is served in its own forms, not in those made for the one before.
  clipboard.set_text("next");
  EXPECT_EQ(xclip_out("STRING"), "next");
  EXPECT_EQ(xclip_out("COMPOUND_TEXT"), "next");
}

TEST(X11Clipboard, HtmlPayloadServesItsPlainRenderingInTheOlderForms) {
  X11Clipboard clipboard;
  ASSERT_TRUE(clipboard.set_html(kDocument, "Bold é"));
  EXPECT_EQ(xclip_out("STRING"), "Bold \xE9");
  EXPECT_EQ(xclip_out("TEXT"), "Bold \xE9");
  EXPECT_EQ(xclip_out("text/plain"), "Bold é");
}

TEST(X11Clipboard, ServesHtmlPartAndPlainRendering) {
  X11Clipboard clipboard;
  ASSERT_EQ(std::string(kDocument).size(), 193U);  // the document's own EndHTML
  ASSERT_TRUE(clipboard.set_html(kDocument, "Bold ф"));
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

TEST(X11Clipboard, LargePayloadsGoThroughIncrByteExact) {
  X11Clipboard clipboard;
  const std::string text = big_text(3 * 1024 * 1024);
  clipboard.set_text(text);
  EXPECT_EQ(xclip_out("UTF8_STRING"), text);
  const std::string html = "<p>" + big_text(1024 * 1024) + "</p>";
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
  std::string type;  // xclip answers every target with this type and the same bytes
  std::string served;
  std::optional<std::string> read;
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class ReadFromAnotherOwner : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadFromAnotherOwner, GivesTheOwnersTextByTheTypeOfItsAnswer) {
  X11Clipboard clipboard;
  const ReadCase& c = GetParam();
  const auto owner = std::make_unique<ChildProcess>(
      std::vector<std::string>{"xclip", "-selection", "clipboard", "-i", "-quiet", "-t", c.type},
      c.served, false);
  ASSERT_TRUE(eventually([&] { return xclip_out(c.type) == c.served; }))
      << "xclip never owned the clipboard";
  EXPECT_EQ(clipboard.read_text(), c.read);
  // Reading takes nothing away: the owner still serves what it held.
  EXPECT_EQ(xclip_out(c.type), c.served);
}

const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20);

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadFromAnotherOwner,
    ::testing::Values(ReadCase{"ascii", "UTF8_STRING", "plain text", "plain text"},
                      ReadCase{"unicode", "UTF8_STRING", "ünïcødé ф 中文 🙂",
                               "ünïcødé ф 中文 🙂"},
                      ReadCase{"empty", "UTF8_STRING", "", ""},
                      ReadCase{"text_ends_at_nul", "UTF8_STRING", std::string("ab\0cd", 5), "ab"},
                      ReadCase{"large_through_incr", "UTF8_STRING", big_text(2 * 1024 * 1024),
                               big_text(2 * 1024 * 1024)},
                      ReadCase{"text_plain_utf8", "text/plain;charset=utf-8", "ünï ф", "ünï ф"},
                      ReadCase{"string_is_latin1", "STRING",
                               "caf\xE9 Gr\xFC\xDF"
                               "e",
                               "café Grüße"},
                      ReadCase{"image_is_no_text", "image/png", kPng, std::nullopt},
                      ReadCase{"large_image_through_incr_is_no_text", "image/png",
                               kPng + std::string(1024 * 1024, '\x7f'), std::nullopt},
                      ReadCase{"html_alone_is_no_text", "text/html", "<b>x</b>", std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct FallbackCase {
  const char* name;
  std::vector<testing::ClipboardServer::Form> forms;
  std::optional<std::string> read;
  std::vector<std::string> asked;
  friend void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }
};

class ReadFromARefusingOwner : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(ReadFromARefusingOwner, AsksForTheNextFormAfterARefusal) {
  const FallbackCase& c = GetParam();
  X11Clipboard clipboard;
  testing::ClipboardServer server(c.forms);
  EXPECT_EQ(clipboard.read_text(), c.read);
  EXPECT_EQ(server.requests(), c.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, ReadFromARefusingOwner,
    ::testing::Values(FallbackCase{"utf8_first",
                                   {{"UTF8_STRING", "UTF8_STRING", "ф"}, {"STRING", "STRING", "?"}},
                                   "ф",
                                   {"UTF8_STRING"}},
                      FallbackCase{
                          "text_plain_utf8_next",
                          {{"text/plain;charset=utf-8", "text/plain;charset=utf-8", "ünï"}},
                          "ünï",
                          {"UTF8_STRING", "text/plain;charset=utf-8"}},
                      FallbackCase{"string_last",
                                   {{"STRING", "STRING", "caf\xE9"}},
                                   "café",
                                   {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"}},
                      // An answer of another type under a text target is not text either.
                      FallbackCase{"wrong_type_then_string",
                                   {{"UTF8_STRING", "image/png", kPng}, {"STRING", "STRING", "ok"}},
                                   "ok",
                                   {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"}},
                      FallbackCase{"image_only",
                                   {{"image/png", "image/png", kPng}},
                                   std::nullopt,
                                   {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(X11Clipboard, NoOwnerGivesNone) {
  X11Clipboard clipboard;
  {
    auto owner = xclip_owning("gone soon");
    owner->end();
  }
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
  X11Clipboard clipboard(":9999999");
  clipboard.set_text("x");
  EXPECT_EQ(clipboard.read_text(), std::nullopt);
  EXPECT_FALSE(clipboard.set_html(kDocument, "x"));
}

}  // namespace
}  // namespace quillet
