// The "text/html" part of an HTML clipboard document.
#include "backends/x11/html_part.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quillet::x11 {
namespace {

struct HtmlCase {
  const char* name;
  std::string document;
  std::string part;
  friend void PrintTo(const HtmlCase& c, std::ostream* os) { *os << c.name; }
};

class HtmlPart : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlPart, CutsFromStartHtmlToEndHtml) {
  EXPECT_EQ(html_part(GetParam().document), GetParam().part);
}

const std::string kWellFormed =
    "Version:0.9\r\nStartHTML:0000000107\r\nEndHTML:0000000182\r\n"
    "StartFragment:0000000143\r\nEndFragment:0000000146\r\n\r\n"
    "<html>\r\n<body>\r\n<!--StartFragment-->abc<!--EndFragment-->\r\n</body>\r\n</html>";

INSTANTIATE_TEST_SUITE_P(
    Documents, HtmlPart,
    ::testing::Values(
        HtmlCase{"well_formed", kWellFormed,
                 "<html>\r\n<body>\r\n<!--StartFragment-->abc<!--EndFragment-->\r\n</body>\r\n"
                 "</html>"},
        HtmlCase{"content_that_mentions_the_header_names",
                 "Version:0.9\r\nStartHTML:0000000057\r\nEndHTML:0000000086\r\n\r\n"
                 "<p>\nStartHTML:1\nEndHTML:2</p>",
                 "<p>\nStartHTML:1\nEndHTML:2</p>"},
        HtmlCase{"end_beyond_the_document",
                 "StartHTML:0000000000\r\nEndHTML:0000009999\r\n<p>x</p>",
                 "StartHTML:0000000000\r\nEndHTML:0000009999\r\n<p>x</p>"},
        HtmlCase{"start_after_end", "StartHTML:0000000030\r\nEndHTML:0000000010\r\n<p>x</p>",
                 "StartHTML:0000000030\r\nEndHTML:0000000010\r\n<p>x</p>"},
        HtmlCase{"no_header", "<b>plain html</b>", "<b>plain html</b>"},
        HtmlCase{"placeholders_not_filled", "StartHTML:XXXXXXXXXX\r\nEndHTML:XXXXXXXXXX\r\n",
                 "StartHTML:XXXXXXXXXX\r\nEndHTML:XXXXXXXXXX\r\n"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace quillet::x11
