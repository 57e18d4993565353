/*
 * Pins down the two clipboard payloads made from snippet HTML: html_to_plain_text, the plain
 * alternative with CRLF line ends, and build_cf_html, the CF_HTML document whose header gives byte
 * offsets of the whole HTML and of the fragment. The offset tests redo the header arithmetic, so a
 * change to the layout shows up as a wrong number.
 */
#include "keyboard/clipboard_payload.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

// name becomes the test's suffix through the lambda at the end of the instantiation.
struct PlainCase {
  const char* name;
  std::string html;
  std::string plain;
};

class HtmlToPlainText : public ::testing::TestWithParam<PlainCase> {};

TEST_P(HtmlToPlainText, RendersAsExpected) {
  EXPECT_EQ(html_to_plain_text(GetParam().html), GetParam().plain);
}

// The cases fix the renderer's rules: a paragraph ends with a blank line, a div or lowercase br
// with one CRLF, cells with a tab and rows with CRLF; only six references are decoded, in one pass
// after tags are dropped; a stray greater sign is removed and an unclosed tag swallows the rest;
// LF becomes CRLF but a lone CR stays; the result is trimmed of Unicode white space, which
// excludes U+200B.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlToPlainText,
    ::testing::Values(
        PlainCase{"TwoParagraphs", "<p>one</p><p>two</p>", "one\r\n\r\ntwo"},
        PlainCase{"LineBreak", "a<br>b", "a\r\nb"},
        PlainCase{"SelfClosingLineBreaks", "a<br/>b<br />c", "a\r\nb\r\nc"},
        PlainCase{"CapitalBreakIsOnlyATag", "a<BR>b", "ab"},
        PlainCase{"TwoDivs", "<div>one</div><div>two</div>", "one\r\ntwo"},
        PlainCase{"TableRowCellsTrailingTabTrimmed", "<table><tr><td>1</td><td>2</td></tr></table>",
                  "1\t2"},
        PlainCase{"HeaderCellsAndRows", "<tr><th>h</th><th>k</th></tr><tr><td>1</td></tr>",
                  "h\tk\t\r\n1"},
        PlainCase{"ListItemsGetNoBreak", "<ul><li>a</li><li>b</li></ul>", "ab"},
        PlainCase{"HeadingsGetNoBreak", "<h1>t</h1>x", "tx"},
        PlainCase{"ReferencesDecodedAfterTags", "&lt;b&gt;", "<b>"},
        PlainCase{"AmpersandDecodedOnce", "&amp;lt;", "&lt;"},
        PlainCase{"QuotesAndApostrophe", "&quot;x&#39;", "\"x'"},
        PlainCase{"OtherReferencesStay", "&copy;&#34;&AMP;", "&copy;&#34;&AMP;"},
        PlainCase{"GreaterSignOutsideTagDropped", "<b>x</b> > y", "x  y"},
        PlainCase{"UnclosedTagDropsTheRest", "ab<c d", "ab"},
        PlainCase{"LeadingNbspTrimmed", "&nbsp;&nbsp;x", "x"},
        PlainCase{"InnerNbspIsABlank", "a&nbsp;b", "a b"},
        PlainCase{"PreKeepsTextEndsLine", "<pre>code</pre>x", "code\r\nx"},
        PlainCase{"CodeTagsVanish", "a<code>b</code>c", "abc"},
        PlainCase{"CrLfAndLfBothBecomeCrLf", "a\r\nb\nc", "a\r\nb\r\nc"},
        PlainCase{"LoneCrStays", "a\rb", "a\rb"},
        PlainCase{"UnicodeWhiteSpaceTrimmed", "\xE3\x80\x80 x\xC2\xA0\t", "x"},
        PlainCase{"ZeroWidthSpaceIsNotWhiteSpace", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
        PlainCase{"ChineseTextUnchanged", "<p>你好</p>", "你好"},
        PlainCase{"EditorContent",
                  "<p><span style=\"color: red\">Best</span> regards,</p><p>Ann &amp; Bob</p>",
                  "Best regards,\r\n\r\nAnn & Bob"},
        PlainCase{"Empty", "", ""}, PlainCase{"OnlyMarkup", "<p><br></p>", ""}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The header is five CRLF lines: 13 bytes of version, then StartHTML, EndHTML, StartFragment and
// EndFragment lines of 22, 20, 26 and 24 bytes with ten-digit values, 105 in all.
TEST(CfHtmlHeader, IsFiveLinesOf105Bytes) {
  EXPECT_EQ(CF_HTML_HEADER.size(), 105u);
  EXPECT_EQ(CF_HTML_HEADER.substr(0, 13), "Version:0.9\r\n");
}

// Worked offsets: 105 header bytes plus a blank line put <html> at 107; the html and body lines
// (16) and the start marker (20) put the fragment at 143; three letters end it at 146, and the 36
// bytes of end marker and closing lines give 182, which is also EndHTML.
TEST(BuildCfHtml, ThreeLettersGiveTheDocumentWithItsOffsets) {
  const std::string expected =
      "Version:0.9\r\n"
      "StartHTML:0000000107\r\n"
      "EndHTML:0000000182\r\n"
      "StartFragment:0000000143\r\n"
      "EndFragment:0000000146\r\n"
      "\r\n"
      "<html>\r\n"
      "<body>\r\n"
      "<!--StartFragment-->abc<!--EndFragment-->\r\n"
      "</body>\r\n"
      "</html>";
  const std::string document = build_cf_html("abc");
  EXPECT_EQ(document, expected);
  EXPECT_EQ(document.size(), 182u);
  EXPECT_EQ(document.substr(107, 6), "<html>");
  EXPECT_EQ(document.substr(143, 3), "abc");
}

// The six UTF-8 bytes of two CJK characters move both ends by six rather than two: 149 and 185.
TEST(BuildCfHtml, OffsetsCountBytesNotCharacters) {
  const std::string document = build_cf_html("你好");
  EXPECT_EQ(document.size(), 185u);
  EXPECT_NE(document.find("StartHTML:0000000107\r\n"), std::string::npos);
  EXPECT_NE(document.find("EndHTML:0000000185\r\n"), std::string::npos);
  EXPECT_NE(document.find("StartFragment:0000000143\r\n"), std::string::npos);
  EXPECT_NE(document.find("EndFragment:0000000149\r\n"), std::string::npos);
  EXPECT_EQ(document.substr(143, 6), "你好");
}

TEST(BuildCfHtml, EmptyContent) {
  const std::string document = build_cf_html("");
  EXPECT_EQ(document.size(), 179u);
  EXPECT_NE(document.find("EndFragment:0000000143\r\n"), std::string::npos);
}

// The 22-byte content makes EndHTML 143 + 22 + 36 = 201, yet EndFragment is 145, the position of
// the marker text inside the content.
TEST(BuildCfHtml, AMarkerInsideTheContentCountsAsTheFragmentEnd) {
  const std::string document = build_cf_html("ab<!--EndFragment-->cd");
  EXPECT_NE(document.find("EndFragment:0000000145\r\n"), std::string::npos);
  EXPECT_NE(document.find("EndHTML:0000000201\r\n"), std::string::npos);
}

// Header-like text in the content is left untouched, and the header still carries its own offsets.
TEST(BuildCfHtml, ContentIsCopiedByteForByte) {
  const std::string content = "<p style=\"x\">StartHTML:XXXXXXXXXX \r\n 😀</p>";
  const std::string document = build_cf_html(content);
  EXPECT_EQ(document.substr(143, content.size()), content);
  EXPECT_NE(document.find("StartHTML:0000000107\r\n"), std::string::npos);
}

}  // namespace
}  // namespace quillet
