#include "keyboard/clipboard_payload.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "text/replace_all.hpp"
#include "text/unicode_text.hpp"

namespace quillet {
namespace {

using Replacement = std::pair<std::string_view, std::string_view>;

// Applied one after another, each on the result of the one before.
constexpr std::array<Replacement, 12> kBlockEnds = {{
    {"<br>", "\n"},
    {"<br/>", "\n"},
    {"<br />", "\n"},
    {"</p>", "\n\n"},
    {"</div>", "\n"},
    {"</tr>", "\n"},
    {"</td>", "\t"},
    {"</th>", "\t"},
    {"<pre>", ""},
    {"</pre>", "\n"},
    {"<code>", ""},
    {"</code>", ""},
}};

// "&amp;" comes last so that "&amp;lt;" stays "&lt;": no decoded text is decoded again.
constexpr std::array<Replacement, 6> kReferences = {{
    {"&nbsp;", " "},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&quot;", "\""},
    {"&#39;", "'"},
    {"&amp;", "&"},
}};

std::string remove_tags(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  bool inside_tag = false;
  for (char c : html) {
    if (c == '<') {
      inside_tag = true;
    } else if (c == '>') {
      inside_tag = false;
    } else if (!inside_tag) {
      out += c;
    }
  }
  return out;
}

constexpr std::string_view kHtmlStart = "<html>";
constexpr std::string_view kFragmentStart = "<!--StartFragment-->";
constexpr std::string_view kFragmentEnd = "<!--EndFragment-->";
constexpr std::string_view kPlaceholder = "XXXXXXXXXX";

void fill_placeholder(std::string& document, std::string_view label, std::size_t value) {
  const std::size_t at = document.find(label) + label.size();
  document.replace(at, kPlaceholder.size(), fmt::format("{:010}", value));
}

}  // namespace

std::string html_to_plain_text(std::string_view html) {
  std::string text(html);
  for (const auto& [from, to] : kBlockEnds) {
    text::replace_all(text, from, to);
  }
  text = remove_tags(text);
  for (const auto& [from, to] : kReferences) {
    text::replace_all(text, from, to);
  }
  text = std::string(text::trim_white_space(text));
  text::replace_all(text, "\r\n", "\n");
  text::replace_all(text, "\n", "\r\n");
  return text;
}

std::string build_cf_html(std::string_view content) {
  std::string document(CF_HTML_HEADER);
  document += "\r\n";
  document += kHtmlStart;
  document += "\r\n<body>\r\n";
  document += kFragmentStart;
  document += content;
  document += kFragmentEnd;
  document += "\r\n</body>\r\n</html>";

  // The placeholders are as wide as the values, so filling them moves no offset.
  const std::size_t start_html = document.find(kHtmlStart);
  const std::size_t end_html = document.size();
  const std::size_t start_fragment = document.find(kFragmentStart) + kFragmentStart.size();
  const std::size_t end_fragment = document.find(kFragmentEnd);
  fill_placeholder(document, "StartHTML:", start_html);
  fill_placeholder(document, "EndHTML:", end_html);
  fill_placeholder(document, "StartFragment:", start_fragment);
  fill_placeholder(document, "EndFragment:", end_fragment);
  return document;
}

}  // namespace quillet
