// Native paths to units and back, errno values to error records, and the malformed streams
// written by the Python script.
#include "platform/src/process.hpp"
#include "vessmer-editor/src/fs_agent/frame.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/tests/test_support.hpp"

#include <errno.h>
#include <gtest/gtest.h>

#include <sstream>

namespace paths_errors_test {

using namespace fs_agent;
using fs_test::hex;

// Pins three contracts of the fs_agent layer: native path bytes survive conversion to 16-bit units
// and back, errno values become FsError records, and broken frame streams end in the outcomes
// listed for them. The path and error tests call the conversion functions on literal tables. The
// stream test runs the Python script as a child process and feeds the bytes it prints to the frame
// readers, so its expectations live in the script. The tests share no state.
TEST(WirePaths, NativeNamesRoundTripByteForByte) {
  struct Case {
    const char* name;
    std::string native;
    std::vector<std::uint16_t> units;
  };
  // Valid UTF-8 becomes UTF-16. A byte outside any valid sequence becomes 0xDC00 plus its value,
  // so 0xFF gives 0xDCFF: a low surrogate with no high one before it, which a real pair such as
  // 0xD83D, 0xDE00 cannot be mistaken for.
  const Case cases[] = {
      {"ascii", "/a/b", {'/', 'a', '/', 'b'}},
      {"empty", "", {}},
      {"two-byte letter", "\xc3\xa9", {0xE9}},
      {"beyond the basic plane", "\xf0\x9f\x98\x80", {0xD83D, 0xDE00}},
      {"lone invalid byte", "a\xff", {'a', 0xDCFF}},
      {"cut sequence", "\xc3", {0xDCC3}},
      {"encoded surrogate is escaped per byte", "\xed\xa0\x80", {0xDCED, 0xDCA0, 0xDC80}},
      {"overlong slash", "\xc0\xaf", {0xDCC0, 0xDCAF}},
      {"invalid then valid", "\xfe\xc3\xa9", {0xDCFE, 0xE9}},
  };
  for (const auto& c : cases) {
    WirePath path = wire_path::from_path(c.native);
    EXPECT_EQ(path.path, c.units) << c.name;
    EXPECT_EQ(wire_path::into_path(path), c.native) << c.name;
  }
}

TEST(WirePaths, LoneSurrogatesFromTheWireAreKeptAndShownAsReplacement) {
  WirePath lone{{'a', 0xD800, 'b'}};
  // 0xD800 is written as the three bytes ED A0 80. Reading those back gives three escapes instead,
  // so units to bytes to units is not an identity here. The literal is split because b would
  // otherwise be read as another hex digit.
  EXPECT_EQ(wire_path::into_path(lone),
            "a\xed\xa0\x80"
            "b");
  EXPECT_EQ(wire_path::display(lone),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(wire_path::display(wire_path::from_path("x\xff")), "x\xef\xbf\xbd");
  EXPECT_EQ(wire_path::debug(WirePath{{67, 58}}), "WirePath { path: [67, 58] }");
}

TEST(FsErrors, ErrnoValuesMapByTheirCategory) {
  struct Case {
    int code;
    FsErrorKind kind;
  };
  // Other covers known codes too: ECONNREFUSED lands there while ECONNRESET has its own kind. Code
  // that needs the exact cause must look at os_code.
  const Case cases[] = {
      {ENOENT, FsErrorKind::NotFound},
      {EACCES, FsErrorKind::PermissionDenied},
      {EPERM, FsErrorKind::PermissionDenied},
      {ECONNREFUSED, FsErrorKind::Other},
      {ECONNRESET, FsErrorKind::ConnectionReset},
      {EHOSTUNREACH, FsErrorKind::HostUnreachable},
      {ENETUNREACH, FsErrorKind::Other},
      {ECONNABORTED, FsErrorKind::ConnectionAborted},
      {ENOTCONN, FsErrorKind::NotConnected},
      {EADDRINUSE, FsErrorKind::Other},
      {ENETDOWN, FsErrorKind::NetworkDown},
      {EPIPE, FsErrorKind::Other},
      {EEXIST, FsErrorKind::Other},
      {EAGAIN, FsErrorKind::Other},
      {ENOTDIR, FsErrorKind::NotADirectory},
      {EISDIR, FsErrorKind::IsADirectory},
      {ENOTEMPTY, FsErrorKind::Other},
      {EROFS, FsErrorKind::ReadOnlyFilesystem},
      {ELOOP, FsErrorKind::Other},
      {ESTALE, FsErrorKind::StaleNetworkFileHandle},
      {EINVAL, FsErrorKind::Other},
      {ETIMEDOUT, FsErrorKind::TimedOut},
      {ENOSPC, FsErrorKind::Other},
      {EBUSY, FsErrorKind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(fs_error::kind_of(c.code), c.kind) << c.code;

  const std::string path = "/no/such";
  FsError error = fs_error::from_os_error(HelperRequestKind::Read, &path, ENOENT);
  EXPECT_EQ(error.kind, FsErrorKind::NotFound);
  EXPECT_EQ(error.os_code, 2);
  EXPECT_EQ(error.operation, HelperRequestKind::Read);
  EXPECT_EQ(error.path, fs_test::wp("/no/such"));
  EXPECT_EQ(error.message, "No such file or directory (os error 2)");
  // The path is passed by pointer; null leaves the record's path unset.
  EXPECT_FALSE(fs_error::from_os_error(HelperRequestKind::List, nullptr, EEXIST).path);
}

// Each line of the script: side, name, hex bytes, expected outcomes joined by '|'.
TEST(MalformedFrames, StreamsFromTheScriptGiveTheirOutcomes) {
  platform::process::Command command;
  command.program = "python3";
  command.arguments = {MALFORMED_FRAMES_SCRIPT};
  platform::process::RunOptions options;
  options.time_limit = std::chrono::seconds(30);
  auto run = platform::process::run(command, options);
  ASSERT_TRUE(run) << run.error().message;
  ASSERT_TRUE(run->status.succeeded()) << run->error;
  std::istringstream lines(run->output);
  std::string line;
  int streams = 0;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    // An empty field between tabs is kept, but getline yields nothing after a trailing tab, so a
    // line with an empty last field has three fields and fails the count below.
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 4u) << line;
    SCOPED_TRACE(fields[0] + ": " + fields[1]);
    std::vector<std::string> expected;
    std::istringstream outcomes(fields[3]);
    for (std::string outcome; std::getline(outcomes, outcome, '|');) expected.push_back(outcome);

    wire::Bytes bytes = hex(fields[2]), body;
    frame::MemoryInput input(bytes);
    std::vector<std::string> got;
    // For an expected record|end this reads twice. An earlier error leaves got shorter than
    // expected, and the comparison fails.
    while (got.size() < expected.size()) {
      std::string outcome;
      if (fields[0] == "request") {
        auto r = frame::read_request(input, body);
        outcome = !r                                               ? r.error().text()
                  : std::holds_alternative<frame::EndOfStream>(*r) ? "end"
                                                                   : "record";
      } else {
        auto r = frame::read_answer(input, body);
        outcome = !r                                               ? r.error().text()
                  : std::holds_alternative<frame::EndOfStream>(*r) ? "end"
                                                                   : "record";
      }
      got.push_back(outcome);
      if (outcome != "record") break;
    }
    EXPECT_EQ(got, expected);
    ++streams;
  }
  // Without this, a script that printed nothing would pass.
  EXPECT_GT(streams, 0);
}

}  // namespace paths_errors_test
