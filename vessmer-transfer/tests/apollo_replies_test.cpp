// The Apollo file server's wire side without a server: the error texts, the readers of the
// server's replies on payloads made in the test, and frames as they are written.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <variant>

#include "vessmer-transfer/src/apollo/protocol.hpp"
#include "vessmer-transfer/tests/apollo_fixture.hpp"

namespace apollo_replies_test {

using namespace std::chrono_literals;
using namespace apollo;
using transfer_test::error_of;
using transfer_test::hex;
using transfer_test::kApolloShort;
using transfer_test::kStalledTail;
using transfer_test::kUnreachableTail;
using transfer_test::u32;

// Feeds hand-made payloads to the readers of replies and compares what they return, flattened to
// one line of text, with the expected string. The small builders here assemble messages and
// records byte by byte, and can give a record a false length to see how a reader recovers. Error
// values are checked through fmt_error, and headers through read_header. The last test goes the
// other way, sending frames through a session on a socket pair and reading the raw bytes at the
// far end.
ApolloMessage message(std::uint32_t type, std::string payload) {
  return {type, std::move(payload)};
}

std::string names(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& n : list) out += (out.empty() ? "" : "|") + n;
  return out;
}

// A drawer is marked by a slash after its name, so a file reads "a.exe 5" and a drawer "src/ 0".
std::string entries(const std::vector<ApolloEntry>& list) {
  std::string out;
  for (const auto& e : list)
    out +=
        (out.empty() ? "" : "|") + e.name + (e.is_drawer ? "/" : "") + " " + std::to_string(e.size);
  return out;
}

// The length field counts itself: 4 for the length, 4 for the type, 4 for the size, then the name,
// so "a" gives 13. No zero byte is added after the name; a caller that wants one puts it in the
// name. A negative type goes out in two's complement, -3 as FFFFFFFD. Passing a length replaces
// the true one and leaves the bytes as they are.
std::string dir_record(std::int32_t type, std::uint32_t size, std::string_view name,
                       std::optional<std::uint32_t> length = std::nullopt) {
  const std::string body = u32(static_cast<std::uint32_t>(type)) + u32(size) + std::string(name);
  return u32(length.value_or(static_cast<std::uint32_t>(4 + body.size()))) + body;
}

// The name starts at byte 40, after the length field and 36 bytes of filler that the reader has to
// step over. "Work" gives a length of 44.
std::string volume_record(std::string_view name, std::optional<std::uint32_t> length = {}) {
  const std::string body = std::string(36, 'x') + std::string(name);
  return u32(length.value_or(static_cast<std::uint32_t>(4 + body.size()))) + body;
}

TEST(ApolloErrors, EveryFormReadsAsItsOneLine) {
  const Cause refused = platform::net::cause_of(ECONNREFUSED);
  // Message types are printed in hex with at least two digits: 7 as 0x07, 26 as 0x1A. The same
  // field also carries an offending magic or length, which is why a value such as 0x112233 can
  // stand there.
  const struct {
    ApolloError error;
    std::string text;
  } cases[] = {
      {Invalid{"refusing to send an empty file to Work:x"},
       "refusing to send an empty file to Work:x"},
      {Resolve{Cause{0, "Name or service not known"}, "amiga"},
       "cannot resolve amiga: Name or service not known"},
      {Resolve{std::nullopt, "amiga"}, "cannot resolve amiga: the name has no addresses"},
      {Connect{refused, "amiga:30302"},
       std::string("cannot reach amiga:30302: Connection refused") + kUnreachableTail},
      {Stalled{"listing volumes"},
       std::string("the Apollo stopped answering while listing volumes") + kStalledTail},
      {Protocol{7, "DIR_LIST"},
       "the server broke protocol: expected DIR_LIST, got message type 0x07"},
      {Protocol{26, "ACK"}, "the server broke protocol: expected ACK, got message type 0x1A"},
      {Protocol{0x112233, "the magic token"},
       "the server broke protocol: expected the magic token, got message type 0x112233"},
      {Refused{"the Apollo refused Work:a: it already exists as a file"},
       "the Apollo refused Work:a: it already exists as a file"},
      {ShortWrite{10, 6}, "the Apollo confirmed only 6 of 10 bytes written — is the volume full?"},
      {Missing{"Work:gone"}, "the Apollo has no 'Work:gone'"},
      {DeleteFailed{1, "A"}, "the Apollo could not delete 'A': the file is in use"},
      {DeleteFailed{2, "A"}, "the Apollo could not delete 'A': the path was not found"},
      {DeleteFailed{3, "A"}, "the Apollo could not delete 'A': a delete is already underway there"},
      {DeleteFailed{4, "A"}, "the Apollo could not delete 'A': the path is not valid"},
      {DeleteFailed{0, "A"},
       "the Apollo could not delete 'A': the server did not say why — the usual cause is that it "
       "is no longer there"},
      // A server's path stays on one line, its controls and quotes escaped.
      {DeleteFailed{1, "Wo\nk:d/'a'\x1b"},
       "the Apollo could not delete 'Wo\\nk:d/\\'a\\'\\u{1b}': the file is in use"},
      {Missing{"Work:\r\t\xff"}, "the Apollo has no 'Work:\\r\\t\xEF\xBF\xBD'"},
      // Past what a drawer delete keeps, the others standing are counted.
      {DeleteFailed{1, "A", 1500},
       "the Apollo could not delete 'A': the file is in use (and 1500 more)"},
      {Socket{Cause{0, "the connection was closed"}}, "socket error: the connection was closed"},
      {Overran{"the Apollo announced 0 bytes of Work:f in 2 chunks, a count that cannot match that "
               "size"},
       "the Apollo announced 0 bytes of Work:f in 2 chunks, a count that cannot match that size"},
      {Cancelled{"the download of Work:f was cancelled after 0 of 10 bytes"},
       "the download of Work:f was cancelled after 0 of 10 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_error(c.error), c.text);
}

TEST(ApolloReplies, HeadersAreCheckedBeforeAnythingIsAllocated) {
  // The magic is copied with an explicit length of 4 because one of the values starts with a zero
  // byte, which would otherwise end the string at once. The type stays 5 in each row, so a number
  // in an error is the rejected magic or length and not the type.
  const auto header = [](const char* magic, std::uint32_t total) {
    return std::string(magic, 4) + u32(5) + u32(total);
  };
  const struct {
    std::string header;
    std::uint32_t limit;
    std::string outcome;
  } cases[] = {
      {header("\xAA\xBB\xCC\xDD", 12), kReplyLimit, "12"},
      {header("\xAA\xBB\xCC\xDD", 0x8800), kReplyLimit, "34816"},
      {header("\xAA\xBB\xCC\xDD", 0x2A800), kDirListLimit, "174080"},
      {header("\x00\x11\x22\x33", 12), kReplyLimit,
       "the server broke protocol: expected the magic token, got message type 0x112233"},
      {header("\xAA\xBB\xCC\xDD", 11), kReplyLimit,
       "the server broke protocol: expected a sane message length, got message type 0x0B"},
      {header("\xAA\xBB\xCC\xDD", 0x8801), kReplyLimit,
       "the server broke protocol: expected a sane message length, got message type 0x8801"},
      {header("\xAA\xBB\xCC\xDD", 0x2A801), kDirListLimit,
       "the server broke protocol: expected a sane message length, got message type 0x2A801"},
      {header("\xAA\xBB\xCC\xDD", 0xFFFFFFFF), kDirListLimit,
       "the server broke protocol: expected a sane message length, got message type 0xFFFFFFFF"},
  };
  for (const auto& c : cases) {
    // On success the result is the whole frame's length, header included, so 12 means an empty
    // payload. The same length can pass or fail depending on the limit: 0x8801 is refused under
    // kReplyLimit, though it is well below kDirListLimit.
    const auto r =
        read_header(std::span<const char, kHeaderSize>(c.header.data(), kHeaderSize), c.limit);
    EXPECT_EQ(r ? std::to_string(*r) : fmt_error(r.error()), c.outcome);
  }
}

TEST(ApolloReplies, VolumeListsAreReadRecordByRecord) {
  // The name ends at its zero byte, so the "junk" behind it must not show up in the result.
  const std::string a = volume_record(std::string("DH0\0junk", 8));
  // The announced count is an upper bound: reading stops at the count or at the end of the
  // payload, whichever comes first. In the row with length 0, the record takes in everything left,
  // yet its name is still "Wo", because the next record begins with its own length, 0000002A,
  // whose first byte is zero. The 39-byte row falls one byte short of the 40 that precede a name,
  // so it yields nothing and no error.
  const struct {
    const char* name;
    ApolloMessage reply;
    std::string outcome;
  } cases[] = {
      {"two volumes", message(26, u32(2) + a + volume_record("Work")), "DH0|Work"},
      {"fewer than announced", message(26, u32(5) + a), "DH0"},
      {"more than announced", message(26, u32(1) + a + volume_record("Work")), "DH0"},
      {"a length of 0 runs to the end",
       message(26, u32(3) + a + volume_record("Wo", 0) + volume_record("rk")), "DH0|Wo"},
      {"a length past the end", message(26, u32(2) + volume_record("Long", 1000)), "Long"},
      {"a Latin-1 name", message(26, u32(1) + volume_record("D\xE9mo")), "Démo"},
      {"a record shorter than its head is skipped", message(26, u32(1) + std::string(39, 'x')), ""},
      {"an empty list", message(26, u32(0)), ""},
      {"a short payload", message(26, std::string("\0\0\0", 3)),
       "the server broke protocol: expected VOLUME_LIST, got message type 0x1A"},
      {"another type", message(5, u32(0)),
       "the server broke protocol: expected VOLUME_LIST, got message type 0x05"},
  };
  for (const auto& c : cases) {
    const auto r = read_volume_list(c.reply);
    EXPECT_EQ(r ? names(*r) : fmt_error(r.error()), c.outcome) << c.name;
  }
}

TEST(ApolloReplies, DrawerListingsSkipTheDrawerAndSizeFromThePayload) {
  // The first record describes the listed drawer itself. It is included in the count but left out
  // of the result, so a count of 4 stands for three entries.
  const std::string self = dir_record(2, 0, std::string("Work\0", 5));
  const struct {
    // A record needs 12 bytes before its name: length, type and size. That is why the 11-byte tail
    // is ignored. A length of 0 or one past the end makes the record take the rest of the payload,
    // so "cd" is lost while the entries already read are kept. Sizes are unsigned, hence
    // 4294967295 for FFFFFFFF.
    const char* name;
    ApolloMessage reply;
    std::string outcome;
  } cases[] = {
      {"count 1 lists nothing", message(21, u32(1) + self + dir_record(-3, 5, "a")), ""},
      {"files and drawers",
       message(21, u32(4) + self + dir_record(-3, 5, std::string("a.exe\0", 6)) +
                       dir_record(2, 0, "src") + dir_record(4, 0, "link")),
       "a.exe 5|src/ 0|link/ 0"},
      {"entry types 1 to 4 are drawers, 0 and 5 are not",
       message(21, u32(7) + self + dir_record(0, 1, "t0") + dir_record(1, 0, "t1") +
                       dir_record(3, 0, "t3") + dir_record(5, 2, "t5") + dir_record(-4, 3, "t-4") +
                       dir_record(-3, 0xFFFFFFFF, "big")),
       "t0 1|t1/ 0|t3/ 0|t5 2|t-4 3|big 4294967295"},
      {"a name without a zero byte ends with its record, E9 is \u00e9",
       message(21, u32(3) + self + dir_record(-3, 1, "caf\xE9") + dir_record(-3, 2, "x")),
       "caf\u00e9 1|x 2"},
      {"a count of 2^32 - 1 over a short payload",
       message(21, u32(0xFFFFFFFF) + self + dir_record(-3, 1, "only")), "only 1"},
      // The name runs on into the next record, whose length starts with a zero byte.
      {"a record length of 0 runs to the end and is the last",
       message(21, u32(3) + self + dir_record(-3, 1, "ab", 0) + dir_record(-3, 2, "cd")), "ab 1"},
      {"a record length past the end runs to the end",
       message(21, u32(3) + self + dir_record(-3, 1, "ab", 100000) + dir_record(-3, 2, "cd")),
       "ab 1"},
      {"a tail shorter than a record head is not read",
       message(21, u32(3) + self + dir_record(-3, 1, "a") + std::string(11, '\x01')), "a 1"},
      {"a drawer that is not there", message(7, ""), "the Apollo has no 'Work:gone'"},
      {"a short payload", message(21, std::string("\0\0", 2)),
       "the server broke protocol: expected DIR_LIST, got message type 0x15"},
      {"another type", message(26, u32(0)),
       "the server broke protocol: expected DIR_LIST, got message type 0x1A"},
  };
  for (const auto& c : cases) {
    // The path is used for the error when the server answers with type 7; it plays no part in
    // reading the records.
    const auto r = read_dir_list(c.reply, "Work:gone");
    EXPECT_EQ(r ? entries(*r) : fmt_error(r.error()), c.outcome) << c.name;
    // However many the count announces, the room is what the payload can hold.
    if (r) {
      // Twelve bytes is the smallest possible record, so the payload's size bounds the entries. In
      // the row announcing 2^32 - 1 the payload is 4 + 17 + 16 = 37 bytes, which allows room for
      // 3; reserving by the count alone would ask for billions of entries.
      EXPECT_LE(r->capacity(), c.reply.payload.size() / 12) << c.name;
    }
  }
}

TEST(ApolloReplies, ListedNamesKeepTheirRawBytes) {
  const auto r = read_dir_list(message(21, u32(2) + dir_record(2, 0, "W") +
                                               dir_record(-3, 9, std::string("n\xE9/..\0x", 7))),
                               "W:");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 1u);
  // An entry holds the name twice, once as UTF-8 for display and once as the bytes the server
  // sent. Both stop at the zero byte, dropping the "x". The reader does not filter slashes or
  // dots, so code that builds a path from a name must allow for "/..".
  EXPECT_EQ((*r)[0], (ApolloEntry{"n\u00e9/..", "n\xE9/..", 9, false}));
}

TEST(ApolloReplies, AcksAndDeleteReports) {
  // The first payload byte decides: 1 is success, 2 and 3 name what is already there, and the
  // other values tried, 0 and 9, fall back to a text naming the action under way. An empty payload
  // is a protocol error even though its type is right, so the message shows the expected type,
  // 0x05.
  const struct {
    ApolloMessage reply;
    std::string outcome;
  } acks[] = {
      {message(5, "\x01"), "no error"},
      {message(5, "\x02"), "the Apollo refused Work:a: it already exists as a file"},
      {message(5, "\x03"), "the Apollo refused Work:a: it already exists as a directory"},
      {message(5, std::string(1, '\0')), "the Apollo refused Work:a while creating a drawer"},
      {message(5, "\x09"), "the Apollo refused Work:a while creating a drawer"},
      {message(5, ""), "the server broke protocol: expected ACK, got message type 0x05"},
      {message(2, "\x01"), "the server broke protocol: expected ACK, got message type 0x02"},
  };
  for (const auto& c : acks)
    EXPECT_EQ(error_of(read_ack(c.reply, "Work:a", "creating a drawer")), c.outcome);

  // The flags are added as words when they are set, so a report lacking one of them differs
  // visibly from one that has it.
  const auto shown = [](const ApolloResult<PathDeletedReport>& r) {
    if (!r) return fmt_error(r.error());
    return "'" + r->path + "' status " + std::to_string(r->status) +
           (r->success ? " success" : "") + (r->final ? " final" : "");
  };
  // Byte 0 is success and byte 1 final, with any nonzero value counting as set. The status is
  // big-endian in bytes 4 and 5, so 01 02 reads as 258. The FF bytes in the second row show that
  // bytes 2, 3 and 6 are ignored. The path starts at byte 7 and stops at a zero byte, which makes
  // 8 bytes with an empty path acceptable and 7 bytes too short.
  const struct {
    std::string payload;
    std::string outcome;
  } reports[] = {
      {std::string("\x01\x01\0\0\x01\x02\0W", 8), "'W' status 258 success final"},
      {std::string("\0\x05\xFF\xFF\0\x02\xFF\0", 8), "'' status 2 final"},
      {std::string("\x07\0\0\0\0\0\0Work:d/f\xE9\0tail", 17), "'Work:d/f\u00e9' status 0 success"},
      {std::string("\x01\x01\0\0\0\0\0", 7),
       "the server broke protocol: expected PATH_DELETED, got message type 0x1E"},
  };
  for (const auto& c : reports)
    EXPECT_EQ(shown(read_path_deleted(message(30, c.payload))), c.outcome);
  // The payload is long enough here, so the refusal comes from the type alone.
  EXPECT_EQ(shown(read_path_deleted(message(5, std::string(8, '\1')))),
            "the server broke protocol: expected PATH_DELETED, got message type 0x05");
}

// A session over one end of a socket pair; the test holds the other, as the server.
struct Paired {
  // If the pair cannot be made, session stays empty, and a test must check it before use.
  // Otherwise each descriptor gets one owner, the session for the first and server for the second,
  // and both are closed with this object.
  Paired() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    session.emplace(platform::UniqueFd(fds[0]), kApolloShort);
    server.reset(fds[1]);
  }
  // MSG_DONTWAIT makes recv return an error once the buffer is empty, which ends the loop; a
  // blocking read would hang there, as the session's end stays open. It collects what has already
  // been sent, so it is to be called after send_frame has returned.
  std::string drain() const {
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::recv(server.get(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
      out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }
  std::optional<ApolloSession> session;
  platform::UniqueFd server;
};

TEST(ApolloFrames, AreWrittenAsOneBufferWithTheirHeader) {
  Paired pair;
  ASSERT_TRUE(pair.session);
  ASSERT_TRUE(send_frame(*pair.session, 3, {}));
  // With no payload the length is the header's own 12 bytes, 0000000c. Draining here also empties
  // the socket, so the next comparison sees the second frame by itself.
  EXPECT_EQ(hex(pair.drain()), "aabbccdd000000030000000c");
  const std::string payload = "Work:\xE9";
  ASSERT_TRUE(send_frame(*pair.session, 22, payload));
  // Type 22 is 00000016, and the length is 12 + 6 = 18, or 00000012. The byte E9 goes out
  // unchanged: send_frame does no text conversion, so the payload must already be encoded.
  EXPECT_EQ(hex(pair.drain()), "aabbccdd0000001600000012" + hex(payload));
}

}  // namespace apollo_replies_test
