// Every Apollo operation against the stand-in server over a folder of volumes: byte-identical
// transfers at the chunk boundaries, refusals with nothing on the wire, listings with Latin-1
// names, drawers made and deleted with an entry failing, and scripted replies for what a
// real server may send, each ending in its one line within the time-outs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "vessmer-transfer/src/apollo/operations.hpp"
#include "vessmer-transfer/tests/apollo_fixture.hpp"

namespace apollo_operations_test {

using namespace std::chrono_literals;
using namespace apollo;
using transfer_test::apollo_frame;
using transfer_test::ApolloServer;
using transfer_test::error_of;
using transfer_test::hex;
using transfer_test::kApolloMargin;
using transfer_test::kApolloShort;
using transfer_test::u32;
namespace fs = std::filesystem;

// Collects what a download hands over, in order, so that a test can compare it with the source
// byte for byte.
class StringWriter final : public ApolloWriter {
 public:
  std::expected<void, Cause> write(std::span<const char> bytes) override {
    bytes_.append(bytes.data(), bytes.size());
    return {};
  }
  std::string bytes_;
};

class FailingWriter final : public ApolloWriter {
 public:
  // Refuses every write, even an empty one, with ENOSPC; the system's text for that code has to
  // turn up in the error line.
  std::expected<void, Cause> write(std::span<const char>) override {
    return std::unexpected(platform::net::cause_of(ENOSPC));
  }
};

// Never asked for a byte when the upload is refused before anything is sent.
class UnreadReader final : public ApolloReader {
 public:
  // An unwanted read leaves two traces: the counter goes up, and the caller gets an error in place
  // of data.
  std::expected<void, Cause> read(std::span<char>) override {
    ++reads_;
    return std::unexpected(Cause{0, "read"});
  }
  int reads_ = 0;
};

// The bytes depend on the size alone, so a failing case repeats exactly, while files of different
// sizes start from different seeds. The state wraps at 32 bits, and each byte is taken from its
// top, where the values of such a generator repeat least.
std::string pattern(std::size_t size) {
  std::string out(size, '\0');
  std::uint32_t x = 0x9E3779B9u ^ static_cast<std::uint32_t>(size);
  for (char& c : out) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a missing upload shows up as a mismatch.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ApolloOperations : public testing::Test {
 protected:
  // Called first in each test, with a number no other test here uses, since it picks the server's
  // address. It is a void method, not a constructor, because the ASSERT macros return from the
  // function they stand in. The folders must exist before a test lists or fills them.
  void open(int n) {
    server_.emplace(n);
    ASSERT_EQ(server_->failure(), "");
    fs::create_directories(server_->root() / "Work");
    fs::create_directories(server_->root() / "Personal" / "Sources");
    auto session = connect(server_->address(), kApolloShort);
    ASSERT_TRUE(session) << error_of(session);
    session_.emplace(std::move(*session));
  }
  ApolloServer& server() { return *server_; }
  ApolloSession& session() { return *session_; }

  // The order matters: members are destroyed last to first, so the session is gone before the
  // server is stopped and its folder removed.
  std::optional<ApolloServer> server_;
  std::optional<ApolloSession> session_;
};

// The sizes sit around the chunk size of 32768 bytes: one byte, exactly one chunk, one byte more
// (32768 + 1, so two chunks) and 1 MiB, which is 32 full chunks. An empty `frames` leaves out the
// frame comparison for that last size; its bytes are still compared.
TEST_F(ApolloOperations, TransfersAreByteIdenticalAtTheChunkBoundaries) {
  open(21);
  const struct {
    std::size_t size;
    std::string frames;
  } cases[] = {
      {1, "16 size=1 chunks=1 path=Work:f1\n17 index=0 length=1"},
      {32768, "16 size=32768 chunks=1 path=Work:f32768\n17 index=0 length=32768"},
      {32769,
       "16 size=32769 chunks=2 path=Work:f32769\n17 index=0 length=32768\n17 index=1 length=1"},
      {1 << 20, ""},
  };
  for (const auto& c : cases) {
    const std::string path = "Work:f" + std::to_string(c.size);
    const std::string bytes = pattern(c.size);
    const auto sent = upload_to(session(), path, bytes);
    ASSERT_TRUE(sent) << c.size << ": " << error_of(sent);
    EXPECT_EQ(*sent, c.size);
    // Taking the log here also empties it for the download below, whose single request is then all
    // that the next call returns.
    const std::string log = server().take_log();
    EXPECT_TRUE(log.starts_with("23 path=" + path + "\n")) << log.substr(0, 200);
    if (!c.frames.empty()) {
      // The first line, the request naming the path, was checked above; the part after its newline
      // is the start of the upload and the chunks.
      EXPECT_EQ(log.substr(log.find('\n') + 1), c.frames);
    }
    // Compared inside EXPECT_TRUE, so a mismatch prints the size and not up to a megabyte of
    // bytes.
    EXPECT_TRUE(file_text(server().root() / "Work" / ("f" + std::to_string(c.size))) == bytes)
        << c.size;

    StringWriter writer;
    const auto got = download(session(), path, writer);
    ASSERT_TRUE(got) << c.size << ": " << error_of(got);
    EXPECT_EQ(*got, c.size);
    EXPECT_TRUE(writer.bytes_ == bytes) << c.size;
    EXPECT_EQ(server().take_log(), "22 path=" + path);
  }
}

TEST_F(ApolloOperations, RefusalsSendNothing) {
  open(22);
  UnreadReader reader;
  const struct {
    std::string path;
    std::uint64_t size;
    std::string outcome;
  } cases[] = {
      {"Work:x", 0, "refusing to send an empty file to Work:x"},
      {"x", 0, "the destination must name a volume, like Personal:Sources — got \"x\""},
      {"Work:big", std::uint64_t{1} << 32,
       "the protocol announces a size in 32 bits, so it cannot carry 4294967296 bytes to "
       "Work:big"},
      {"Work:\t", 5, "the name contains a control character: \"Work:\\t\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_of(upload(session(), c.path, c.size, reader)), c.outcome) << c.path;
  StringWriter writer;
  EXPECT_EQ(error_of(download(session(), "nowhere", writer)),
            "the destination must name a volume, like Personal:Sources — got \"nowhere\"");
  EXPECT_EQ(error_of(list_drawer(session(), ":x")),
            "the destination must name a volume, like Personal:Sources — got \":x\"");
  // A listed source's name is refused in the words for a name, not for a destination.
  EXPECT_EQ(error_of(download(session(),
                              "Work:a\x01"
                              "b",
                              writer)),
            "the name contains a control character: \"Work:a\\u{1}b\"");
  // No refused upload may have touched its source, not even to read ahead.
  EXPECT_EQ(reader.reads_, 0);
  // The session is untouched: the next request is the first frame the server sees.
  const auto v = version(session());
  ASSERT_TRUE(v) << error_of(v);
  EXPECT_EQ(server().take_log(), "3 bytes=0");
}

TEST_F(ApolloOperations, UploadingOntoAnExistingEntryIsRefused) {
  open(23);
  // The length is given because the text starts with zero bytes: without it the string would end
  // at once and be empty. Four bytes, a space and "hunk" make 9.
  const std::string program("\x00\x00\x03\xf3 hunk", 9);
  ASSERT_TRUE(upload_to(session(), "Work:game", program));
  EXPECT_EQ(error_of(upload_to(session(), "Work:game", program)),
            "the Apollo refused Work:game: it already exists as a file");
  // The same refusal has to tell a directory from a file, so the reason comes from the kind of
  // entry found there and is not a fixed text.
  EXPECT_EQ(error_of(upload_to(session(), "Personal:Sources", program)),
            "the Apollo refused Personal:Sources: it already exists as a directory");
}

TEST_F(ApolloOperations, ListingsCarryLatin1NamesAsReceived) {
  open(24);
  fs::create_directory(server().root() / "Work" / "src");
  // The temporary stream is closed at the end of this statement, so the five bytes are on disk
  // before the listing asks for the size.
  std::ofstream(server().root() / "Work" / "D\u00e9mo") << "12345";
  const auto v = version(session());
  ASSERT_TRUE(v) << error_of(v);
  EXPECT_EQ(*v, (std::array<std::uint8_t, 3>{1, 2, 3}));
  const auto volumes = list_volumes(session());
  ASSERT_TRUE(volumes) << error_of(volumes);
  EXPECT_EQ(*volumes, (std::vector<std::string>{"Personal", "Work"}));
  const auto listed = list_drawer(session(), "Work:");
  ASSERT_TRUE(listed) << error_of(listed);
  // Each entry carries its name twice: as UTF-8 for use here, and as the raw bytes received, where
  // é is the single byte E9. The size 5 is that of "12345", and a drawer has size 0.
  EXPECT_EQ(*listed, (std::vector<ApolloEntry>{{"D\u00e9mo", "D\xe9mo", 5, false},
                                               {"src", "src", 0, true}}));
  // Taken before the failing listing below, so the log holds just the three requests that
  // succeeded, in the order they were made.
  EXPECT_EQ(server().take_log(), "3 bytes=0\n25 bytes=0\n20 length=6 path=Work:");
  EXPECT_EQ(error_of(list_drawer(session(), "Work:gone")), "the Apollo has no 'Work:gone'");
}

// Builds a small drawer tree, then deletes it twice. The first attempt meets a file the server
// will not delete and must still clear what it can; the second, after that file has been renamed
// and removed, must leave nothing.
TEST_F(ApolloOperations, DrawersAreMadeAndDeletedWithOneEntryFailing) {
  open(25);
  ASSERT_TRUE(create_drawer(session(), "Work:d"));
  ASSERT_TRUE(create_drawer(session(), "Work:d/sub"));
  EXPECT_EQ(error_of(create_drawer(session(), "Work:d")),
            "the Apollo refused Work:d: it already exists as a directory");
  ASSERT_TRUE(upload_to(session(), "Work:d/sub/a", std::string_view("a")));
  ASSERT_TRUE(upload_to(session(), "Work:d/busy.locked", std::string_view("b")));
  EXPECT_EQ(error_of(create_drawer(session(), "Work:d/busy.locked")),
            "the Apollo refused Work:d/busy.locked: it already exists as a file");
  // The parent drawer "no" does not exist. The server's refusal gives no kind of entry here, so
  // the line names the step that failed instead.
  EXPECT_EQ(error_of(create_drawer(session(), "Work:no/such")),
            "the Apollo refused Work:no/such while creating a drawer");

  EXPECT_EQ(error_of(delete_file(session(), "Work:d/busy.locked")),
            "the Apollo could not delete 'Work:d/busy.locked': the file is in use");
  // The server names no path: the caller's stands in.
  EXPECT_EQ(error_of(delete_file(session(), "Work:d/gone")),
            "the Apollo could not delete 'Work:d/gone': the path was not found");
  EXPECT_EQ(error_of(delete_drawer(session(), "Work:d")),
            "the Apollo could not delete 'Work:d/busy.locked': the file is in use");
  // One entry in use does not end the delete: its neighbour `sub` is gone with its contents, while
  // the file itself and the drawer around it remain.
  EXPECT_FALSE(fs::exists(server().root() / "Work" / "d" / "sub"));
  EXPECT_TRUE(fs::exists(server().root() / "Work" / "d" / "busy.locked"));

  // Renamed on disk, behind the server's back, because under its old name the file would go on
  // being refused.
  fs::rename(server().root() / "Work" / "d" / "busy.locked", server().root() / "Work" / "d" / "b");
  ASSERT_TRUE(delete_file(session(), "Work:d/b"));
  ASSERT_TRUE(upload_to(session(), "Work:d/c", std::string_view("c")));
  // Drops the frames logged so far, so the check at the end sees the drawer delete alone.
  server().take_log();
  const auto deleted = delete_drawer(session(), "Work:d");
  EXPECT_TRUE(deleted) << error_of(deleted);
  EXPECT_FALSE(fs::exists(server().root() / "Work" / "d"));
  // One request for the whole tree: the server walks the drawer, and the client sends no delete
  // for `c`.
  EXPECT_EQ(server().take_log(), "24 type=2 path=Work:d");
}

// Reports the server may send about a drawer delete: the oldest failure still standing wins.
// Past what the client keeps, a failure is counted, and the count says how many others stand.
TEST_F(ApolloOperations, DeleteReportsAreCollectedByPath) {
  open(26);
  // Builds the script line for one report: success, final, two zero bytes, the status with its
  // high byte first, another zero byte, then the path with its terminator. For a failure with
  // status 1 on "A" the payload is 00 00 00 00 00 01 00 41 00.
  const auto report = [](bool success, bool final, std::uint16_t status, std::string path) {
    std::string payload{char(success), char(final), 0, 0, char(status >> 8), char(status), 0};
    return "send " + hex(apollo_frame(30, payload + path + '\0'));
  };
  // The paths of the stand-in's "failures" line.
  const auto failed = [](int i, std::size_t length) {
    // The fixed part takes 15 characters, 7 for "Work:d/" and 8 digits, so `length` must be at
    // least 15 or the subtraction wraps. With i = 0 and length 20 the result is
    // "Work:d/00000000xxxxx".
    char name[24];
    std::snprintf(name, sizeof name, "Work:d/%08d", i);
    return name + std::string(length - std::strlen(name), 'x');
  };
  // Success reports for the first `count` of those.
  const auto gone = [&](int count) {
    // The length 20 has to match the "failures N 20" lines, because a success clears a failure
    // only if the paths are equal. All frames go out in a single send.
    std::string frames;
    for (int i = 0; i < count; ++i) {
      std::string payload{1, 0, 0, 0, 0, 0, 0};
      frames += apollo_frame(30, payload + failed(i, 20) + '\0');
    }
    return "send " + hex(frames);
  };
  const std::string done = report(true, true, 0, "");
  // In the repeated failure, A fails twice and is then gone; had the repeat been kept as a second
  // entry, A would still be named instead of B. With 1100 failures the first is named and 1099 are
  // counted. With 1025, of which 1024 are cleared, the one left over was never kept by path, so
  // the drawer is named for it. 600 paths of 500 bytes stay below 1024 entries, yet reach 300000
  // bytes, which shows that the bytes are limited as well.
  const struct {
    const char* name;
    std::vector<std::string> script;
    std::string outcome;
  } cases[] = {
      {"a failure that is gone later",
       {report(false, false, 1, "A"), report(true, false, 0, "A"), done},
       "no error"},
      {"the oldest failure",
       {report(false, false, 1, "A"), report(false, false, 2, "B"), done},
       "the Apollo could not delete 'A': the file is in use"},
      {"a repeated failure keeps its first status",
       {report(false, false, 1, "A"), report(false, false, 2, "A"), report(false, false, 3, "B"),
        report(true, false, 0, "A"), done},
       "the Apollo could not delete 'B': a delete is already underway there"},
      {"a failure without a path names the drawer",
       {report(false, false, 4, ""), done},
       "the Apollo could not delete 'Work:d': the path is not valid"},
      {"a final failure wins",
       {report(false, false, 1, "A"), report(false, true, 7, "Work:d")},
       "the Apollo could not delete 'Work:d': the server did not say why — the usual cause is "
       "that it is no longer there"},
      {"a final failure without a path",
       {report(false, true, 2, "")},
       "the Apollo could not delete 'Work:d': the path was not found"},
      {"another message",
       {report(false, false, 1, "A"), "send " + hex(apollo_frame(5, "\x01"))},
       "the server broke protocol: expected PATH_DELETED, got message type 0x05"},
      {"as many failures as are kept, all gone later",
       {"failures 1024 20", gone(1024), done},
       "no error"},
      {"more failures than are kept",
       {"failures 1100 20", done},
       "the Apollo could not delete '" + failed(0, 20) + "': the file is in use (and 1099 more)"},
      {"failures past the bytes kept",
       {"failures 600 500", done},
       "the Apollo could not delete '" + failed(0, 500) + "': the file is in use (and 599 more)"},
      {"the kept failures gone, a counted one stands",
       {"failures 1025 20", gone(1024), done},
       "the Apollo could not delete 'Work:d': the file is in use (and 1 more)"},
  };
  for (const auto& c : cases) {
    server().script(c.script);
    EXPECT_EQ(error_of(delete_drawer(session(), "Work:d")), c.outcome) << c.name;
    // After a broken protocol the session is not used again. The next case gets a new connection,
    // so its outcome cannot depend on what this one left behind.
    if (c.outcome.starts_with("the server broke")) {
      auto fresh = connect(server().address(), kApolloShort);
      ASSERT_TRUE(fresh);
      session_.emplace(std::move(*fresh));
    }
  }
}

// The peak of the process's resident memory since `reset_peak_memory`, in bytes.
std::size_t peak_memory() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The line reads like "VmHWM:   5120 kB". After the six characters of the label, stoul skips
    // the blanks and stops at the unit, and the factor turns the kernel's kilobytes into bytes. If
    // the line is missing, the result is 0.
    if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}
void reset_peak_memory() {
  // Writing 5 sets the kernel's peak back to the memory now in use. Without it, a higher peak from
  // an earlier test in the same process would hide any growth.
  std::ofstream("/proc/self/clear_refs") << "5";
}

// A server that reports failure after failure, each about a long path of its own, must not
// make the client hold what it sent.
TEST_F(ApolloOperations, ADrawerDeleteHoldsLittleOfWhatTheServerReports) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps freed memory in quarantine";
#endif
  open(29);
  // 64 MB of reports in all.
  server().script(
      {"failures 2000 32000", "send " + hex(apollo_frame(30, std::string("\1\1\0\0\0\0\0\0", 8)))});
  // Reset after the script is written, so that the memory for preparing it does not raise the peak
  // being measured.
  reset_peak_memory();
  const std::size_t before = peak_memory();
  const std::string outcome = error_of(delete_drawer(session(), "Work:d"));
  const std::size_t grew = peak_memory() - before;
  // Of 2000 failures one is named and 1999 are counted. The printed text is cut to 60 characters
  // because the named path alone has 32000.
  EXPECT_TRUE(outcome.ends_with("': the file is in use (and 1999 more)")) << outcome.substr(0, 60);
  // 16 MiB is about a quarter of what is sent, so a client that kept every path would fail here.
  EXPECT_LT(grew, std::size_t{16} << 20) << grew / 1024 << " KiB";
}

// Replies a real server may send, each on a fresh session: every one ends in its line within
// the read time-out of each step it waits in.
TEST_F(ApolloOperations, ScriptedRepliesEndInTheirLineInTime) {
  open(27);
  const auto send = [](std::uint32_t type, const std::string& payload) {
    return "send " + hex(apollo_frame(type, payload));
  };
  // The one-byte reply that lets an operation go on. A download needs it once, before the
  // description of the file; an upload needs it twice, after naming the path and after announcing
  // the size.
  const std::string ack = send(5, "\x01");
  // Each frame holds an index and the length 0, so it moves the chunk count on without adding a
  // byte.
  const auto empty_chunks = [](int count) {
    std::string frames;
    for (int i = 0; i < count; ++i) frames += apollo_frame(17, u32(i) + u32(0));
    return "send " + hex(frames);
  };
  const std::string closed = "socket error: the connection was closed";
  const auto stalled = [](const char* doing) {
    return std::string("the Apollo stopped answering while ") + doing +
           " — if the machine is on, check its screen: a system requester blocks the server "
           "until it is answered";
  };
  enum Op { Download, Upload, Volumes, Drawer, Version };
  // The chunk count must fit the size. 3 bytes in 3 chunks pass, 2 bytes in 3 do not, and an empty
  // file may come in no chunk or in one. The fullest chunk has 34796 bytes, which with 8 for index
  // and length and 12 for the header make a frame of 34816; one byte more in a single chunk is
  // refused. In the listings, the first record has no name and is not shown, and a wrong record
  // length or count must not lead the reader past the data: the name then ends at the next zero
  // byte.
  const struct {
    const char* name;
    Op op;
    std::vector<std::string> script;
    std::string outcome;
    int waits = 1;
  } cases[] = {
      {"a chunk past the size is cut",
       Download,
       {ack, send(16, u32(10) + u32(1)), send(17, u32(0) + u32(20) + std::string(20, 'z'))},
       "10 bytes"},
      {"a length past the data is cut",
       Download,
       {ack, send(16, u32(6) + u32(1)), send(17, u32(0) + u32(1000) + "abcdef")},
       "6 bytes"},
      {"fewer bytes than announced",
       Download,
       {ack, send(16, u32(10) + u32(2)), send(17, u32(0) + u32(4) + "abcd"),
        send(17, u32(1) + u32(2) + "ef")},
       "the Apollo confirmed only 6 of 10 bytes written — is the volume full?"},
      // Every chunk, an empty one too, counts a byte against the size; none carries more than
      // the receive limit holds.
      {"an empty file in 2^32 - 1 chunks",
       Download,
       {ack, send(16, u32(0) + u32(0xFFFFFFFF)), empty_chunks(50), "silent"},
       "the Apollo announced 0 bytes of Work:f in 4294967295 chunks, a count that cannot match "
       "that size"},
      {"more chunks than bytes",
       Download,
       {ack, send(16, u32(2) + u32(3)), send(17, u32(0) + u32(1) + "a"),
        send(17, u32(1) + u32(1) + "b"), empty_chunks(1)},
       "the Apollo announced 2 bytes of Work:f in 3 chunks, a count that cannot match that size"},
      {"too few chunks for the size",
       Download,
       {ack, send(16, u32(34797) + u32(1)),
        send(17, u32(0) + u32(34796) + std::string(34796, 'f'))},
       "the Apollo announced 34797 bytes of Work:f in 1 chunk, a count that cannot match that "
       "size"},
      {"an empty file in no chunk", Download, {ack, send(16, u32(0) + u32(0))}, "0 bytes"},
      {"an empty file in one empty chunk",
       Download,
       {ack, send(16, u32(0) + u32(1)), empty_chunks(1)},
       "0 bytes"},
      {"a byte a chunk",
       Download,
       {ack, send(16, u32(3) + u32(3)), send(17, u32(0) + u32(1) + "a"),
        send(17, u32(1) + u32(1) + "b"), send(17, u32(2) + u32(1) + "c")},
       "3 bytes"},
      {"a chunk as full as the receive limit allows",
       Download,
       {ack, send(16, u32(34796) + u32(1)),
        send(17, u32(0) + u32(34796) + std::string(34796, 'f'))},
       "34796 bytes"},
      {"a refused download",
       Download,
       {send(5, "\x04")},
       "the Apollo refused Work:f while asking to download"},
      {"a description of the wrong type",
       Download,
       {ack, send(17, u32(0) + u32(0))},
       "the server broke protocol: expected START_OF_SEND_FILE, got message type 0x11"},
      {"a short description",
       Download,
       {ack, send(16, u32(10))},
       "the server broke protocol: expected START_OF_SEND_FILE, got message type 0x10"},
      {"a short chunk",
       Download,
       {ack, send(16, u32(10) + u32(1)), send(17, u32(0))},
       "the server broke protocol: expected FILE_CHUNK, got message type 0x11"},
      {"a close mid-chunk",
       Download,
       {ack, send(16, u32(40000) + u32(2)),
        "send " +
            hex(apollo_frame(17, u32(0) + u32(32768) + std::string(32768, 'c')).substr(0, 5000)),
        "close"},
       closed},
      {"silence after the description",
       Download,
       {ack, send(16, u32(10) + u32(1)), "silent"},
       stalled("waiting for a file chunk"),
       1},
      {"a chunk confirmation of the wrong type",
       Upload,
       {ack, ack, ack},
       "the server broke protocol: expected FILE_CHUNK_CONF, got message type 0x05"},
      {"a short final confirmation",
       Upload,
       {ack, ack, send(28, ""), send(29, u32(0))},
       "the server broke protocol: expected FILE_PUT_CONF, got message type 0x1D"},
      {"fewer bytes confirmed",
       Upload,
       {ack, ack, send(28, ""), send(29, u32(0) + u32(3))},
       "the Apollo confirmed only 3 of 5 bytes written — is the volume full?"},
      {"a refused start",
       Upload,
       {ack, send(5, std::string(1, '\0'))},
       "the Apollo refused Work:f while starting the upload"},
      {"silence before the final confirmation",
       Upload,
       {ack, ack, send(28, ""), "silent"},
       stalled("waiting for the final confirmation"),
       1},
      {"a wrong version reply",
       Version,
       {send(2, "\x01\x02")},
       "the server broke protocol: expected VERSION, got message type 0x02"},
      {"silence", Volumes, {"silent"}, stalled("listing volumes")},
      {"a slow listing",
       Drawer,
       {"trickle 60 " + hex(apollo_frame(21, u32(1) + u32(12) + u32(2) + u32(0)))},
       stalled("listing a drawer")},
      {"a listing of 2^32 - 1 entries in 40 bytes",
       Drawer,
       {send(21, u32(0xFFFFFFFF) + u32(12) + u32(2) + u32(0) + u32(14) + u32(0xFFFFFFFD) + u32(3) +
                     "ab" + u32(10))},
       "ab 3"},
      {"a record length of 0",
       Drawer,
       {send(21, u32(3) + u32(12) + u32(2) + u32(0) + u32(0) + u32(2) + u32(0) + "sub" + u32(99) +
                     u32(0xFFFFFFFD) + u32(1))},
       "sub 0"},
      {"a record length past the end",
       Drawer,
       {send(21, u32(3) + u32(12) + u32(2) + u32(0) + u32(0x7FFFFFFF) + u32(0xFFFFFFFD) + u32(7) +
                     "long" + u32(99))},
       "long 7"},
      {"a listing past its limit",
       Drawer,
       {"send " + hex("\xAA\xBB\xCC\xDD" + u32(21) + u32(0x2A801))},
       "the server broke protocol: expected a sane message length, got message type 0x2A801"},
  };
  for (const auto& c : cases) {
    auto fresh = connect(server().address(), kApolloShort);
    ASSERT_TRUE(fresh) << c.name << ": " << error_of(fresh);
    ApolloSession& s = *fresh;
    // Set once the connection stands and before the clock starts, so the script answers the
    // operation under test and the time measured is that operation's alone.
    server().script(c.script);
    const auto start = std::chrono::steady_clock::now();
    std::string outcome;
    switch (c.op) {
      case Download: {
        StringWriter writer;
        const auto r = download(s, "Work:f", writer);
        outcome = r ? std::to_string(writer.bytes_.size()) + " bytes" : error_of(r);
        if (r) {
          // The returned count has to be what reached the writer, also where a chunk claimed more
          // than the file's size and was cut.
          EXPECT_EQ(*r, writer.bytes_.size()) << c.name;
        }
        break;
      }
      case Upload: {
        // Five bytes fit in one chunk, so the scripts need a single chunk confirmation, and one
        // that confirms 3 bytes is reported as 3 of 5.
        const auto r = upload_to(s, "Work:f", std::string_view("12345"));
        outcome = r ? std::to_string(*r) + " sent" : error_of(r);
        break;
      }
      case Volumes:
        outcome = error_of(list_volumes(s));
        break;
      case Drawer: {
        const auto r = list_drawer(s, "Work:");
        // Only the first entry is shown, which is enough to tell how a damaged record was read.
        // The check for an empty list comes first because front() on one is undefined.
        outcome = !r           ? error_of(r)
                  : r->empty() ? "empty"
                               : r->front().name + " " + std::to_string(r->front().size);
        break;
      }
      case Version:
        outcome = error_of(version(s));
        break;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome, c.outcome) << c.name;
    // With one wait the limit is 1 s plus 999 ms. A reply that waited through a second time-out
    // would take at least 2 s and fail.
    EXPECT_LT(took, c.waits * kApolloShort.read + kApolloMargin) << c.name;
  }
}

// A server that keeps a download or a drawer delete going, each frame well within its read
// time-out, is stopped by the operation's allowance: one frame every 150 ms against 200 ms.
TEST_F(ApolloOperations, SlowServersAreStoppedByTheOperationsAllowance) {
  open(30);
  // The pause goes between frames and not before the first. The download's seven frames therefore
  // take six pauses, 900 ms, and the six delete reports take five, 750 ms, while no single gap
  // comes near the 1 s read time-out.
  const auto paced = [](std::vector<std::string> frames) {
    std::vector<std::string> script;
    for (const std::string& frame : frames) {
      if (!script.empty()) script.push_back("pause 150");
      script.push_back("send " + hex(frame));
    }
    return script;
  };
  std::vector<std::string> chunks{apollo_frame(5, "\x01"), apollo_frame(16, u32(5) + u32(5))};
  // Every chunk carries index 0, and the case with the larger allowance still ends in 5 bytes, so
  // the client must take chunks in the order they arrive.
  for (char c : std::string("abcde")) chunks.push_back(apollo_frame(17, u32(0) + u32(1) + c));
  std::vector<std::string> reports;
  for (char c : std::string("abcde"))
    reports.push_back(apollo_frame(30, std::string("\0\0\0\0\0\1\0", 7) + c + '\0'));
  reports.push_back(apollo_frame(30, std::string("\1\1\0\0\0\0\0\0", 8)));
  enum Op { Download, DeleteDrawer };
  // The allowance is a base time plus the size divided by a rate. At 2^30 bytes a second, 5 bytes
  // add next to nothing to the 200 ms; at one byte a second they bring it to 5.2 s, well above the
  // 900 ms needed. The expected line is split in two because the amount named in its middle
  // depends on timing.
  const struct {
    const char* name;
    Op op;
    DownloadAllowance allowance;
    std::string starts;
    std::string ends;
  } cases[] = {
      {"a download past its allowance",
       Download,
       {200ms, 1 << 30},
       "the Apollo sent only ",
       " of 5 bytes of Work:f in the 0.2 s allowed for them"},
      // A byte a second allows 5 s more for these 5 bytes.
      {"a download whose allowance grows with its size", Download, {200ms, 1}, "5 bytes", ""},
      {"a drawer delete past its allowance",
       DeleteDrawer,
       {200ms, 0},
       "the Apollo was still deleting Work:d after ",
       " in the 0.2 s allowed; part of it may be gone"},
  };
  for (const auto& c : cases) {
    auto fresh = connect(server().address(), kApolloShort);
    ASSERT_TRUE(fresh) << c.name << ": " << error_of(fresh);
    std::string outcome;
    if (c.op == Download) {
      server().script(paced(chunks));
      StringWriter writer;
      const auto r = download(*fresh, "Work:f", writer, {.allowance = c.allowance});
      outcome = r ? std::to_string(*r) + " bytes" : error_of(r);
    } else {
      server().script(paced(reports));
      // A drawer delete has no size to grow with, so just the base time is passed and the rate in
      // its case is unused.
      outcome = error_of(delete_drawer(*fresh, "Work:d", c.allowance.base));
    }
    EXPECT_TRUE(outcome.starts_with(c.starts) && outcome.ends_with(c.ends))
        << c.name << ": " << outcome;
  }
}

// A stop asked for while a download runs ends it before the next chunk, with what arrived.
TEST_F(ApolloOperations, ADownloadEndsWhenItsCallerStopsIt) {
  open(31);
  // 100000 bytes take four chunks, three of 32768 and one of 1696, so there is plenty left to
  // cancel after the first.
  std::ofstream(server().root() / "Work" / "big", std::ios::binary) << pattern(100000);
  class StoppingWriter final : public ApolloWriter {
   public:
    std::expected<void, Cause> write(std::span<const char> bytes) override {
      bytes_ += bytes.size();
      // The stop is asked for from inside the first write, so the moment does not depend on
      // timing. That chunk is still accepted and counted, which gives the 32768 in the message.
      stop_.request_stop();
      return {};
    }
    std::stop_source stop_;
    std::size_t bytes_ = 0;
  } writer;
  EXPECT_EQ(error_of(download(session(), "Work:big", writer, {.stop = writer.stop_.get_token()})),
            "the download of Work:big was cancelled after 32768 of 100000 bytes");
  // Checked apart from the message: a second write would show here even if the text named the
  // right number.
  EXPECT_EQ(writer.bytes_, 32768u);
}

TEST_F(ApolloOperations, AWriterThatFailsIsASocketError) {
  open(28);
  ASSERT_TRUE(upload_to(session(), "Work:f", std::string_view("abc")));
  FailingWriter writer;
  // The writer's own cause is passed on under the same prefix as a network failure, so a full
  // local disk also reads as a socket error.
  EXPECT_EQ(error_of(download(session(), "Work:f", writer)),
            "socket error: No space left on device");
}

}  // namespace apollo_operations_test
