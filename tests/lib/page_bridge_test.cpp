#include "lib/page_bridge.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "lib/page_assets.hpp"

namespace quillet {
namespace {

// A small asset table built the way the build embeds the page.
struct Assets {
  std::vector<std::string> compressed;
  std::vector<EmbeddedAsset> table;

  Assets(std::initializer_list<std::pair<const char*, std::string>> files) {
    compressed.reserve(files.size());
    for (const auto& [path, content] : files) {
      std::string out(BrotliEncoderMaxCompressedSize(content.size()) + 16, '\0');
      size_t size = out.size();
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                            reinterpret_cast<const uint8_t*>(content.data()), &size,
                            reinterpret_cast<uint8_t*>(out.data()));
      out.resize(size);
      compressed.push_back(out);
      table.push_back(
          EmbeddedAsset{path,
                        {reinterpret_cast<const unsigned char*>(compressed.back().data()), size},
                        content.size()});
    }
  }
};

const Assets& page() {
  static const Assets assets{{"/index.html", "<!doctype html><p>页</p>"},
                             {"/assets/index-1.js", "console.log(1)"},
                             {"/assets/index-1.css", "p{color:red}"},
                             {"/assets/empty.txt", ""}};
  return assets;
}

// Answers like the command layer: "get_snippets" succeeds, "fail" errs, others are unknown.
std::optional<CommandAnswer> fake_commands(std::string_view name, std::string_view args) {
  if (name == "get_snippets") {
    return CommandAnswer{true, "[]"};
  }
  if (name == "echo") {
    return CommandAnswer{true, std::string(args)};
  }
  if (name == "fail") {
    return CommandAnswer{false, "\"已取消\""};
  }
  return std::nullopt;
}

struct BridgeCase {
  const char* name;
  const char* method;
  const char* path;
  const char* body;
  int status;
  const char* content_type;
  const char* answer;
  bool carries_policy = false;
};

class PageBridge : public ::testing::TestWithParam<BridgeCase> {};

TEST_P(PageBridge, Answers) {
  const BridgeCase& c = GetParam();
  const PageResponse response =
      answer_page_request(PageRequest{c.method, c.path, c.body}, page().table, &fake_commands);
  EXPECT_EQ(response.status, c.status);
  EXPECT_EQ(response.content_type, c.content_type);
  EXPECT_EQ(response.body, c.answer);
  EXPECT_EQ(!response.content_security_policy.empty(), c.carries_policy);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PageBridge,
    ::testing::Values(BridgeCase{"command_result", "POST", "/ipc/get_snippets", "{}", 200,
                                 "application/json", "[]"},
                      BridgeCase{"arguments_reach_the_command", "POST", "/ipc/echo",
                                 "{\"a\":\"中\"}", 200, "application/json", "{\"a\":\"中\"}"},
                      BridgeCase{"command_error_is_400_with_its_text", "POST", "/ipc/fail", "{}",
                                 400, "application/json", "\"已取消\""},
                      BridgeCase{"unknown_name", "POST", "/ipc/Get_snippets", "{}", 400,
                                 "application/json", "\"Command Get_snippets not found\""},
                      BridgeCase{"name_is_percent_decoded", "POST", "/ipc/get%5Fsnippets", "{}",
                                 200, "application/json", "[]"},
                      BridgeCase{"unknown_name_is_escaped_as_json", "POST", "/ipc/a%22b", "{}", 400,
                                 "application/json", "\"Command a\\\"b not found\""},
                      BridgeCase{"malformed_escape_is_answered_as_it_came", "POST", "/ipc/x%zz",
                                 "{}", 400, "application/json", "\"Command x%zz not found\""},
                      BridgeCase{"empty_name", "POST", "/ipc/", "{}", 400, "application/json",
                                 "\"Command  not found\""},
                      BridgeCase{"commands_need_post", "GET", "/ipc/get_snippets", "", 404,
                                 "text/plain; charset=utf-8", "Not Found"},
                      BridgeCase{"index", "GET", "/index.html", "", 200, "text/html; charset=utf-8",
                                 "<!doctype html><p>页</p>", true},
                      BridgeCase{"root_is_the_index", "GET", "/", "", 200,
                                 "text/html; charset=utf-8", "<!doctype html><p>页</p>", true},
                      BridgeCase{"script", "GET", "/assets/index-1.js", "", 200,
                                 "text/javascript; charset=utf-8", "console.log(1)", true},
                      BridgeCase{"style_sheet", "GET", "/assets/index-1.css", "", 200,
                                 "text/css; charset=utf-8", "p{color:red}", true},
                      BridgeCase{"empty_file", "GET", "/assets/empty.txt", "", 200,
                                 "text/plain; charset=utf-8", "", true},
                      BridgeCase{"missing_asset", "GET", "/assets/none.js", "", 404,
                                 "text/plain; charset=utf-8", "Not Found"},
                      BridgeCase{"no_walking_out", "GET", "/assets/../index.html", "", 404,
                                 "text/plain; charset=utf-8", "Not Found"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The policy's directives, each with its sources: "script-src 'self'" -> {"script-src",
// {"'self'"}}.
std::map<std::string, std::set<std::string>> directives_of(const std::string& policy) {
  std::map<std::string, std::set<std::string>> directives;
  std::istringstream parts(policy);
  std::string part;
  while (std::getline(parts, part, ';')) {
    std::istringstream words(part);
    std::string name;
    words >> name;
    std::set<std::string> sources;
    for (std::string source; words >> source;) {
      sources.insert(source);
    }
    EXPECT_FALSE(directives.contains(name)) << name << " given twice";
    directives[name] = sources;
  }
  return directives;
}

TEST(PagePolicy, ScriptOnlyFromThePageAndNothingElseLeavesItWhileContentStaysShown) {
  const PageResponse index =
      answer_page_request(PageRequest{"GET", "/", ""}, page().table, &fake_commands);
  auto directives = directives_of(index.content_security_policy);
  using Sources = std::set<std::string>;
  // No inline script, no handler attributes, no eval: only the page's own files.
  EXPECT_EQ(directives["script-src"], Sources{"'self'"});
  EXPECT_EQ(directives["default-src"], Sources{"'self'"});
  EXPECT_EQ(directives["connect-src"], Sources{"'self'"});
  for (const char* closed : {"object-src", "frame-src", "frame-ancestors", "base-uri"}) {
    EXPECT_EQ(directives[closed], Sources{"'none'"}) << closed;
  }
  // Snippet content keeps its inline styles and its pictures in data: URLs.
  EXPECT_TRUE(directives["style-src"].contains("'unsafe-inline'"));
  EXPECT_TRUE(directives["img-src"].contains("data:"));
}

TEST(PageAssets, DamagedDataIsAnErrorNotAPage) {
  const unsigned char junk[] = {0xff, 0x00, 0x12, 0x34};
  const EmbeddedAsset asset{"/index.html", junk, 10};
  const Result<std::string> bytes = decompress_asset(asset);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error(), "embedded asset /index.html is damaged");
}

TEST(PageAssets, ContentTypesByExtension) {
  EXPECT_EQ(content_type_for("/a/b.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for("/fonts/x.woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("/no_extension"), "application/octet-stream");
  EXPECT_EQ(content_type_for("/dir.js/file"), "application/octet-stream");
}

TEST(PercentDecode, DecodesAndRefusesBrokenEscapes) {
  EXPECT_EQ(percent_decode("%41b%e4%b8%ad"), "Ab中");
  EXPECT_EQ(percent_decode("plain"), "plain");
  EXPECT_EQ(percent_decode("%4"), std::nullopt);
  EXPECT_EQ(percent_decode("%"), std::nullopt);
  EXPECT_EQ(percent_decode("%g0"), std::nullopt);
}

}  // namespace
}  // namespace quillet
