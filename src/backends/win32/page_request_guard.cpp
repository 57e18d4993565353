#include "backends/win32/page_request_guard.hpp"

namespace quillet {
namespace {

constexpr std::string_view kLoopback = "127.0.0.1";

bool is_plain_read(std::string_view method) {
  return method == "GET" || method == "HEAD";
}

}  // namespace

PageRequestGuard::PageRequestGuard(int port, std::string secret)
    : host_(std::string(kLoopback) + ":" + std::to_string(port)),
      origin_("http://" + host_),
      secret_(std::move(secret)) {}

std::optional<std::string_view> PageRequestGuard::refusal(
    const IncomingPageRequest& request) const {
  if (request.host != std::string_view(host_)) {
    return "Host 不是本服务的地址";
  }
  // A plain read may come without an Origin (the page's own document); any other request
  // must name the page's origin.
  if (request.origin ? *request.origin != origin_ : !is_plain_read(request.method)) {
    return "Origin 不是本页面";
  }
  if (!is_plain_read(request.method) && !(request.key && same_secret(*request.key, secret_))) {
    return "缺少本次运行的密钥或密钥不符";
  }
  return std::nullopt;
}

std::string PageRequestGuard::without_secret(std::string_view text) const {
  std::string out;
  for (;;) {
    const std::size_t at = secret_.empty() ? std::string_view::npos : text.find(secret_);
    out += text.substr(0, at);
    if (at == std::string_view::npos) {
      return out;
    }
    out += "…";
    text.remove_prefix(at + secret_.size());
  }
}

bool same_secret(std::string_view given, std::string_view secret) {
  // Every byte of the secret is looked at whatever the given text is.
  unsigned char difference = given.size() == secret.size() ? 0 : 1;
  for (std::size_t i = 0; i < secret.size(); ++i) {
    const char other = i < given.size() ? given[i] : '\0';
    difference |= static_cast<unsigned char>(other ^ secret[i]);
  }
  return difference == 0 && !secret.empty();
}

}  // namespace quillet
