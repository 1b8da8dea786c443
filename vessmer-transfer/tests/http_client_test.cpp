// The HTTP client against a loopback server that misbehaves in every way the client must
// survive, on IPv4 and IPv6: each case ends in its one line within its time-outs.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <iostream>
#include <set>
#include <string>
#include <variant>

#include "platform/src/fd.hpp"
#include "platform/src/net.hpp"
#include "vessmer-transfer/src/http_client.hpp"
#include "vessmer-transfer/tests/standin.hpp"

namespace http_client_test {

using namespace std::chrono_literals;
using http_client::HttpTimeouts;
using transfer_test::Standin;

constexpr HttpTimeouts kShort{1s, 1s, 500ms};
// Scheduling and Python's start of a thread per connection.
constexpr auto kMargin = 400ms;

// "HTTP 200: hello" for small bodies, "HTTP 200: 4194304 bytes" for large ones, or the
// error's text.
std::string outcome(const http_client::HttpResult<http_client::HttpResponse>& r) {
  if (!r) return http_client::fmt_error(r.error());
  const std::string body =
      r->body.size() <= 40 ? r->body : std::to_string(r->body.size()) + " bytes";
  return "HTTP " + std::to_string(r->status) + ": " + body;
}

http_client::HttpResult<http_client::HttpResponse> get(const std::string& host,
                                                       const std::string& path,
                                                       HttpTimeouts timeouts = kShort) {
  return http_client::send_request(host, "GET", path, {}, {}, timeouts);
}

class HostileServer : public testing::TestWithParam<const char*> {};

TEST_P(HostileServer, EveryMisbehaviourEndsInItsOneLineInTime) {
  const std::string family = GetParam();
  Standin server("hostile_http.py", {family});
  ASSERT_EQ(server.failure(), "");
  const std::string host = transfer_test::loopback_host(family, server.port());
  const std::string timed_out = "Connection timed out";
  const std::string bad_utf8 = "stream did not contain valid UTF-8";
  const struct {
    const char* path;
    std::string outcome;
    // The time allowed, in read time-outs: one for the head, one more once a body is read.
    int reads;
  } cases[] = {
      {"/ok", "HTTP 200: hello", 1},
      {"/status-204", "HTTP 204: ", 1},
      {"/plus-code", "HTTP 201: ", 1},
      {"/bare-lf", "HTTP 200: ab", 1},
      {"/lone-cr-end", "HTTP 200: ", 1},
      {"/empty-first-line", "not a valid HTTP response: the first line is not a status line", 1},
      {"/icy", "not a valid HTTP response: the first line is not a status line", 1},
      {"/no-code", "not a valid HTTP response: the status code is not a number", 1},
      {"/code-70000", "not a valid HTTP response: the status code is not a number", 1},
      {"/never-terminated", "not a valid HTTP response: the headers were never terminated", 1},
      {"/head-16384", "HTTP 200: ", 1},
      {"/head-16385", "not a valid HTTP response: the response head is implausibly large", 1},
      {"/endless-line", "not a valid HTTP response: the response head is implausibly large", 1},
      {"/non-utf8-header", "connection failed: " + bad_utf8, 1},
      {"/non-utf8-status", "the request was sent, but no answer came back: " + bad_utf8, 1},
      {"/truncated", "not a valid HTTP response: the body was shorter than Content-Length", 2},
      {"/length-below", "HTTP 200: abc", 2},
      {"/two-lengths", "HTTP 200: abc", 2},
      // A length that is no number leaves nothing to say where the body ends.
      {"/length-then-junk", "not a valid HTTP response: the Content-Length is not a number", 1},
      {"/length-negative", "not a valid HTTP response: the Content-Length is not a number", 1},
      {"/length-23-digits", "not a valid HTTP response: the Content-Length is not a number", 1},
      // Chunks are decoded within the body's limit and the framing's, or refused in one line.
      {"/chunked", "HTTP 200: hello", 2},
      {"/chunked-pieces", "HTTP 200: hello", 2},
      {"/chunked-bad-size", "not a valid HTTP response: a chunk size is not a hexadecimal number",
       2},
      {"/chunked-overlong", "not a valid HTTP response: a chunk is longer than its size", 2},
      {"/chunked-cut", "not a valid HTTP response: the chunked body ended early", 2},
      {"/chunked-no-end", "not a valid HTTP response: the chunked body ended early", 2},
      {"/chunked-4194305", "not a valid HTTP response: the response body is implausibly large", 2},
      {"/endless-chunks", "not a valid HTTP response: the chunk framing is implausibly large", 2},
      {"/chunked-and-length",
       "not a valid HTTP response: the body is announced both by length and in chunks", 1},
      {"/gzip",
       "not a valid HTTP response: the body is sent in a transfer coding other than chunked", 1},
      {"/body-4194304", "HTTP 200: 4194304 bytes", 2},
      {"/body-4194305", "not a valid HTTP response: the response body is implausibly large", 1},
      // Without a length the body ends at the close; one that reaches the limit first was cut,
      // and is not taken for whole.
      {"/until-close-4194304", "HTTP 200: 4194304 bytes", 2},
      {"/unbounded", "not a valid HTTP response: the response body is implausibly large", 2},
      {"/endless-spaces", "not a valid HTTP response: the response body is implausibly large", 2},
      {"/silence", "the request was sent, but no answer came back: " + timed_out, 1},
      {"/close", "the request was sent, but the connection closed without an answer", 1},
      {"/reset-mid-body", "connection failed: Connection reset by peer", 2},
      // A byte every 100 ms never trips the per-receive time-out; the head's and the body's
      // own deadlines do.
      {"/slow-status", "the request was sent, but no answer came back: " + timed_out, 1},
      {"/slow-head", "connection failed: " + timed_out, 1},
      {"/slow-body", "connection failed: " + timed_out, 2},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(outcome(get(host, c.path)), c.outcome) << c.path;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, c.reads * kShort.read + kMargin) << c.path;
  }
}

INSTANTIATE_TEST_SUITE_P(Loopback, HostileServer, testing::Values("4", "6"),
                         [](const auto& info) { return std::string("IPv") + info.param; });

TEST(Request, CarriesHostConnectionHeadersAndLengthInOrder) {
  Standin server("hostile_http.py", {"4"});
  ASSERT_EQ(server.failure(), "");
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  const http_client::ExtraHeader headers[] = {{"Content-Type", "application/octet-stream"},
                                              {"X-Password", "pw"}};
  const std::string body = "\x01\x08\r\n";
  const auto posted = http_client::send_request(host, "POST", "/echo", headers, body, kShort);
  ASSERT_TRUE(posted) << http_client::fmt_error(posted.error());
  EXPECT_EQ(posted->body, "POST /echo HTTP/1.1\r\nHost: " + host +
                              "\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n"
                              "X-Password: pw\r\nContent-Length: 4\r\n\r\n\x01\x08\r\n");
  const auto got = get(host, "/echo");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->body, "GET /echo HTTP/1.1\r\nHost: " + host +
                           "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
}

TEST(Request, RefusesControlCharactersBeforeConnectingAndNeverShowsTheValue) {
  // Port 1 on loopback: a connection attempt would be refused, so the texts prove none was made.
  const std::string host = "127.0.0.1:1";
  const http_client::ExtraHeader password[] = {{"X-Password", "hunter2\r\nX-Evil: 1"}};
  const http_client::ExtraHeader bad_name[] = {{"X-\nName", "v"}};
  const struct {
    std::string host, method, path;
    std::span<const http_client::ExtraHeader> headers;
    std::string field;
  } cases[] = {
      {host, "GET\r\n", "/", {}, "method"},
      {host, "GET", "/a\r\nX: y", {}, "path"},
      {host, "GET", "/a\tb", {}, "path"},
      {host, "GET", "/a\x7f", {}, "path"},
      {"device\n:80", "GET", "/", {}, "host"},
      {host, "GET", "/", bad_name, "name of a header"},
      {host, "GET", "/", password, "X-Password header"},
  };
  for (const auto& c : cases) {
    const auto r = http_client::send_request(c.host, c.method, c.path, c.headers, {}, kShort);
    ASSERT_FALSE(r) << c.field;
    ASSERT_TRUE(std::holds_alternative<http_client::InvalidRequest>(r.error())) << c.field;
    const std::string text = http_client::fmt_error(r.error());
    EXPECT_EQ(text, "cannot send the request: the " + c.field + " holds a control character");
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
  }
}

// A loopback port with a socket bound but not listening: connecting to it is refused.
struct ClosedPort {
  platform::UniqueFd fd{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  unsigned port = 0;
  ClosedPort() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &size) == 0)
      port = ntohs(a.sin_port);
  }
};

TEST(Connect, AClosedPortGivesTheRefusedKindWithTheAddress) {
  ClosedPort closed;
  ASSERT_NE(closed.port, 0u);
  const std::string host = "127.0.0.1:" + std::to_string(closed.port);
  const auto expect_refused = [&](const http_client::HttpError& e) {
    const auto* connect = std::get_if<http_client::Connect>(&e);
    ASSERT_NE(connect, nullptr) << http_client::fmt_error(e);
    EXPECT_TRUE(connect->cause.refused());
    EXPECT_EQ(http_client::fmt_error(e), "cannot reach " + host + ": Connection refused");
  };
  const auto sent = get(host, "/");
  ASSERT_FALSE(sent);
  expect_refused(sent.error());
  const auto reached = http_client::resolve_reachable(host, kShort.connect);
  ASSERT_FALSE(reached);
  expect_refused(reached.error());
}

TEST(Connect, ResolveFailuresNameTheTargetWithItsPort) {
  const struct {
    const char* host;
    const char* starts;
  } cases[] = {
      {"no-such-device.invalid", "cannot resolve no-such-device.invalid:80: "},
      {"::1", "cannot resolve ::1: "},  // a bare IPv6 address is taken as host ":" and port 1
      {"127.0.0.1:99999", "cannot resolve 127.0.0.1:99999: invalid port value"},
  };
  for (const auto& c : cases) {
    const auto r = get(c.host, "/");
    ASSERT_FALSE(r) << c.host;
    EXPECT_TRUE(std::holds_alternative<http_client::Resolve>(r.error()));
    EXPECT_TRUE(http_client::fmt_error(r.error()).starts_with(c.starts))
        << http_client::fmt_error(r.error());
  }
}

// localhost with a server on one family only: the other family's address (when the resolver
// gives one) is refused and passed over; the server's family answers.
TEST(Connect, LocalhostReachesAServerOnEitherFamilyAlone) {
  auto addresses = platform::net::resolve("localhost:80");
  ASSERT_TRUE(addresses) << addresses.error().text;
  std::set<int> families;
  for (const auto& a : *addresses) families.insert(a.family());
  if (families.size() < 2) std::cout << "localhost names one family here\n";
  for (const int family : families) {
    const std::string f = family == AF_INET6 ? "6" : "4";
    Standin server("hostile_http.py", {f});
    ASSERT_EQ(server.failure(), "");
    const std::string host = "localhost:" + std::to_string(server.port());
    EXPECT_EQ(outcome(get(host, "/ok")), "HTTP 200: hello") << f;
    const auto reached = http_client::resolve_reachable(host, kShort.connect);
    ASSERT_TRUE(reached) << http_client::fmt_error(reached.error());
    EXPECT_EQ(reached->text(), transfer_test::loopback_host(f, server.port()));
  }
}

}  // namespace http_client_test
