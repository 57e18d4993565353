// Winsock's header must come before any windows.h.
#include <winsock2.h>
// cpp-httplib starts Winsock in a static initialiser, which would load it into every start of the
// program: there it starts nothing, and the server starts Winsock when it starts itself.
namespace {
int WSAAPI leave_winsock_for_later(WORD /*version*/, LPWSADATA /*data*/) {
  return WSASYSNOTREADY;
}
}  // namespace
#define WSAStartup leave_winsock_for_later
#include <httplib.h>
#undef WSAStartup
// clang-format off
#include "backends/win32/loopback_page_server.hpp"
// clang-format on

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "backends/win32/main_thread_relay.hpp"
#include "backends/win32/page_port_file.hpp"
#include "backends/win32/page_request_guard.hpp"
#include "backends/win32/random_secret.hpp"
#include "log/logging.hpp"

namespace quillet {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
// 256 bits.
constexpr std::size_t kSecretBytes = 32;
constexpr std::string_view kKeyFragment = "#key=";

std::optional<std::string_view> header(const httplib::Request& request, const char* name) {
  const auto found = request.headers.find(name);
  if (found == request.headers.end()) {
    return std::nullopt;
  }
  return std::string_view(found->second);
}

// The path as the request line has it, still percent-encoded, without the query.
std::string_view raw_path(const httplib::Request& request) {
  const std::string_view target = request.target;
  return target.substr(0, target.find('?'));
}

class HttplibPageServer final : public LoopbackPageServer {
 public:
  HttplibPageServer(std::unique_ptr<MainThreadRelay> relay, PageRequestHandler handler,
                    std::string secret)
      : relay_(std::move(relay)), handler_(std::move(handler)), secret_(std::move(secret)) {}

  ~HttplibPageServer() override {
    server_.stop();
    if (serving_.joinable()) {
      serving_.join();
    }
  }

  // Binds the kept port, or a new one; an error when no port can be had at all.
  Result<int> bind(const std::filesystem::path& port_file) {
    // Only this socket may use the port: without it Windows lets another program bind the same
    // port over it (SO_REUSEADDR, which the library would set).
    server_.set_socket_options([](SOCKET socket) {
      int yes = 1;
      setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
                 sizeof yes);
    });
    const std::optional<int> kept = read_page_port(port_file);
    if (kept && server_.bind_to_port(kLoopback, *kept)) {
      return *kept;
    }
    const int port = server_.bind_to_any_port(kLoopback);
    if (port <= 0) {
      return failure("cannot listen on 127.0.0.1: " + last_socket_error());
    }
    if (kept) {
      log::warn(log::kTargetApp,
                "⚠️ 页面端口 {} 已被占用，改用端口 "
                "{}：页面保存的卡片顺序将从头开始",
                *kept, port);
    }
    if (Status saved = write_page_port(port_file, port); !saved) {
      log::warn(log::kTargetApp, "⚠️ 无法保存页面端口: {}", saved.error());
    }
    return port;
  }

  void serve(int port) {
    port_ = port;
    guard_.emplace(port, secret_);
    // The listening thread has nothing to do between connections.
    server_.set_idle_interval(std::chrono::hours(1));
    // An answer in two writes (head, body) must not wait for the first one's acknowledgement.
    server_.set_tcp_nodelay(true);
    server_.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
          return refuse_unless_allowed(request, response);
        });
    const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
      answer_on_main_thread(request, response);
    };
    server_.Get(".*", answer);
    server_.Post(".*", answer);
    serving_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    log::info(log::kTargetApp, "🌐 页面服务已启动: {}", guard_->origin());
  }

  int port() const override { return port_; }

  std::string page_address(std::string_view page_path) const override {
    return guard_->origin() + std::string(page_path) + std::string(kKeyFragment) + secret_;
  }

 private:
  static std::string last_socket_error() {
    return "socket error " + std::to_string(WSAGetLastError());
  }

  httplib::Server::HandlerResponse refuse_unless_allowed(const httplib::Request& request,
                                                         httplib::Response& response) const {
    const std::optional<std::string_view> refusal = guard_->refusal(
        IncomingPageRequest{request.method, header(request, "Host"), header(request, "Origin"),
                            header(request, std::string(kPageKeyHeader).c_str())});
    if (!refusal) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    log::warn(log::kTargetApp, "⚠️ 已拒绝页面服务的请求 {} {}: {}",
              guard_->without_secret(request.method), guard_->without_secret(raw_path(request)),
              *refusal);
    response.status = 403;
    // Its body, if any, is not read: the connection ends with the answer.
    response.set_header("Connection", "close");
    return httplib::Server::HandlerResponse::Handled;
  }

  void answer_on_main_thread(const httplib::Request& request, httplib::Response& response) const {
    const std::string_view path = raw_path(request);
    PageResponse answer;
    relay_->run([&] { answer = handler_(PageRequest{request.method, path, request.body}); });
    response.status = answer.status;
    response.set_header("Cache-Control", "no-store");
    if (!answer.content_security_policy.empty()) {
      response.set_header("Content-Security-Policy", answer.content_security_policy);
    }
    if (!answer.more) {
      response.set_header("Content-Type", answer.content_type);
      response.body = std::move(answer.body);
      return;
    }
    // A long body goes out in chunks as it is made, each part on the main thread, which turns
    // its loop between them.
    auto body = std::make_shared<StreamedBody>(std::move(answer.body), std::move(answer.more));
    response.set_chunked_content_provider(
        answer.content_type, [this, body](std::size_t /*offset*/, httplib::DataSink& sink) {
          if (!body->part.empty()) {
            if (!sink.write(body->part.data(), body->part.size())) {
              return false;
            }
            body->part.clear();
          }
          if (!body->more) {
            sink.done();
            return true;
          }
          Result<bool> more = true;
          relay_->run([&] { more = body->more(body->part); });
          if (!more) {
            // A cut-off chunked body fails the page's request.
            return false;
          }
          if (!*more) {
            body->more = nullptr;
          }
          return true;
        });
  }

  struct StreamedBody {
    StreamedBody(std::string first, PageBodyMore rest)
        : part(std::move(first)), more(std::move(rest)) {}
    std::string part;
    PageBodyMore more;
  };

  std::unique_ptr<MainThreadRelay> relay_;
  PageRequestHandler handler_;
  std::string secret_;
  std::optional<PageRequestGuard> guard_;
  int port_ = 0;
  httplib::Server server_;
  std::thread serving_;
};

}  // namespace

Result<std::unique_ptr<LoopbackPageServer>> LoopbackPageServer::start(
    const std::filesystem::path& port_file, PageRequestHandler handler) {
  // Once for the process, which then keeps Winsock until it ends.
  static const int winsock = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (winsock != 0) {
    return failure("cannot start Winsock (error " + std::to_string(winsock) + ")");
  }
  Result<std::string> secret = random_secret(kSecretBytes);
  if (!secret) {
    return failure(secret.error());
  }
  Result<std::unique_ptr<MainThreadRelay>> relay = MainThreadRelay::create();
  if (!relay) {
    return failure(relay.error());
  }
  auto server = std::make_unique<HttplibPageServer>(std::move(*relay), std::move(handler),
                                                    std::move(*secret));
  Result<int> port = server->bind(port_file);
  if (!port) {
    return failure(port.error());
  }
  server->serve(*port);
  return std::unique_ptr<LoopbackPageServer>(std::move(server));
}

}  // namespace quillet
