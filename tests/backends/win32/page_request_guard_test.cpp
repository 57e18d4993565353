/*
 * Checks the guard that decides whether a request to the page's local server on port 40123 is let
 * through, given a 64-character key. A command passes only if it names that exact host and port,
 * comes from the page's own origin and carries the key. Plain GET and HEAD reads pass without the
 * key. Each refused case changes a field of the one passing command, and no refusal reason may
 * contain the key.
 */
#include "backends/win32/page_request_guard.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

const std::string kSecret(64, 'a');
const PageRequestGuard guard(40123, kSecret);

IncomingPageRequest command() {
  // The fields are method, Host, Origin and key, in that order. This request passes and is the
  // base that every refused case alters.
  return {"POST", "127.0.0.1:40123", "http://127.0.0.1:40123", kSecret};
}

TEST(PageRequestGuard, LetsThePagesOwnCommandAndReadsPass) {
  EXPECT_EQ(guard.refusal(command()), std::nullopt);
  // The page's document and its files come without the key, and mostly without an Origin.
  EXPECT_EQ(guard.refusal({"GET", "127.0.0.1:40123", std::nullopt, std::nullopt}), std::nullopt);
  EXPECT_EQ(guard.refusal({"HEAD", "127.0.0.1:40123", std::nullopt, std::nullopt}), std::nullopt);
  EXPECT_EQ(guard.refusal({"GET", "127.0.0.1:40123", "http://127.0.0.1:40123", std::nullopt}),
            std::nullopt);
  EXPECT_EQ(guard.origin(), "http://127.0.0.1:40123");
}

struct Refused {
  const char* name;
  IncomingPageRequest request;
};

class PageRequestGuardRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(PageRequestGuardRefuses, TheRequest) {
  const std::optional<std::string_view> reason = guard.refusal(GetParam().request);
  ASSERT_TRUE(reason.has_value());
  // Besides being refused, the request's reason text must not contain the key itself.
  EXPECT_EQ(reason->find(kSecret), std::string_view::npos);
}

IncomingPageRequest with_key(std::optional<std::string_view> key) {
  IncomingPageRequest request = command();
  request.key = key;
  return request;
}
// This also sets the method, so the same Host can be tried both on a command and on a read.
IncomingPageRequest with_host(std::optional<std::string_view> host, std::string_view method) {
  IncomingPageRequest request = command();
  request.host = host;
  request.method = method;
  return request;
}
IncomingPageRequest with_origin(std::optional<std::string_view> origin, std::string_view method) {
  IncomingPageRequest request = command();
  request.origin = origin;
  request.method = method;
  return request;
}

const std::string kShorter(63, 'a');
const std::string kLonger(65, 'a');
// Same length as the key and different only in its last character, so a comparison that stops
// early or checks only lengths would wrongly accept it.
const std::string kOtherRun = std::string(63, 'a') + "b";

// The last argument names each instance after its case. gtest accepts only letters, digits and
// underscores there, so every name keeps to that form.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageRequestGuardRefuses,
    ::testing::Values(
        Refused{"NoKey", with_key(std::nullopt)}, Refused{"EmptyKey", with_key("")},
        Refused{"KeyOfAnotherRun", with_key(kOtherRun)}, Refused{"KeyCutShort", with_key(kShorter)},
        Refused{"KeyWithMore", with_key(kLonger)},
        Refused{"NoHost", with_host(std::nullopt, "POST")},
        // A site whose name leads to 127.0.0.1 (DNS rebinding) names itself in the Host.
        Refused{"HostOfAnotherName", with_host("rebind.example:40123", "POST")},
        Refused{"HostLocalhost", with_host("localhost:40123", "POST")},
        Refused{"HostWithoutPort", with_host("127.0.0.1", "POST")},
        Refused{"HostOfAnotherPort", with_host("127.0.0.1:40124", "POST")},
        Refused{"ReadFromAnotherName", with_host("rebind.example:40123", "GET")},
        Refused{"CommandFromAnotherSite", with_origin("https://example.com", "POST")},
        Refused{"CommandFromAnotherPort", with_origin("http://127.0.0.1:8080", "POST")},
        Refused{"CommandFromAnOpaqueOrigin", with_origin("null", "POST")},
        Refused{"CommandWithoutOrigin", with_origin(std::nullopt, "POST")},
        Refused{"ReadFromAnotherSite", with_origin("https://example.com", "GET")},
        Refused{"PreflightFromAnotherSite", with_origin("https://example.com", "OPTIONS")},
        Refused{
            "OtherMethodWithoutKey",
            IncomingPageRequest{"PUT", "127.0.0.1:40123", "http://127.0.0.1:40123", std::nullopt}}),
    [](const ::testing::TestParamInfo<Refused>& param) { return std::string(param.param.name); });

TEST(PageRequestGuard, LeavesTheSecretOutOfLogText) {
  // Every occurrence of the key is replaced by an ellipsis, not only the first; text without the
  // key comes back unchanged.
  EXPECT_EQ(guard.without_secret("/ipc/" + kSecret + "/x" + kSecret), "/ipc/…/x…");
  EXPECT_EQ(guard.without_secret("/ipc/get_snippets"), "/ipc/get_snippets");
}

TEST(SameSecret, IsEqualityOfNonEmptyTexts) {
  EXPECT_TRUE(same_secret("abc", "abc"));
  EXPECT_FALSE(same_secret("abd", "abc"));
  EXPECT_FALSE(same_secret("ab", "abc"));
  EXPECT_FALSE(same_secret("abcd", "abc"));
  // Two empty texts are not the same secret, so an empty key never matches.
  EXPECT_FALSE(same_secret("", ""));
}

}  // namespace
}  // namespace quillet
