// The Apollo file server's wire side against a stand-in: the hand-over in every way it can go
// wrong, and frames that break the protocol, each ending in its one line within the read
// time-out.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <variant>

#include "vessmer-transfer/src/apollo/protocol.hpp"
#include "vessmer-transfer/tests/apollo_fixture.hpp"

namespace apollo_protocol_test {

using namespace std::chrono_literals;
using namespace apollo;
using transfer_test::apollo_frame;
using transfer_test::ApolloServer;
using transfer_test::error_of;
using transfer_test::hex;
using transfer_test::kApolloMargin;
using transfer_test::kApolloShort;
using transfer_test::kStalledTail;
using transfer_test::kUnreachableTail;
using transfer_test::u32;

// Drives connect, send_frame and receive_frame over real sockets and checks both the resulting
// text and the time taken. The frame test keeps one server and gives it a new script for each row,
// while the hand-over test starts a server per row because the greeting is set at construction. In
// both, a session has to come out of connect before a frame can be sent, and a reply is read after
// the request has gone out. The last test needs no server, since its hosts refuse the connection
// or do not resolve.
TEST(ApolloFrames, AWholeFrameArrivesWithinOneReadTimeOut) {
  const std::string stalled =
      std::string("the Apollo stopped answering while asking the server version") + kStalledTail;
  const std::string closed = "socket error: the connection was closed";
  // This frame is 15 bytes long, 12 of header and 3 of payload. Cutting it at 13 therefore ends
  // one byte into the payload, and cutting it at 12 ends right after the header.
  const std::string version = apollo_frame(2, "\x01\x02\x03");
  const struct {
    const char* name;
    std::vector<std::string> script;
    // The announced length includes the 12 header bytes, so the limit 0x8800 (34816) leaves 34804
    // for the payload. The rows with a bad magic or length send a header and nothing after it, so
    // the error has to come from the header alone; waiting for a payload would end in the stalled
    // text instead.
    std::uint32_t limit;
    std::string outcome;
  } cases[] = {
      {"a reply", {"send " + hex(version)}, kReplyLimit, "type 2: 010203"},
      {"a reply of the limit's length",
       {"send " + hex(apollo_frame(26, std::string(0x8800 - 12, 'v')))},
       kReplyLimit,
       "type 26: 34804 bytes"},
      {"a listing of its limit's length",
       {"send " + hex(apollo_frame(21, std::string(0x2A800 - 12, 'd')))},
       kDirListLimit,
       "type 21: 174068 bytes"},
      {"wrong magic",
       {"send " + hex(std::string("\x00\x11\x22\x33", 4) + u32(2) + u32(12))},
       kReplyLimit,
       "the server broke protocol: expected the magic token, got message type 0x112233"},
      {"length 11",
       {"send " + hex("\xAA\xBB\xCC\xDD" + u32(2) + u32(11))},
       kReplyLimit,
       "the server broke protocol: expected a sane message length, got message type 0x0B"},
      {"the limit + 1",
       {"send " + hex("\xAA\xBB\xCC\xDD" + u32(2) + u32(0x8801))},
       kReplyLimit,
       "the server broke protocol: expected a sane message length, got message type 0x8801"},
      {"silence", {"silent"}, kReplyLimit, stalled},
      {"a close in the header", {"send aabbccdd00", "close"}, kReplyLimit, closed},
      {"a close in the payload",
       {"send " + hex(version.substr(0, 13)), "close"},
       kReplyLimit,
       closed},
      // A byte every 100 ms never trips a single read's time-out; the frame's deadline does.
      {"a slow frame", {"trickle 100 " + hex(version)}, kReplyLimit, stalled},
      {"a slow payload",
       {"send " + hex(version.substr(0, 12)), "trickle 600 010203"},
       kReplyLimit,
       stalled},
  };
  ApolloServer server(11);
  ASSERT_EQ(server.failure(), "");
  for (const auto& c : cases) {
    // Each row gets a fresh session, because a stalled or closed one cannot serve the next row.
    auto session = connect(server.address(), kApolloShort);
    ASSERT_TRUE(session) << c.name << ": " << error_of(session);
    // The script is set before the request goes out, so the answer is settled by the time the
    // server can see the frame.
    server.script(c.script);
    ASSERT_TRUE(send_frame(*session, 3, {}));
    // The clock starts after the send, so it measures the receive alone.
    const auto start = std::chrono::steady_clock::now();
    const auto r = receive_frame(*session, "asking the server version", c.limit);
    const auto took = std::chrono::steady_clock::now() - start;
    std::string outcome = error_of(r);
    // Payloads under 8 bytes are shown in full as hex, longer ones by their size, which keeps a
    // failure on the large frames readable.
    if (r)
      outcome =
          "type " + std::to_string(r->type) + ": " +
          (r->payload.size() < 8 ? hex(r->payload) : std::to_string(r->payload.size()) + " bytes");
    EXPECT_EQ(outcome, c.outcome) << c.name;
    // The bound is one read time-out for the whole frame. A time-out that began again with each
    // byte would let the trickled rows run past it.
    EXPECT_LT(took, kApolloShort.read + kApolloMargin) << c.name;
  }
}

TEST(ApolloConnect, TheHandOverInEveryWayItGoes) {
  const std::string closed = "socket error: the connection was closed";
  const struct {
    const char* greeting;
    std::string outcome;
  } cases[] = {
      {"normal", "a session"},
      {"long-port", "a session"},
      {"short-port", "the server broke protocol: expected NEW_CLIENT_PORT, got message type 0x01"},
      {"closed-port",
       "cannot reach <address>:<port>: Connection refused" + std::string(kUnreachableTail)},
      {"silent", std::string("the Apollo stopped answering while waiting for the reconnect port") +
                     kStalledTail},
  };
  for (const auto& c : cases) {
    ApolloServer server(12, c.greeting);
    ASSERT_EQ(server.failure(), "") << c.greeting;
    // Timing starts before connect, so both connections and the wait for the port in between share
    // a single read time-out.
    const auto start = std::chrono::steady_clock::now();
    auto session = connect(server.address(), kApolloShort);
    const auto took = std::chrono::steady_clock::now() - start;
    std::string outcome = session ? "a session" : error_of(session);
    // The closed port is the system's choice, and so is the address where another test run
    // holds 127.0.0.12.
    const std::string reach = "cannot reach " + server.address() + ":";
    if (outcome.starts_with(reach)) {
      const std::size_t port = reach.size();
      outcome.replace(port, outcome.find(':', port) - port, "<port>");
      outcome.replace(13, server.address().size(), "<address>");
    }
    EXPECT_EQ(outcome, c.outcome) << c.greeting;
    EXPECT_LT(took, kApolloShort.read + kApolloMargin) << c.greeting;
    if (session) {
      // The session is the second connection: the server answers on it.
      ASSERT_TRUE(send_frame(*session, 3, {}));
      const auto reply = receive_frame(*session, "asking the server version", kReplyLimit);
      ASSERT_TRUE(reply) << error_of(reply);
      EXPECT_EQ(reply->type, 2u);
    }
  }
}

TEST(ApolloConnect, NamesTheHostAsGivenWhenNothingAnswersOrResolves) {
  // Nothing listens on 127.0.0.13: the fixed port is refused there.
  auto refused = connect("127.0.0.13", kApolloShort);
  EXPECT_EQ(error_of(refused),
            "cannot reach 127.0.0.13:30302: Connection refused" + std::string(kUnreachableTail));
  // An IPv6 host is shown as it was given, without brackets, so the port simply follows one more
  // colon.
  auto v6 = connect("::1", kApolloShort);
  EXPECT_EQ(error_of(v6),
            "cannot reach ::1:30302: Connection refused" + std::string(kUnreachableTail));
  // The .invalid domain is reserved and has no hosts. The resolver's own wording differs between
  // systems, so the text is compared up to the colon and the kind of error is checked by its type.
  auto unknown = connect("no-such-apollo.invalid", kApolloShort);
  ASSERT_FALSE(unknown);
  EXPECT_TRUE(std::holds_alternative<Resolve>(unknown.error()));
  EXPECT_TRUE(error_of(unknown).starts_with("cannot resolve no-such-apollo.invalid: "))
      << error_of(unknown);
}

}  // namespace apollo_protocol_test
