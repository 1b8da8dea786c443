// The C64 Ultimate's FTP replies, passive replies and listing lines read from bytes, and the
// provider's names, paths and records, all without a network.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "vessmer-file-manager/src/fat_clock/fat_clock.hpp"
#include "vessmer-file-manager/src/ultimate/ftp/reply.hpp"
#include "vessmer-file-manager/src/ultimate/ultimate_provider.hpp"

namespace ultimate_ftp_test {

using provider::EntryKind;
using provider::ProviderErrorKind;
using ultimate_ftp::FtpReply;

// Hands out its bytes a few at a time, then the end of the stream.
class Bytes final : public ultimate_ftp::ByteSource {
 public:
  // A step of 3 splits codes, text and line ends across calls, so the reader has to join pieces:
  // "200 ok\n" arrives as "200", " ok" and "\n". A larger step puts many lines into one call.
  explicit Bytes(std::string bytes, std::size_t step = 3) : bytes_(std::move(bytes)), step_(step) {}
  std::expected<std::size_t, std::string> receive(std::span<char> into) override {
    // The smallest of the three limits keeps the copy inside both buffers. Once at_ reaches the
    // end, the remainder is 0 and so is the result, which is how the end of the stream is told;
    // at_ never passes the size, so the subtraction cannot wrap.
    const std::size_t n = std::min({step_, into.size(), bytes_.size() - at_});
    std::copy_n(bytes_.data() + at_, n, into.data());
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t step_;
  std::size_t at_ = 0;
};

// Reads just the first reply in the bytes. The reader is new for each call, so nothing buffered by
// one case can reach the next.
std::expected<FtpReply, std::string> reply_of(std::string bytes) {
  Bytes source(std::move(bytes));
  ultimate_ftp::LineReader reader;
  return ultimate_ftp::read_reply(reader, source);
}

TEST(FtpReplies, ReadFromBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    // Either the parsed reply or the exact error text; one comparison covers both outcomes.
    std::expected<FtpReply, std::string> wanted;
  };
  // The first and last lines lose their code and separator, while middle lines are kept as sent:
  // "211-b" stays whole between "a" and "End". An unreadable line is quoted up to 80 bytes, so the
  // 9000 x's show as "200 " and 76 of them.
  const Case cases[] = {
      {"one line", "200 Command okay.\r\n", FtpReply{200, {"Command okay."}}},
      {"LF alone ends a line", "200 ok\n", FtpReply{200, {"ok"}}},
      {"every trailing CR and LF removed", "200 ok\r\r\n", FtpReply{200, {"ok"}}},
      {"multi-line", "211-Features\r\n middle\r\n211 End\r\n",
       FtpReply{211, {"Features", " middle", "End"}}},
      {"a middle line with the code and a hyphen goes on", "211-a\r\n211-b\r\n211 End\r\n",
       FtpReply{211, {"a", "211-b", "End"}}},
      {"another code's end does not end it", "211-a\r\n200 x\r\n211 End\r\n",
       FtpReply{211, {"a", "200 x", "End"}}},
      {"three digits and a space: an empty first line", "220 \r\n", FtpReply{220, {""}}},
      {"broken UTF-8 shown replaced", "550 caf\xC3\r\n", FtpReply{550, {"caf\xEF\xBF\xBD"}}},
      {"three digits alone", "220\r\n", std::unexpected(std::string("unreadable reply '220'"))},
      {"no separator", "220_ready\r\n",
       std::unexpected(std::string("unreadable reply '220_ready'"))},
      {"letters", "abc ready\r\n", std::unexpected(std::string("unreadable reply 'abc ready'"))},
      {"the stream ends", "", std::unexpected(std::string("the server closed the connection"))},
      {"the stream ends inside a multi-line reply", "211-a\r\n b\r\n",
       std::unexpected(std::string("the server closed the connection"))},
      {"a line longer than the buffer", "200 " + std::string(9000, 'x') + "\r\n",
       std::unexpected("unreadable reply '200 " + std::string(76, 'x') + "'")},
  };
  for (const Case& c : cases) EXPECT_EQ(reply_of(c.bytes), c.wanted) << c.what;
}

TEST(FtpReplies, LinesFollowOneAnotherThroughTheBuffer) {
  // Lines that together fill the buffer many times over, each read whole.
  std::string bytes;
  // The numbers have 1 to 4 digits, so the lines come to 28,890 bytes in all: 22,000 of fixed text
  // and line ends, and 6,890 digits.
  for (int i = 0; i < 2000; ++i) bytes += "200 line " + std::to_string(i) + "\r\n";
  // With up to 4096 bytes handed over at once, one call brings in many replies. What follows the
  // reply being read has to stay in the reader for the next read, which is why a single reader
  // serves the whole loop.
  Bytes source(bytes, 4096);
  ultimate_ftp::LineReader reader;
  for (int i = 0; i < 2000; ++i) {
    auto reply = ultimate_ftp::read_reply(reader, source);
    // Stops the test here on failure, since the next line dereferences the reply.
    ASSERT_TRUE(reply) << i;
    EXPECT_EQ(reply->lines.front(), "line " + std::to_string(i));
  }
  // A line of exactly the buffer's size, its line feed included, still fits.
  Bytes exact("200 " + std::string(ultimate_ftp::LineReader::kBufferSize - 6, 'y') + "\r\n");
  // "200 " is 4 bytes and CRLF is 2, so kBufferSize - 6 bytes of text make a line of exactly
  // kBufferSize.
  ultimate_ftp::LineReader fresh;
  EXPECT_TRUE(ultimate_ftp::read_reply(fresh, exact));
}

// A multi-line reply is held whole, so all its lines together are bounded, not just each one,
// and by what they take on the wire: an empty line costs its line end.
TEST(FtpReplies, WholeReplyBounded) {
  // "211-a" and "211 End", each with CRLF, around middle lines of up to `width` bytes and `end`,
  // to `total` bytes on the wire.
  const auto reply_holding = [](std::size_t total, std::size_t width, std::string_view end) {
    // This line is 7 bytes on the wire and the closing "211 End" line is 9; these are the 16 taken
    // off the total below, so a total must be at least 16.
    std::string bytes = "211-a\r\n";
    for (std::size_t middle = total - 16; middle > 0;) {
      // Each line takes up to width bytes of text and leaves room for its end: for a total of 2020
      // with width 1000 and CRLF, the middle is 2004 bytes, or two lines of 1002. What remains
      // must never be shorter than the line end, or this unsigned subtraction wraps; with empty
      // CRLF lines the middle must therefore be even.
      const std::size_t text = std::min(width, middle - end.size());
      bytes += std::string(text, 'm');
      bytes += end;
      // The line end is counted along with the text, so the loop also moves on when width is 0.
      middle -= text + end.size();
    }
    return bytes + "211 End\r\n";
  };
  constexpr std::size_t kLimit = ultimate_ftp::kReplyLimit;
  struct Case {
    const char* what;
    // The most text in one middle line; 0 makes every middle line empty.
    std::size_t width;
    std::string_view end;
    // Bytes on the wire for the whole reply, its first and last lines and all line ends included.
    std::size_t total;
    bool readable;
  };
  // Each pair sits on both sides of the bound. An empty CRLF line cannot be added in less than two
  // bytes, so that case goes to kLimit + 2 where the others go to kLimit + 1.
  const Case cases[] = {
      {"lines of text, to the bound", 1000, "\r\n", kLimit, true},
      {"lines of text, one byte past", 1000, "\r\n", kLimit + 1, false},
      {"lines of text with LF alone, one byte past", 1000, "\n", kLimit + 1, false},
      {"empty CRLF lines, to the bound", 0, "\r\n", kLimit, true},
      {"empty CRLF lines, one line past", 0, "\r\n", kLimit + 2, false},
      {"empty LF lines, to the bound", 0, "\n", kLimit, true},
      {"empty LF lines, one line past", 0, "\n", kLimit + 1, false},
  };
  for (const Case& c : cases) {
    const auto reply = reply_of(reply_holding(c.total, c.width, c.end));
    if (c.readable) {
      ASSERT_TRUE(reply) << c.what << ": " << reply.error();
      // The closing line comes back as the last one, so the reply was read through to its end and
      // not cut at the bound.
      EXPECT_EQ(reply->lines.back(), "End") << c.what;
    } else {
      // The error quotes the reply's first line, not the line at which the bound was passed.
      EXPECT_EQ(reply, std::unexpected(std::string("unreadable reply '211-a'"))) << c.what;
    }
  }
}

// Empty lines that never end are given up on once the bound is passed, having taken no more than
// the bound and one buffer from the connection.
TEST(FtpReplies, EndlessEmptyLinesStopAtTheBound) {
  // "211-a" and then one line end over and over, to far past any bound before the stream ends.
  class Endless final : public ultimate_ftp::ByteSource {
   public:
    // The end must not be empty, as its size is the divisor in receive.
    explicit Endless(std::string end) : end_(std::move(end)) {}
    std::expected<std::size_t, std::string> receive(std::span<char> into) override {
      // A backstop at 64 MiB: a reader without a bound would come to the end of the stream and
      // report a closed connection, failing the comparison below instead of running forever.
      if (taken_ >= std::size_t{64} << 20) return 0;
      const std::string head = "211-a\r\n";
      std::size_t n = 0;
      // n and taken_ advance together, so the pattern carries on across calls. With CRLF, bytes 0
      // to 6 are the head, byte 7 is CR, byte 8 is LF and byte 9 is CR again.
      for (; n < into.size(); ++n, ++taken_)
        into[n] = taken_ < head.size() ? head[taken_] : end_[(taken_ - head.size()) % end_.size()];
      return n;
    }
    // Every byte handed out so far; public so that the test can measure how much the reader took.
    std::size_t taken_ = 0;

   private:
    std::string end_;
  };
  // For the same number of bytes, LF alone gives twice as many lines as CRLF.
  for (const char* end : {"\r\n", "\n"}) {
    Endless source(end);
    ultimate_ftp::LineReader reader;
    EXPECT_EQ(ultimate_ftp::read_reply(reader, source),
              std::unexpected(std::string("unreadable reply '211-a'")))
        << end;
    EXPECT_LE(source.taken_, ultimate_ftp::kReplyLimit + ultimate_ftp::LineReader::kBufferSize)
        << end;
  }
}

TEST(FtpReplies, PassivePorts) {
  struct Case {
    const char* text;
    std::optional<std::uint16_t> port;
  };
  // The port is the fifth number times 256 plus the sixth: 19 * 256 + 137 = 5001. Numbers after
  // the sixth are ignored, and spaces and a plus sign are accepted, but both parentheses are
  // required and each number must fit in 0 to 255.
  const Case cases[] = {
      {"Entering Passive Mode (192,168,1,64,19,137).", 5001},
      {"(192, 168, 1, 64, +19, 137)", 5001},
      {"(1,2,3,4,0,21,99,99)", 21},
      {"(1,2,3,4,255,255)", 65535},
      {"(1,2,3,4,256,1)", std::nullopt},
      {"(1,2,3,4,19)", std::nullopt},
      {"1,2,3,4,19,137", std::nullopt},
      {"(1,2,3,4,19,137", std::nullopt},
      {"(1,2,3,4,-1,137)", std::nullopt},
      {"(1,2,3,4,,137)", std::nullopt},
      {"(1,2,3,4,99999999999999999999,1)", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto port = ultimate_ftp::passive_port(FtpReply{227, {c.text}});
    if (c.port)
      EXPECT_EQ(port, *c.port) << c.text;
    else
      EXPECT_EQ(port.error(), std::string("unreadable passive reply '227 ") + c.text + "'");
  }
}

TEST(FtpListingLines, Facts) {
  // The leap day's last second. The same fat_clock parser makes the wanted value, so the case
  // checks that the fact reaches the result, not how the digits are decoded.
  const auto stamp = fat_clock::parse_timestamp("20240229235959");
  struct Case {
    const char* what;
    std::string line;
    std::optional<ultimate_ftp::MlsxFacts> wanted;
  };
  // The last field of MlsxFacts tells a listed size from none, since the size is 0 in both an
  // absent and an unreadable fact. The first space ends the facts, and the rest is the name, inner
  // spaces included. 18446744073709551616 is 2^64, one more than 64 bits hold, so it counts as no
  // size; one less is kept.
  const Case cases[] = {
      {"a folder with a time", "type=dir;modify=20240229235959; games",
       ultimate_ftp::MlsxFacts{"games", 0, stamp, EntryKind::Directory}},
      {"a name keeps its inner space", "size=12;type=file; my demo.prg",
       ultimate_ftp::MlsxFacts{"my demo.prg", 12, std::nullopt, EntryKind::File, true}},
      {"facts without a space", "size=12;type=file;", std::nullopt},
      {"nothing after the space", "type=file; ", std::nullopt},
      {"cdir and pdir are folders", "type=cdir; .",
       ultimate_ftp::MlsxFacts{".", 0, std::nullopt, EntryKind::Directory}},
      {"pdir", "type=pdir; ..",
       ultimate_ftp::MlsxFacts{"..", 0, std::nullopt, EntryKind::Directory}},
      {"another type", "type=OS.unix=slink; l",
       ultimate_ftp::MlsxFacts{"l", 0, std::nullopt, EntryKind::Other}},
      {"keys are lower case", "Type=file;SIZE=5; f",
       ultimate_ftp::MlsxFacts{"f", 0, std::nullopt, EntryKind::Other}},
      {"values are exact", "type=File; f",
       ultimate_ftp::MlsxFacts{"f", 0, std::nullopt, EntryKind::Other}},
      {"a plus sign", "type=file;size=+7; f",
       ultimate_ftp::MlsxFacts{"f", 7, std::nullopt, EntryKind::File, true}},
      {"a sign alone", "type=file;size=+; f",
       ultimate_ftp::MlsxFacts{"f", 0, std::nullopt, EntryKind::File}},
      {"overflow", "type=file;size=18446744073709551616; f",
       ultimate_ftp::MlsxFacts{"f", 0, std::nullopt, EntryKind::File}},
      {"the largest size", "type=file;size=18446744073709551615; f",
       ultimate_ftp::MlsxFacts{"f", 18446744073709551615u, std::nullopt, EntryKind::File, true}},
      {"the later value wins", "type=dir;type=file;size=1;size=2; f",
       ultimate_ftp::MlsxFacts{"f", 2, std::nullopt, EntryKind::File, true}},
      {"pieces without = and empty pieces skipped", ";;perm;type=file;; f",
       ultimate_ftp::MlsxFacts{"f", 0, std::nullopt, EntryKind::File}},
      {"a modify of 13 digits", "type=file;modify=2024022923595; f",
       ultimate_ftp::MlsxFacts{"f", 0, std::nullopt, EntryKind::File}},
      {"a modify that is not UTF-8", "type=file;modify=20240229235959\xFF; f",
       ultimate_ftp::MlsxFacts{"f", 0, std::nullopt, EntryKind::File}},
      {"name bytes kept as they are", "type=file; \xFF\xFE",
       ultimate_ftp::MlsxFacts{"\xFF\xFE", 0, std::nullopt, EntryKind::File}},
  };
  for (const Case& c : cases) EXPECT_EQ(ultimate_ftp::parse_mlsx_line(c.line), c.wanted) << c.what;
}

TEST(FtpRefusals, KindByCodeAndTheLastComponent) {
  struct Case {
    std::uint16_t code;
    const char* path;
    ProviderErrorKind kind;
    const char* message;
  };
  // The code alone picks the kind here, while the message quotes what follows the last slash:
  // nothing for "/games/", and the whole path for "demo", which has no slash.
  const Case cases[] = {
      {550, "/games/demo.prg", ProviderErrorKind::Other, "u64 refused to read 'demo.prg': 550 No"},
      {421, "/games/", ProviderErrorKind::Unavailable, "u64 refused to read '': 421 No"},
      {425, "demo", ProviderErrorKind::Unavailable, "u64 refused to read 'demo': 425 No"},
      {530, "/a", ProviderErrorKind::PermissionDenied, "u64 refused to read 'a': 530 No"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ultimate_ftp::refusal_error("u64", FtpReply{c.code, {"No"}}, "read", c.path),
              (provider::ProviderError{c.kind, c.message}));
  }
}

TEST(UltimateNames, Checks) {
  struct Case {
    std::string name;
    const char* refusal;  // nullptr: accepted
  };
  // The first refused byte is the one reported, so "x*?" names '*' and "<|>" names '<'. Control
  // bytes appear escaped in the message. The length limit counts bytes, and byte 0x7F, non-ASCII
  // bytes and a trailing dot or space are accepted.
  const Case cases[] = {
      {std::string(63, 'a'), nullptr},
      {std::string(64, 'a'), "is longer than the 63 bytes the Ultimate lists"},
      {"", "must be one non-empty path component"},
      {".", "must be one non-empty path component"},
      {"..", "must be one non-empty path component"},
      {"a:b", "contains ':', which a FAT name cannot"},
      {"a\tb", "contains '\\t', which a FAT name cannot"},
      {"a\nb", "contains '\\n', which a FAT name cannot"},
      {"a\rb", "contains '\\r', which a FAT name cannot"},
      {"a\"b", "contains '\\\"', which a FAT name cannot"},
      {"a\\b", "contains '\\\\', which a FAT name cannot"},
      {std::string("a\x01", 2), "contains '\\u{1}', which a FAT name cannot"},
      {"a\x1f", "contains '\\u{1f}', which a FAT name cannot"},
      {"x*?", "contains '*', which a FAT name cannot"},
      {"a/b", "contains '/', which a FAT name cannot"},
      {"<|>", "contains '<', which a FAT name cannot"},
      {"trailing. ", nullptr},
      {"caf\xC3\xA9\x7F", nullptr},
  };
  for (const Case& c : cases) {
    const auto checked = ultimate::check_name(c.name);
    if (!c.refusal) {
      EXPECT_TRUE(checked) << c.name;
      continue;
    }
    // Ends the test if the name was accepted, as error() may only be read on a failed result.
    ASSERT_FALSE(checked) << c.name;
    EXPECT_EQ(checked.error().kind, ProviderErrorKind::InvalidInput);
    EXPECT_EQ(checked.error().message,
              "Name '" + provider::display_text(c.name) + "' " + c.refusal);
  }
  // The first two lack the leading slash. FTP commands end at a line end, so a CR or LF inside a
  // path would cut the command in two.
  for (const char* path : {"", "games", "/a\nb", "/a\rb", "/a*", "/a?", "/a\\b"}) {
    EXPECT_EQ(ultimate::check_path(path).error().kind, ProviderErrorKind::InvalidInput) << path;
  }
  EXPECT_EQ(ultimate::check_path("games").error().message, "Not an Ultimate path: games");
  EXPECT_TRUE(ultimate::check_path("/"));
  EXPECT_TRUE(ultimate::check_path("/Usb0/games/a b.prg"));
}

TEST(UltimatePaths, JoinsFoldersAndRecords) {
  EXPECT_EQ(ultimate::join_path("/", "a"), "/a");
  // An empty folder joins like the root, and the root adds no second slash.
  EXPECT_EQ(ultimate::join_path("", "a"), "/a");
  EXPECT_EQ(ultimate::join_path("/games", "a"), "/games/a");
  // The parent of a top-level folder is "/", not the empty text before its slash.
  EXPECT_EQ(ultimate::folder_of("/games"), "/");
  EXPECT_EQ(ultimate::folder_of("/games/demos"), "/games");
  EXPECT_EQ(ultimate::base_name("/games/demos"), "demos");
  EXPECT_EQ(ultimate::base_name("plain"), "plain");

  const provider::ProviderId id{"ultimate:c64u"};
  // The root has no last component to be named after, so it takes the host's label; "/games"
  // further down takes its own.
  const auto root = ultimate::location_from_path(id, "c64u", "/");
  EXPECT_EQ(root.name, "c64u");
  EXPECT_EQ(root.display, "c64u:/");
  EXPECT_EQ(root.kind, provider::LocationKind::Retro);
  using provider::LocationCapability;
  EXPECT_EQ(root.capabilities,
            (provider::Capabilities{
                LocationCapability::Browse, LocationCapability::NewFolder, LocationCapability::Read,
                LocationCapability::Write, LocationCapability::Rename, LocationCapability::CopyInto,
                LocationCapability::MoveInto, LocationCapability::DeletePermanently}));
  const auto games = ultimate::location_from_path(id, "c64u", "/games");
  EXPECT_EQ(games.name, "games");
  EXPECT_EQ(games.display, "c64u:/games");

  const auto file = ultimate::entry_from_facts(games.id, "/games/.demo",
                                               {".demo", 12, std::nullopt, EntryKind::File, true});
  EXPECT_EQ(file.size, 12u);
  // Listed without a size: none, rather than 0 bytes that a copy would be held to.
  EXPECT_EQ(
      ultimate::entry_from_facts(games.id, "/games/f", {"f", 0, std::nullopt, EntryKind::File})
          .size,
      std::nullopt);
  // The leading dot makes the entry hidden; "x" below has none and is shown.
  EXPECT_TRUE(file.hidden);
  EXPECT_EQ(file.name, ".demo");
  EXPECT_EQ(file.id, (provider::EntryId{games.id, "/games/.demo"}));
  // The 12 is given without the flag for a listed size, and the entry carries no size.
  const auto folder = ultimate::entry_from_facts(games.id, "/games/x",
                                                 {"x", 12, std::nullopt, EntryKind::Directory});
  EXPECT_EQ(folder.size, std::nullopt);
  EXPECT_FALSE(folder.hidden);
}

TEST(UltimateStaging, NamesDifferWithinTheProcess) {
  // A set drops duplicates, so its final size equals the number of calls only if all the names
  // differ.
  std::set<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = ultimate::staging_name();
    // The process id keeps apart names made by processes running at the same time, and the part
    // after it keeps apart those made within one. The prefix is the one staging_files in the
    // fixture looks for.
    EXPECT_TRUE(name.starts_with(".zqm-fm-" + std::to_string(::getpid()) + "-")) << name;
    EXPECT_TRUE(name.ends_with(".part")) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 1000u);
}

}  // namespace ultimate_ftp_test
