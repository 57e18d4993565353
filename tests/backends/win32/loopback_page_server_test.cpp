// The page's server on real sockets: a client on another thread, while this thread reads its
// messages as the program's loop does, so that the answers come from here.
#include <httplib.h>
// clang-format off
#include "backends/win32/loopback_page_server.hpp"
// clang-format on

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "backends/win32/page_port_file.hpp"
#include "log_capture.hpp"
#include "temp_dir.hpp"

namespace quillet {
namespace {

struct Seen {
  std::string method;
  std::string path;
  std::string body;
  DWORD thread = 0;
};

struct Reply {
  int status = 0;
  std::string body;
  httplib::Headers headers;
};

class LoopbackPageServerTest : public ::testing::Test {
 protected:
  std::unique_ptr<LoopbackPageServer> start() {
    Result<std::unique_ptr<LoopbackPageServer>> server =
        LoopbackPageServer::start(port_file_, [this](const PageRequest& request) {
          seen_.push_back({std::string(request.method), std::string(request.path),
                           std::string(request.body), GetCurrentThreadId()});
          return answer_();
        });
    EXPECT_TRUE(server.has_value()) << (server ? "" : server.error());
    return server ? std::move(*server) : nullptr;
  }

  // Runs the request on another thread and reads this thread's messages until it is answered.
  static Reply request(int port, const std::string& method, const std::string& path,
                       httplib::Headers headers, const std::string& host = "127.0.0.1") {
    std::future<Reply> reply = std::async(std::launch::async, [=] {
      httplib::Client client(host, port);
      client.set_connection_timeout(5);
      httplib::Request request;
      request.method = method;
      request.path = path;
      request.headers = headers;
      if (method == "POST") {
        request.body = "{\"a\":1}";
        request.set_header("Content-Type", "application/json");
      }
      httplib::Result result = client.send(request);
      if (!result) {
        return Reply{-1, httplib::to_string(result.error()), {}};
      }
      return Reply{result->status, result->body, result->headers};
    });
    while (reply.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
      }
    }
    return reply.get();
  }

  static std::string key_of(const LoopbackPageServer& server) {
    const std::string address = server.page_address("/index.html");
    return address.substr(address.find("#key=") + 5);
  }

  static httplib::Headers page_headers(const LoopbackPageServer& server) {
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
    return {{"Host", "127.0.0.1:" + std::to_string(server.port())},
            {"Origin", origin},
            {"X-Quillet-Key", key_of(server)}};
  }

  testing::TempDir dir_;
  std::filesystem::path port_file_ = dir_.path() / "页面" / "page-port";
  std::vector<Seen> seen_;
  std::function<PageResponse()> answer_ = [] {
    return PageResponse{200, "application/json", "[\"answer\"]", "default-src 'self'"};
  };
};

TEST_F(LoopbackPageServerTest, OpensThePageWithTheRunsSecretInTheFragment) {
  const auto server = start();
  ASSERT_TRUE(server);
  const std::string address = server->page_address("/index.html");
  EXPECT_EQ(
      address.rfind("http://127.0.0.1:" + std::to_string(server->port()) + "/index.html#key=", 0),
      0U)
      << address;
  const std::string key = key_of(*server);
  EXPECT_EQ(key.size(), 64U);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(read_page_port(port_file_), server->port());
}

TEST_F(LoopbackPageServerTest, AnswersThePagesCommandOnThisThreadWithoutCorsHeaders) {
  const auto server = start();
  ASSERT_TRUE(server);
  const Reply reply =
      request(server->port(), "POST", "/ipc/get%5Fsnippets?x=1", page_headers(*server));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "[\"answer\"]");
  ASSERT_EQ(seen_.size(), 1U);
  EXPECT_EQ(seen_[0].method, "POST");
  // As the request line has it: the page's handler decodes.
  EXPECT_EQ(seen_[0].path, "/ipc/get%5Fsnippets");
  EXPECT_EQ(seen_[0].body, "{\"a\":1}");
  EXPECT_EQ(seen_[0].thread, GetCurrentThreadId());
  for (const auto& [name, value] : reply.headers) {
    EXPECT_NE(name.rfind("Access-Control-", 0), 0U) << name;
  }
  EXPECT_EQ(reply.headers.find("Content-Type")->second, "application/json");
  EXPECT_EQ(reply.headers.find("Cache-Control")->second, "no-store");
  EXPECT_EQ(reply.headers.find("Content-Security-Policy")->second, "default-src 'self'");
}

TEST_F(LoopbackPageServerTest, SendsALongBodyAsItIsMadeEachPartOnThisThread) {
  std::vector<DWORD> part_threads;
  answer_ = [&] {
    PageResponse response{200, "application/json", "[\"a\"", "", {}};
    response.more = [&, next = 0](std::string& out) mutable -> Result<bool> {
      part_threads.push_back(GetCurrentThreadId());
      out += next < 2 ? ",\"" + std::string(5000, static_cast<char>('b' + next)) + "\"" : "]";
      return ++next < 3;
    };
    return response;
  };
  const auto server = start();
  ASSERT_TRUE(server);
  const Reply reply = request(server->port(), "POST", "/ipc/get_snippets", page_headers(*server));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body,
            "[\"a\",\"" + std::string(5000, 'b') + "\",\"" + std::string(5000, 'c') + "\"]");
  EXPECT_EQ(part_threads, std::vector<DWORD>(3, GetCurrentThreadId()));
  EXPECT_EQ(reply.headers.find("Content-Type")->second, "application/json");
}

TEST_F(LoopbackPageServerTest, CutsOffALongBodyWhoseRestFails) {
  answer_ = [] {
    PageResponse response{200, "application/json", "[\"a\"", "", {}};
    response.more = [](std::string&) -> Result<bool> { return failure(std::string("gone")); };
    return response;
  };
  const auto server = start();
  ASSERT_TRUE(server);
  const Reply reply = request(server->port(), "POST", "/ipc/get_snippets", page_headers(*server));
  // The client sees no complete answer: the connection ends inside the chunked body.
  EXPECT_NE(reply.body, "[\"a\"]");
  EXPECT_NE(reply.status, 200) << reply.body;
}

TEST_F(LoopbackPageServerTest, ServesThePagesFilesWithoutTheKey) {
  const auto server = start();
  ASSERT_TRUE(server);
  const Reply reply = request(server->port(), "GET", "/assets/x.js",
                              {{"Host", "127.0.0.1:" + std::to_string(server->port())}});
  EXPECT_EQ(reply.status, 200);
  ASSERT_EQ(seen_.size(), 1U);
  EXPECT_EQ(seen_[0].method, "GET");
  EXPECT_EQ(seen_[0].path, "/assets/x.js");
}

TEST_F(LoopbackPageServerTest, RefusesEveryRequestButThePagesWith403AndOneWarning) {
  const auto server = start();
  ASSERT_TRUE(server);
  const std::string port = std::to_string(server->port());
  const std::string key = key_of(*server);
  const httplib::Headers page = page_headers(*server);
  const auto without = [&](const std::string& name) {
    httplib::Headers headers = page;
    headers.erase(name);
    return headers;
  };
  const auto replaced = [&](const std::string& name, const std::string& value) {
    httplib::Headers headers = without(name);
    headers.emplace(name, value);
    return headers;
  };
  // A server of an earlier run had a secret of its own.
  std::string earlier_key;
  {
    testing::TempDir other;
    Result<std::unique_ptr<LoopbackPageServer>> earlier = LoopbackPageServer::start(
        other.path() / "page-port", [](const PageRequest&) { return PageResponse{}; });
    ASSERT_TRUE(earlier.has_value());
    earlier_key = key_of(**earlier);
  }
  ASSERT_NE(earlier_key, key);
  struct Case {
    const char* name;
    std::string method;
    httplib::Headers headers;
  };
  const std::vector<Case> cases{
      {"no key", "POST", without("X-Quillet-Key")},
      {"a wrong key", "POST", replaced("X-Quillet-Key", std::string(64, '0'))},
      {"a key of an earlier run", "POST", replaced("X-Quillet-Key", earlier_key)},
      {"another Host", "POST", replaced("Host", "rebind.example:" + port)},
      {"another Host for a file", "GET", replaced("Host", "localhost:" + port)},
      {"another Origin", "POST", replaced("Origin", "https://example.com")},
      {"no Origin", "POST", without("Origin")},
      {"a preflight from another site", "OPTIONS", replaced("Origin", "https://example.com")},
  };
  for (const Case& refused : cases) {
    SCOPED_TRACE(refused.name);
    testing::LogCapture log;
    const Reply reply =
        request(server->port(), refused.method, "/ipc/get_snippets", refused.headers);
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.body, "");
    EXPECT_TRUE(seen_.empty());
    const std::vector<testing::LoggedLine> lines = log.lines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].level, log::Level::Warn);
    EXPECT_EQ(lines[0].message.find(key), std::string::npos);
    EXPECT_NE(lines[0].message.find("/ipc/get_snippets"), std::string::npos) << lines[0].message;
    for (const auto& [name, value] : reply.headers) {
      EXPECT_NE(name.rfind("Access-Control-", 0), 0U) << name;
    }
  }
}

TEST_F(LoopbackPageServerTest, ListensOnlyOn127001) {
  const auto server = start();
  ASSERT_TRUE(server);
  // Another address of the loopback network, which a socket bound to all addresses would take.
  const Reply reply = request(server->port(), "GET", "/", {}, "127.0.0.2");
  EXPECT_EQ(reply.status, -1) << reply.body;
  EXPECT_TRUE(seen_.empty());
}

TEST_F(LoopbackPageServerTest, KeepsItsPortFromRunToRunAndMovesOnlyWhenItIsTaken) {
  int first_port = 0;
  {
    const auto first = start();
    ASSERT_TRUE(first);
    first_port = first->port();
  }
  {
    const auto again = start();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->port(), first_port);
  }
  // Another program holds the port now.
  httplib::Server other;
  ASSERT_TRUE(other.bind_to_port("127.0.0.1", first_port));
  testing::LogCapture log;
  const auto moved = start();
  ASSERT_TRUE(moved);
  EXPECT_NE(moved->port(), first_port);
  EXPECT_EQ(read_page_port(port_file_), moved->port());
  bool told = false;
  for (const testing::LoggedLine& line : log.lines()) {
    told = told || (line.level == log::Level::Warn &&
                    line.message.find(std::to_string(first_port)) != std::string::npos);
  }
  EXPECT_TRUE(told);
}

TEST(PagePortFile, HoldsOnePortOrNone) {
  testing::TempDir dir;
  const std::filesystem::path file = dir.path() / "page-port";
  EXPECT_EQ(read_page_port(file), std::nullopt);
  ASSERT_TRUE(write_page_port(file, 40123));
  EXPECT_EQ(read_page_port(file), 40123);
  for (const char* damaged : {"", "0", "65536", "-5", "40123\n", "12ab", "99999999999999"}) {
    SCOPED_TRACE(damaged);
    std::FILE* out = _wfopen(file.c_str(), L"wb");
    std::fputs(damaged, out);
    std::fclose(out);
    EXPECT_EQ(read_page_port(file), std::nullopt);
  }
}

}  // namespace
}  // namespace quillet
