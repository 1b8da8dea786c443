// TCP helpers: target forms the resolver takes, address texts, refused and timed-out causes
// keeping their errno.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "platform/src/fd.hpp"
#include "platform/src/net.hpp"

namespace net_test {

using namespace std::chrono_literals;
namespace net = platform::net;

// The text of a resolved address reads like the target it came from. IPv6 keeps its brackets, and
// an IPv4-mapped address stays in its mapped form and is not shortened to 10.0.0.5.
TEST(Resolve, LiteralTargetsGiveTheirAddressTexts) {
  const struct {
    const char* target;
    const char* text;
  } cases[] = {
      {"127.0.0.1:8080", "127.0.0.1:8080"},
      {"[::1]:80", "[::1]:80"},
      {"[::ffff:10.0.0.5]:6510", "[::ffff:10.0.0.5]:6510"},
  };
  for (const auto& c : cases) {
    auto found = net::resolve(c.target);
    ASSERT_TRUE(found) << c.target << ": " << found.error().text;
    ASSERT_EQ(found->size(), 1u) << c.target;
    EXPECT_EQ(found->front().text(), c.text);
  }
  // Refused in turn: no port, an empty port, a port that is no number, one above the 16-bit
  // maximum of 65535, and an IPv6 address without the brackets that set its port apart.
  for (const char* bad : {"127.0.0.1", "127.0.0.1:", "127.0.0.1:x", "127.0.0.1:65536", "::1"})
    EXPECT_FALSE(net::resolve(bad)) << bad;
}

TEST(Connect, ARefusedAttemptKeepsItsErrno) {
  // Bound but not listening: the kernel refuses connections to it.
  platform::UniqueFd holder(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The port stays zero, so bind picks a free one; getsockname then writes the chosen port into
  // the same structure for the connect below.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  ASSERT_EQ(::bind(holder.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::getsockname(holder.get(), reinterpret_cast<sockaddr*>(&a), &size), 0);
  const auto failed = net::connect(net::SocketAddress(reinterpret_cast<sockaddr*>(&a), size), 1s);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().refused());
  EXPECT_EQ(failed.error().text, "Connection refused");
}

TEST(Receive, StopsAtTheDeadlineWithATimeOut) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  platform::UniqueFd a(pair[0]), b(pair[1]);
  char byte;
  const auto start = std::chrono::steady_clock::now();
  // No byte has been sent yet, so only the deadline can end this call. The upper bound on the time
  // taken leaves room for a slow machine.
  const auto got = net::receive(a.get(), {&byte, 1}, start + 150ms);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().timed_out());
  EXPECT_GE(took, 150ms);
  EXPECT_LT(took, 600ms);
  // A zero SO_RCVTIMEO means waiting without limit on Linux, so zero is refused as a time-out.
  EXPECT_FALSE(net::set_receive_timeout(a.get(), 0s));
  ASSERT_TRUE(net::send_all(b.get(), std::string_view("x")));
  // The time-out leaves the connection usable: a byte sent afterwards arrives.
  EXPECT_EQ(net::receive(a.get(), {&byte, 1}, std::chrono::steady_clock::now() + 1s), 1u);
}

}  // namespace net_test
